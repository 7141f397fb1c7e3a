#pragma once

#include "trace/TUneAlerte.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The entries of a load in a compact form, whatever the length of their lines: each text that
// repeats (station, address, users, send date) is kept once and an entry refers to it by
// number, and a seen date written in the usual form is packed into a count of seconds. An
// entry (a row) then takes twelve bytes, its place in the order four.

/// An array of plain values that grows by reallocation, which the system can often do without
/// copying; the values beyond the size are not initialised.
template <typename T> class TTableau {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
  TTableau() = default;
  ~TTableau() {
    if (!FBloc) {
      std::free(FDonnees);
    }
  }
  TTableau(TTableau&& autre) noexcept
      : FDonnees(std::exchange(autre.FDonnees, nullptr)), FTaille(std::exchange(autre.FTaille, 0)),
        FCapacite(std::exchange(autre.FCapacite, 0)), FBloc(std::move(autre.FBloc)) {}
  TTableau& operator=(TTableau&& autre) noexcept {
    std::swap(FDonnees, autre.FDonnees);
    std::swap(FTaille, autre.FTaille);
    std::swap(FCapacite, autre.FCapacite);
    std::swap(FBloc, autre.FBloc);
    return *this;
  }

  /// Takes, instead of its values, the first `taille` values of a block of `capacite` values
  /// (aligned for T) that `bloc` keeps: the array works in that block until it must grow, and
  /// then moves to memory of its own.
  void Adopte(std::shared_ptr<char> bloc, std::size_t taille, std::size_t capacite) {
    libere();
    FDonnees = reinterpret_cast<T*>(bloc.get());
    FTaille = taille;
    FCapacite = capacite;
    FBloc = std::move(bloc);
  }
  TTableau(const TTableau&) = delete;
  TTableau& operator=(const TTableau&) = delete;

  /// A copy of the values (may throw std::bad_alloc).
  TTableau Copie() const {
    TTableau copie;
    copie.resize(FTaille);
    if (FTaille > 0) {
      std::memcpy(copie.FDonnees, FDonnees, FTaille * sizeof(T));
    }
    return copie;
  }

  std::size_t size() const { return FTaille; }
  bool empty() const { return FTaille == 0; }
  std::size_t capacity() const { return FCapacite; }
  T* data() { return FDonnees; }
  const T* data() const { return FDonnees; }
  T& operator[](std::size_t i) { return FDonnees[i]; }
  const T& operator[](std::size_t i) const { return FDonnees[i]; }
  T* begin() { return FDonnees; }
  T* end() { return FDonnees + FTaille; }
  const T* begin() const { return FDonnees; }
  const T* end() const { return FDonnees + FTaille; }
  T& back() { return FDonnees[FTaille - 1]; }

  /// Throws std::bad_alloc, with nothing changed, when the memory cannot be had.
  void reserve(std::size_t n) {
    if (n > FCapacite) {
      Realloue(n);
    }
  }
  void push_back(const T& valeur) {
    if (FTaille == FCapacite) {
      Realloue(std::max<std::size_t>(64, FCapacite + FCapacite / 2));
    }
    FDonnees[FTaille++] = valeur;
  }
  /// The values added are not initialised. An array that grows keeps some room beyond, so
  /// that growing by a few values each time does not move it whole each time.
  void resize(std::size_t n) {
    if (n > FCapacite) {
      Realloue(FCapacite == 0 ? n : std::max(n, FCapacite + FCapacite / 8));
    }
    FTaille = n;
  }
  void clear() { FTaille = 0; }
  /// Gives back the memory beyond the size.
  void ajuste() {
    if (FTaille == 0) {
      libere();
    } else if (FTaille < FCapacite) {
      Realloue(FTaille);
    }
  }
  void libere() {
    if (FBloc) {
      FBloc.reset();
    } else {
      std::free(FDonnees);
    }
    FDonnees = nullptr;
    FTaille = 0;
    FCapacite = 0;
  }

private:
  void Realloue(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) {
      throw std::bad_alloc();
    }
    if (FBloc) {
      void* propres = std::malloc(n * sizeof(T));
      if (propres == nullptr) {
        throw std::bad_alloc();
      }
      if (FTaille > 0) {
        std::memcpy(propres, FDonnees, std::min(FTaille, n) * sizeof(T));
      }
      FBloc.reset();
      FDonnees = static_cast<T*>(propres);
      FCapacite = n;
      return;
    }
    void* nouvelles = std::realloc(FDonnees, n * sizeof(T));
    if (nouvelles == nullptr) {
      throw std::bad_alloc();
    }
    FDonnees = static_cast<T*>(nouvelles);
    FCapacite = n;
  }

  T* FDonnees = nullptr;
  std::size_t FTaille = 0;
  std::size_t FCapacite = 0;
  std::shared_ptr<char> FBloc; // the block that holds the values, when it is not their own
};

/// A hash of a text's bytes, read by words.
std::uint64_t HacheTexte(std::string_view texte);

/// Texts kept once each, numbered in their order of first appearance. A text's bytes never
/// move once kept: the views given stay valid as long as the table lives.
class TTextes {
public:
  /// The number of the text, kept now if it was not (may throw std::bad_alloc).
  std::uint32_t Numero(std::string_view texte);
  std::string_view operator[](std::uint32_t numero) const { return FTextes[numero]; }
  std::size_t size() const { return FTextes.size(); }

  /// A table with the same texts and numbers, which shares the bytes kept so far with this one
  /// (may throw std::bad_alloc).
  TTextes Copie() const {
    TTextes copie;
    copie.FBlocs = FBlocs;
    copie.FTextes = FTextes;
    copie.FCases = FCases;
    return copie;
  }

private:
  std::string_view Garde(std::string_view texte);

  std::vector<std::shared_ptr<char[]>> FBlocs;
  char* FLibre = nullptr;
  std::size_t FReste = 0;
  std::vector<std::string_view> FTextes;
  std::vector<std::uint32_t> FCases; // open addressing: text numbers, or kLibre
};

/// The station, address and users of a row, which repeat together: numbers into the texts.
struct TPoste {
  std::uint32_t Station;
  std::uint32_t Adresse;
  std::uint32_t Utilisateurs;
};

/// A send date: its text as written (numbered among the texts) and its value.
struct TEnvoi {
  std::uint32_t Texte;
  double Date;
};

/// One trace line that parsed.
struct TLigneTrace {
  std::uint32_t Poste; ///< into the postes
  std::uint32_t Envoi; ///< into the send dates
  std::uint32_t Vue;   ///< kVueVide, a packed date (below kPremierTexteVue), or a text
};

/// The sent line's empty seen date.
inline constexpr std::uint32_t kVueVide = 0;
/// From this value on, a seen date is the text numbered (value - kPremierTexteVue): one not in
/// the usual form, or out of the packed range. Below, the value is 1 + the seconds since
/// 01/01/1970 00:00:00 of a date written "DD/MM/YYYY HH:MM:SS".
inline constexpr std::uint32_t kPremierTexteVue = 0xF0000000u;
/// No row.
inline constexpr std::uint32_t kAucuneLigne = 0xFFFFFFFFu;

/// The packed value of a seen date written exactly "DD/MM/YYYY HH:MM:SS" (a valid date, from
/// 1970 on, within the range), which prints back the same bytes; 0 when it cannot be packed.
std::uint32_t PackeDateVue(std::string_view texte);
/// The text of a packed seen date, "DD/MM/YYYY HH:MM:SS", written into `tampon`.
std::string_view TexteDateVue(std::uint32_t valeur, char (&tampon)[19]);

/// The tables and rows of a load, and the order of its rows.
class TEcrivainCache;

class TLignesTraces {
public:
  TTextes Textes;
  std::vector<TPoste> Postes;
  std::vector<TEnvoi> Envois;
  TTableau<TLigneTrace> Lignes;
  /// The rows in the order that CompareAlertes gives, ties in load order.
  TTableau<std::uint32_t> Ordre;

  /// Keeps the entry as a row (its texts numbered) and gives its row number (may throw
  /// std::bad_alloc).
  std::uint32_t Ajoute(const TUneAlerte& alerte);

  std::string_view Station(std::uint32_t ligne) const {
    return Textes[Postes[Lignes[ligne].Poste].Station];
  }
  std::string_view AdresseIP(std::uint32_t ligne) const {
    return Textes[Postes[Lignes[ligne].Poste].Adresse];
  }
  std::string_view Utilisateurs(std::uint32_t ligne) const {
    return Textes[Postes[Lignes[ligne].Poste].Utilisateurs];
  }
  std::string_view DateTexte(std::uint32_t ligne) const {
    return Textes[Envois[Lignes[ligne].Envoi].Texte];
  }
  double DateEnvoi(std::uint32_t ligne) const { return Envois[Lignes[ligne].Envoi].Date; }
  bool Vue(std::uint32_t ligne) const { return Lignes[ligne].Vue != kVueVide; }
  /// The seen date as written; a packed one is written into `tampon`.
  std::string_view DateVue(std::uint32_t ligne, char (&tampon)[19]) const;

  /// The entry of a row, its texts from the tables; a packed seen date is written into
  /// `tampon`, which must live as long as the entry's DateVue is read.
  TUneAlerte Entree(std::uint32_t ligne, char (&tampon)[19]) const;

  /// CompareAlertes on two rows: by send date, station, then the sent line first.
  int Compare(std::uint32_t a, std::uint32_t b) const;

  /// Orders the rows [premiere, derniere), all of them ties in row order, as CompareAlertes
  /// orders them, into `ordre` (may throw std::bad_alloc).
  void TrieLignes(std::uint32_t premiere, std::uint32_t derniere,
                  TTableau<std::uint32_t>& ordre) const;

  /// A copy that changes apart from this one (may throw std::bad_alloc).
  std::shared_ptr<TLignesTraces> Copie() const;

  /// Forgets everything.
  void Vide();

  // For the cache (LignesTracesCache.cpp).
  /// Writes the texts, postes and send dates (their texts; a date is read again from its text).
  void EcritTables(TEcrivainCache& ecrivain) const;
  /// Takes back, into empty tables, what EcritTables wrote; false when the bytes do not make
  /// tables (a text given twice, a number beyond its table, a send date that is not a date).
  bool LitTables(std::string_view octets);
  /// Whether every row of [debut, fin) refers to a poste, a send date and a seen date that the
  /// tables hold.
  bool LignesValides(std::size_t debut, std::size_t fin) const;

private:
  std::uint32_t NumeroPoste(std::string_view station, std::string_view adresse,
                            std::string_view utilisateurs);
  std::uint32_t NumeroEnvoi(std::string_view texte, double date);

  std::vector<std::uint32_t> FCasesPostes;
  std::vector<std::uint32_t> FCasesEnvois;
  std::uint32_t FDernierEnvoi = kAucuneLigne; // the last send date numbered: lines share it
};
