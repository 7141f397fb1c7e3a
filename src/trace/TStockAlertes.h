#pragma once

#include "platform/Files.h"
#include "trace/TUneAlerte.h"

#include <cstddef>
#include <memory>
#include <vector>

// The memory behind the entries of one load: the bytes of every trace file that gave entries,
// and the entries themselves, taken from blocks so that a million lines cost a few hundred
// allocations. Nothing in it moves once handed out; it can be emptied and filled again.
class TStockAlertes {
public:
  /// The next free entry, emptied; it stays free until Garde() is called.
  TUneAlerte* Courante() {
    if (FUtilisees == FBlocs.size() * kParBloc) {
      FBlocs.push_back(std::make_unique<TUneAlerte[]>(kParBloc));
    }
    TUneAlerte* alerte = &FBlocs[FUtilisees / kParBloc][FUtilisees % kParBloc];
    *alerte = TUneAlerte{};
    return alerte;
  }
  /// Keeps the entry that Courante() gave.
  void Garde() { ++FUtilisees; }
  std::size_t NombreAlertes() const { return FUtilisees; }

  /// A buffer for the next file; it stays free until GardeTampon() is called.
  platform::FileBuffer& TamponCourant() {
    if (FTamponsUtilises == FTampons.size()) {
      FTampons.emplace_back();
    }
    return FTampons[FTamponsUtilises];
  }
  /// Keeps the buffer that TamponCourant() gave: entries point into it.
  void GardeTampon() { ++FTamponsUtilises; }
  /// Bytes of the kept file buffers.
  std::size_t Octets() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < FTamponsUtilises; ++i) {
      total += FTampons[i].size();
    }
    return total;
  }

  /// Forgets every entry and buffer, keeping their memory for the next load.
  void Vide() {
    FUtilisees = 0;
    for (std::size_t i = 0; i < FTamponsUtilises; ++i) {
      FTampons[i].clear();
    }
    FTamponsUtilises = 0;
  }

private:
  static constexpr std::size_t kParBloc = 4096;
  std::vector<std::unique_ptr<TUneAlerte[]>> FBlocs;
  std::size_t FUtilisees = 0;
  std::vector<platform::FileBuffer> FTampons;
  std::size_t FTamponsUtilises = 0;
};
