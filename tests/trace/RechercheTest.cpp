#include "trace/Recherche.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every length around the sixteen-byte blocks, the byte sought at every place or nowhere, in a
// heap block of the exact size so that a read past the end is caught by the address checker.
TEST(Recherche, TrouveLePremierOctetSansLireAuDela) {
  for (std::size_t longueur = 0; longueur <= 50; ++longueur) {
    for (std::size_t place = 0; place <= longueur; ++place) {
      auto octets = std::make_unique<char[]>(longueur + 1);
      char* const debut = octets.get() + 1; // not aligned on sixteen bytes
      std::fill(debut, debut + longueur, 'x');
      if (place < longueur) {
        debut[place] = '[';
      }
      const char* fin = debut + longueur;
      const char* attendu = debut + place;
      EXPECT_EQ(ChercheOctet(debut, fin, '['), attendu) << longueur << " " << place;
      for (const char coupure : {'\r', '\n'}) {
        std::replace(debut, debut + longueur, '[', coupure);
        EXPECT_EQ(ChercheFinDeLigne(debut, fin), attendu) << longueur << " " << place;
        std::replace(debut, debut + longueur, coupure, '[');
      }
    }
  }
}

TEST(Recherche, LeCRAvantLeLF) {
  const char texte[] = "0123456789abcdefghij\r\n";
  EXPECT_EQ(ChercheFinDeLigne(texte, texte + std::strlen(texte)), texte + 20);
  EXPECT_EQ(ChercheFinDeLigne(texte + 21, texte + 22), texte + 21);
}

} // namespace
