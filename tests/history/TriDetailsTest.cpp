#include "history/TriDetails.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int Signe(int n) {
  return (n > 0) - (n < 0);
}

struct TCasTexte {
  std::string A;
  std::string B;
  int Signe;
};

TEST(CompareTextes, OrdreDesCodesAvecLesSeulesLettresAsciiRepliees) {
  const TCasTexte cas[] = {
      {"abc", "ABC", 0},
      {"PC-Compta", "pc-COMPTA", 0},
      {"a", "B", -1},
      {"", "a", -1},
      {"", "", 0},
      {"ab", "a", 1},
      // Folding goes to capitals: "[" and "_" lie between the capitals and the small letters.
      {"[", "a", 1},
      {"_", "Z", 1},
      {"_", "z", 1},
      // Accented letters keep their codes: small and capital differ, and both follow ASCII.
      {"\xE9", "\xC9", 1},
      {"\xE9t\xE9", "\xC9T\xC9", 1},
      {"z", "\xE0", -1},
      {"\x7F", "\x80", -1},
      {"10", "9", -1},
  };
  for (const TCasTexte& c : cas) {
    EXPECT_EQ(Signe(CompareTextes(c.A, c.B)), c.Signe) << c.A << " / " << c.B;
    EXPECT_EQ(Signe(CompareTextes(c.B, c.A)), -c.Signe) << c.B << " / " << c.A;
  }
}

TLigneDetails Ligne(std::string station, std::string ip, std::string utilisateurs,
                    std::string vue) {
  return {std::move(station), {std::move(ip), std::move(utilisateurs), std::move(vue)}};
}

// A group's rows, in the order the window first shows them.
const std::vector<TLigneDetails> kLignes = {
    Ligne("PC2", "10.0.0.2", "bernard", "12/03/2024 08:00:00"),
    Ligne("pc1", "10.0.0.10", "Zoe", ""),
    Ligne("PC1", "10.0.0.9", "alice", "01/04/2024 08:00:00"),
    Ligne("\xC9TUDE", "10.0.0.3", "claire", "02/03/2025 08:00:00"),
    Ligne("\xE9tude", "10.0.0.3", "Alice", ""),
};

struct TCasTri {
  int Colonne;
  bool Ascendant;
  std::vector<std::string> Stations; // stations after the sort
};

TEST(CompareLignesDetails, TrieChaqueColonneDansLesDeuxSens) {
  const TCasTri cas[] = {
      // Stations equal but for case are ordered by users, in both directions.
      {0, true, {"PC1", "pc1", "PC2", "\xC9TUDE", "\xE9tude"}},
      {0, false, {"\xE9tude", "\xC9TUDE", "PC2", "PC1", "pc1"}},
      // Addresses are texts: 10.0.0.10 before 10.0.0.2; the two 10.0.0.3 by users.
      {1, true, {"pc1", "PC2", "\xE9tude", "\xC9TUDE", "PC1"}},
      {1, false, {"PC1", "\xE9tude", "\xC9TUDE", "PC2", "pc1"}},
      // "alice" and "Alice" tie; then the station decides, never reversed.
      {2, true, {"PC1", "\xE9tude", "PC2", "\xC9TUDE", "pc1"}},
      {2, false, {"pc1", "\xC9TUDE", "PC2", "PC1", "\xE9tude"}},
      // Seen dates are texts read day first; the empty ones first when ascending.
      {3, true, {"pc1", "\xE9tude", "PC1", "\xC9TUDE", "PC2"}},
      {3, false, {"PC2", "\xC9TUDE", "PC1", "pc1", "\xE9tude"}},
  };
  for (const TCasTri& c : cas) {
    std::vector<TLigneDetails> lignes = kLignes;
    std::stable_sort(lignes.begin(), lignes.end(), [&](const auto& a, const auto& b) {
      return CompareLignesDetails(a, b, c.Colonne, c.Ascendant) < 0;
    });
    std::vector<std::string> stations;
    for (const auto& ligne : lignes) {
      stations.push_back(ligne.Libelle);
    }
    EXPECT_EQ(stations, c.Stations) << "colonne " << c.Colonne << (c.Ascendant ? " +" : " -");
  }
}

TEST(CompareLignesDetails, UneCelluleAbsenteEgaleToutesLesLignes) {
  const TLigneDetails courte{"PC0", {"10.0.0.1"}};
  const TLigneDetails complete = Ligne("PC9", "10.0.0.9", "u", "v");
  for (bool ascendant : {true, false}) {
    EXPECT_LT(CompareLignesDetails(courte, complete, 0, ascendant) * (ascendant ? 1 : -1), 0);
    EXPECT_NE(CompareLignesDetails(courte, complete, 1, ascendant), 0);
    EXPECT_EQ(CompareLignesDetails(courte, complete, 2, ascendant), 0);
    EXPECT_EQ(CompareLignesDetails(courte, complete, 3, ascendant), 0);
    EXPECT_EQ(CompareLignesDetails(TLigneDetails{"PC0", {}}, complete, 1, ascendant), 0);
  }
  EXPECT_EQ(CompareLignesDetails(complete, complete, 4, true), 0);
  EXPECT_EQ(CompareLignesDetails(complete, courte, -1, true), 0);
}

} // namespace
