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
      // From the start, and from each later byte with the whole block readable.
      for (std::size_t depart = 0; depart <= longueur; ++depart) {
        const char* lisible = depart == 0 ? nullptr : debut;
        const char* attenduIci = place >= depart ? attendu : fin;
        EXPECT_EQ(ChercheOctet(debut + depart, fin, '[', lisible), attenduIci)
            << longueur << " " << place << " " << depart;
        for (const char coupure : {'\r', '\n', '\0'}) {
          std::replace(debut, debut + longueur, '[', coupure);
          EXPECT_EQ(ChercheFinDeLigne(debut + depart, fin, lisible), attenduIci)
              << longueur << " " << place << " " << depart;
          std::replace(debut, debut + longueur, coupure, '[');
        }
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
