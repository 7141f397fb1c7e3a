/*
 * Builds the details list's rows from a group and orders them for a column-header sort.
 * CompareTextes is the one text order. CompareLignesDetails picks the column's key and swaps the
 * two rows for that key alone when descending. TrieLignesDetails and the details model both sort
 * with it.
 */
#include "history/TriDetails.h"

#include "platform/AsciiCase.h"

#include <algorithm>

namespace {

// Letters compare as capitals: "_" (5F) then sorts before every letter.
int MajusculeAscii(unsigned char c) {
  return static_cast<unsigned char>(platform::AsciiUpper(static_cast<char>(c)));
}

// Compares sub-item i of both rows, or gives 0 when either lacks it.
int CompareSousElement(const TLigneDetails& a, const TLigneDetails& b, std::size_t i) {
  // A row without the sub-item ties with every row, so the order already in place decides.
  if (a.SousElements.size() <= i || b.SousElements.size() <= i) {
    return 0;
  }
  return CompareTextes(a.SousElements[i], b.SousElements[i]);
}

} // namespace

std::vector<TLigneDetails> LignesDetails(const GroupeAlerte& groupe) {
  std::vector<TLigneDetails> lignes;
  const TEntreesGroupe entrees = groupe.Entrees();
  lignes.reserve(entrees.size());
  for (const TUneAlerte& alerte : entrees) {
    lignes.push_back({std::string(alerte.Station),
                      {std::string(alerte.AdresseIP), std::string(alerte.Utilisateurs),
                       std::string(alerte.DateVue)}});
  }
  return lignes;
}

int CompareTextes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) {
      // Bytes that differ only in letter case give 0 here and the scan goes on: "abc" against
      // "ABD" reaches c against D, 0x43 - 0x44 = -1.
      const int diff = MajusculeAscii(ca) - MajusculeAscii(cb);
      if (diff != 0) {
        return diff;
      }
    }
  }
  // Equal up to the shorter text: the shorter goes first, so "ab" against "abc" gives -1.
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareLignesDetails(const TLigneDetails& a, const TLigneDetails& b, int colonne,
                         bool ascendant) {
  // x and y carry the direction and feed only the column's key; every tie-break below reads a and
  // b as given.
  const TLigneDetails& x = ascendant ? a : b;
  const TLigneDetails& y = ascendant ? b : a;
  int cle = 0;
  switch (colonne) {
  case 0:
    cle = CompareTextes(x.Libelle, y.Libelle);
    // Same station: the users, sub-item 1, decide, in ascending order.
    return cle != 0 ? cle : CompareSousElement(a, b, 1);
  case 1:
    if (a.SousElements.empty() || b.SousElements.empty()) {
      return 0;
    }
    cle = CompareSousElement(x, y, 0);
    return cle != 0 ? cle : CompareSousElement(a, b, 1);
  case 2:
  case 3: {
    const std::size_t i = colonne == 2 ? 1 : 2;
    if (a.SousElements.size() <= i || b.SousElements.size() <= i) {
      return 0;
    }
    cle = CompareSousElement(x, y, i);
    return cle != 0 ? cle : CompareTextes(a.Libelle, b.Libelle);
  }
  default:
    return 0;
  }
}

void TrieLignesDetails(std::vector<TLigneDetails>& lignes, int colonne, bool ascendant) {
  std::stable_sort(lignes.begin(), lignes.end(),
                   [&](const TLigneDetails& a, const TLigneDetails& b) {
                     return CompareLignesDetails(a, b, colonne, ascendant) < 0;
                   });
}
