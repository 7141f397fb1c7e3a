#pragma once

#include "platform/MemoryBlock.h"
#include "trace/TUneAlerte.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

// The memory behind the entries of a list: the tables of the load that gave them, the texts
// made for them, and the entries themselves, taken from blocks so that a million lines cost a few
// hundred allocations. Nothing in it moves once handed out; it can be emptied and filled again.
static_assert(std::is_trivially_destructible_v<TUneAlerte>,
              "entries are made over the old ones and never destroyed one by one");

class TStockAlertes {
public:
  /// Keeps a copy of the entry and gives its place (may throw std::bad_alloc).
  TUneAlerte* Ajoute(const TUneAlerte& alerte) {
    if (FIndice == FCapaciteBloc) {
      BlocSuivant();
    }
    return ::new (FBloc + FIndice++) TUneAlerte(alerte);
  }

  /// Calls action(first, last) for each block of entries, so that a caller can tell from an
  /// entry's address which storage holds it.
  template <typename Action> void PourChaqueBloc(Action&& action) const {
    for (const TBloc& bloc : FBlocs) {
      action(static_cast<const TUneAlerte*>(bloc.Entrees),
             static_cast<const TUneAlerte*>(bloc.Entrees + bloc.Capacite));
    }
  }

  /// Keeps other memory (the rows and tables of a load) alive as long as this one lives.
  void Tient(std::shared_ptr<const void> autre) { FTenus.push_back(std::move(autre)); }

  /// A copy of the text that lives as long as this storage (may throw std::bad_alloc).
  std::string_view GardeTexte(std::string_view texte) {
    if (texte.size() > FResteTexte) {
      const std::size_t taille = std::max<std::size_t>(std::size_t{64} << 10, texte.size());
      FTextes.push_back(std::make_unique_for_overwrite<char[]>(taille));
      FTexteLibre = FTextes.back().get();
      FResteTexte = taille;
    }
    if (!texte.empty()) {
      std::memcpy(FTexteLibre, texte.data(), texte.size());
    }
    const std::string_view garde(FTexteLibre, texte.size());
    FTexteLibre += texte.size();
    FResteTexte -= texte.size();
    return garde;
  }

  /// Forgets every entry and text, keeping their memory for the next load.
  void Vide() {
    FTenus.clear();
    FTextes.clear();
    FTexteLibre = nullptr;
    FResteTexte = 0;
    FNumeroBloc = 0;
    FBloc = FBlocs.empty() ? nullptr : FBlocs[0].Entrees;
    FCapaciteBloc = FBlocs.empty() ? 0 : FBlocs[0].Capacite;
    FIndice = 0;
  }

private:
  // The first blocks are small, for the lists of a few entries (one storage per file when a
  // load is refreshed); each one is twice the last, up to the large ones.
  static constexpr std::size_t kPremierBloc = 64;
  static constexpr std::size_t kOctetsBloc = std::size_t{4} << 20;

  struct TBloc {
    platform::MemoryBlock Memoire;
    TUneAlerte* Entrees = nullptr;
    std::size_t Capacite = 0;
  };

  // A block of that many bytes; each entry is made when Ajoute() fills its place.
  static TBloc NouveauBloc(std::size_t octets) {
    TBloc bloc;
    bloc.Memoire = platform::MemoryBlock(octets);
    bloc.Capacite = bloc.Memoire.size() / sizeof(TUneAlerte);
    bloc.Entrees = bloc.Memoire.as<TUneAlerte>();
    return bloc;
  }

  // Moves to the next block, made when missing; on failure nothing has changed.
  void BlocSuivant() {
    const std::size_t suivant = FBloc == nullptr ? 0 : FNumeroBloc + 1;
    if (suivant == FBlocs.size()) {
      if (FBlocs.capacity() == FBlocs.size()) {
        FBlocs.reserve(FBlocs.size() + 16);
      }
      FBlocs.push_back(NouveauBloc(FBlocs.empty()
                                       ? kPremierBloc * sizeof(TUneAlerte)
                                       : std::min(kOctetsBloc, 2 * FBlocs.back().Memoire.size())));
    }
    FNumeroBloc = suivant;
    FBloc = FBlocs[FNumeroBloc].Entrees;
    FCapaciteBloc = FBlocs[FNumeroBloc].Capacite;
    FIndice = 0;
  }

  std::vector<TBloc> FBlocs;
  std::size_t FNumeroBloc = 0;
  TUneAlerte* FBloc = nullptr; // block being filled
  std::size_t FCapaciteBloc = 0;
  std::size_t FIndice = 0; // next free entry of that block
  std::vector<std::shared_ptr<const void>> FTenus;
  std::vector<std::unique_ptr<char[]>> FTextes;
  char* FTexteLibre = nullptr;
  std::size_t FResteTexte = 0;
};
