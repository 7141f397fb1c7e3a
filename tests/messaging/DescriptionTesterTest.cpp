#include "messaging/DescriptionTester.h"

#include <gtest/gtest.h>

namespace {

using Description = TDescriptionTester;
using Controle = TControleTester;

// The test dialog as designed: texts, sizes, the controls of PanelBas, focus and keys, which both
// views show.
TEST(DescriptionTester, DecritLeDialogueDessine) {
  EXPECT_EQ(Description::Titre, "Teste la communication avec les \"Sentivo\"");
  EXPECT_EQ(Description::LargeurClient, 484);
  EXPECT_EQ(Description::HauteurClient, 100);
  EXPECT_EQ(Description::HauteurPanelBas, 41);
  EXPECT_EQ(Description::Label1.Texte, "Nom serveur");
  EXPECT_EQ(Description::Label1.Bornes, (TBornes{23, 14, 61, 13}));
  EXPECT_TRUE(Description::Label1.GranditAGauche);
  EXPECT_EQ(Description::EditNomServeur, (TBornes{90, 11, 182, 21}));
  EXPECT_EQ(Description::ButtonTester.Texte, "Tester");
  EXPECT_EQ(Description::ButtonTester.Bornes, (TBornes{291, 9, 75, 25}));
  EXPECT_EQ(Description::ButtonFermer.Texte, "Fermer");
  EXPECT_EQ(Description::ButtonFermer.Bornes, (TBornes{387, 9, 75, 25}));
  // From left to right in PanelBas, none over the next, all inside it.
  const TBornes rangee[] = {Description::Label1.Bornes, Description::EditNomServeur,
                            Description::ButtonTester.Bornes, Description::ButtonFermer.Bornes};
  for (std::size_t i = 0; i < std::size(rangee); ++i) {
    EXPECT_LE(rangee[i].Bas(), Description::HauteurPanelBas) << i;
    EXPECT_LE(rangee[i].Droite(),
              i + 1 < std::size(rangee) ? rangee[i + 1].Gauche : Description::LargeurClient)
        << i;
  }
  EXPECT_EQ(Description::OrdreFocus, (std::array{Controle::EditNomServeur, Controle::ButtonTester,
                                                 Controle::ButtonFermer, Controle::Memo1}));
  EXPECT_TRUE(Description::EntreePresseLeBoutonActif);
  EXPECT_FALSE(Description::BoutonEchap.has_value());
}

// Three lines, the first ending with a blank, joined by the toolkit's own line break and nothing
// after the last.
TEST(DescriptionTester, LeMemoTientSesTroisLignes) {
  const std::string lignes =
      "Un message d'alerte non visible par les utilisateurs sera envoyé vers tous les "
      "ordinateurs qui |exécutent \"Sentivo\" afin de vérifier la connexion entre le serveur et "
      "ces ordinateurs.|Vous pourrez ensuite consulter l'historique.";
  for (const std::string_view fin : {"\n", "\r\n"}) {
    std::string attendu = lignes;
    for (std::size_t barre = attendu.find('|'); barre != std::string::npos;
         barre = attendu.find('|', barre)) {
      attendu.replace(barre, 1, fin);
    }
    EXPECT_EQ(Description::TexteMemo(fin), attendu);
  }
}

} // namespace
