#include "history/DescriptionListeClientsAlerte.h"

#include "history/ListeClientsAlerte.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Description = TDescriptionListeClientsAlerte;
using Controle = TControleListeClientsAlerte;

// The main window as designed: texts, sizes, columns, focus and keys, which both views show.
TEST(DescriptionListeClientsAlerte, DecritLaFenetreDessinee) {
  EXPECT_EQ(Description::Titre, "Historique des alertes envoyées");
  EXPECT_EQ(Description::LargeurClient, 737);
  EXPECT_EQ(Description::HauteurClient, 355);
  EXPECT_EQ(Description::EpaisseurSeparateur, 3);
  EXPECT_EQ(Description::HauteurPanelBas, 41);
  EXPECT_EQ(Description::LargeurPanelHautGauche, 185);
  EXPECT_EQ(Description::HauteurElementDate, 13);
  EXPECT_EQ(Description::Label1.Texte, "Date d'envoi de l'alerte");
  EXPECT_EQ(Description::LabelDetails.Texte, "Détails de l'alerte");
  for (const TControle* libelle : {&Description::Label1, &Description::LabelDetails}) {
    EXPECT_EQ(libelle->Alignement, TAlignement::Centre) << libelle->Texte;
  }

  struct Colonne {
    const char* Titre;
    int Largeur;
  };
  const Colonne colonnes[] = {
      {"Stations", 120}, {"IP", 80}, {"Utilisateurs", 200}, {"Date alerte vue", 120}};
  ASSERT_EQ(Description::Colonnes.size(), std::size(colonnes));
  for (std::size_t i = 0; i < std::size(colonnes); ++i) {
    EXPECT_EQ(Description::Colonnes[i].Titre, colonnes[i].Titre);
    EXPECT_EQ(Description::Colonnes[i].Largeur, colonnes[i].Largeur) << colonnes[i].Titre;
    EXPECT_EQ(Description::Colonnes[i].Alignement, TAlignement::Gauche) << colonnes[i].Titre;
  }

  const std::pair<const TControle*, TBornes> boutons[] = {
      {&Description::ButtonActualiser, {239, 9, 75, 25}},
      {&Description::ButtonTest, {332, 9, 75, 25}},
      {&Description::ButtonFermer, {435, 9, 75, 25}},
  };
  const char* const libelles[] = {"Actualiser", "Tester...", "Fermer"};
  for (std::size_t i = 0; i < std::size(boutons); ++i) {
    EXPECT_EQ(boutons[i].first->Texte, libelles[i]);
    EXPECT_EQ(boutons[i].first->Bornes, boutons[i].second) << libelles[i];
  }

  EXPECT_EQ(Description::OrdreFocus,
            (std::array{Controle::ListBoxDateAlertes, Controle::ListViewClientsAlerte,
                        Controle::ButtonActualiser, Controle::ButtonTest, Controle::ButtonFermer}));
  EXPECT_TRUE(Description::EntreePresseLeBoutonActif);
  EXPECT_EQ(Description::BoutonEchap, Controle::ButtonFermer);
}

// The designed bounds of the labels and of the lists are those that the alignment gives in the
// designed window: a size changed in one place and not in the other would show here.
TEST(DescriptionListeClientsAlerte, SesBornesSontCellesDeLAlignement) {
  const int haut =
      Description::HauteurClient - Description::EpaisseurSeparateur - Description::HauteurPanelBas;
  const int droite = Description::LargeurClient - Description::LargeurPanelHautGauche -
                     Description::EpaisseurSeparateur;
  const std::pair<const TControle*, int> libelles[] = {
      {&Description::Label1, Description::LargeurPanelHautGauche},
      {&Description::LabelDetails, droite}};
  for (const auto& [libelle, panneau] : libelles) {
    EXPECT_EQ(libelle->Bornes,
              (TBornes{Description::MargeLibelle, Description::MargeLibelleHaut,
                       panneau - 2 * Description::MargeLibelle, libelle->Bornes.Hauteur}))
        << libelle->Texte;
    EXPECT_EQ(libelle->Bornes.Bas() + Description::MargeLibelleHaut, Description::DessousLibelles)
        << libelle->Texte;
  }
  EXPECT_EQ(haut - Description::DessousLibelles, 286); // the lists' designed height
  // The buttons stand inside PanelBas, and the columns inside the details list.
  for (const TControle* bouton :
       {&Description::ButtonActualiser, &Description::ButtonTest, &Description::ButtonFermer}) {
    EXPECT_LE(bouton->Bornes.Bas(), Description::HauteurPanelBas) << bouton->Texte;
  }
  int largeurColonnes = 0;
  for (const TColonne& colonne : Description::Colonnes) {
    largeurColonnes += colonne.Largeur;
  }
  EXPECT_LE(largeurColonnes, droite);
  // At the designed width the buttons are centred at 244, 331 and 418.
  EXPECT_EQ(TListeClientsAlerte::PositionsBoutons(Description::LargeurClient,
                                                  {Description::ButtonActualiser.Bornes.Largeur,
                                                   Description::ButtonTest.Bornes.Largeur,
                                                   Description::ButtonFermer.Bornes.Largeur}),
            (std::array{244, 331, 418}));
}

// The three images, pixel by pixel: the widths of the triangle pointing up from its top row 3,
// centred on column 7; the one pointing down is its mirror; any other index is blank.
TEST(DescriptionListeClientsAlerte, TrianglesDesEntetes) {
  const int largeurs[] = {1, 3, 3, 5, 5, 7, 7, 9, 9, 11};
  EXPECT_EQ(Description::TailleImage, 16);
  EXPECT_EQ(Description::NombreImages, 3);
  EXPECT_EQ(Description::GrisTriangle, 0x808080u);
  for (const int image : {-1, 0, 1, 2, 3}) {
    const auto pixels = Description::PixelsTriangle(image);
    std::string differences;
    for (int y = 0; y < 16; ++y) {
      const int rang = image == 1 ? y - 3 : 12 - y;
      const bool triangle = (image == 1 || image == 2) && rang >= 0 && rang < 10;
      const int demi = triangle ? (largeurs[rang] - 1) / 2 : -1;
      for (int x = 0; x < 16; ++x) {
        const bool plein = demi >= 0 && x >= 7 - demi && x <= 7 + demi;
        if (pixels[static_cast<std::size_t>(y * 16 + x)] != plein) {
          differences += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    }
    EXPECT_EQ(differences, "") << "image " << image;
  }
}

} // namespace
