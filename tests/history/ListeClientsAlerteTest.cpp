#include "history/ListeClientsAlerte.h"

#include "platform/Ansi.h"
#include "platform/Environment.h"
#include "platform/SystemError.h"
#include "settings/Registre.h"
#include "settings/Variables.h"
#include "support/RegistreTemporaire.h"
#include "support/TracesDeuxAlertes.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Writes down what the window would show or do, in the order it is asked.
class TVueEnregistree : public TVueListeClientsAlerte {
public:
  std::vector<std::string> Appels;
  std::vector<std::size_t> DerniereTri;
  std::function<void(const TReglagesTest&)> PendantLeTest;

  void DatesChangees() override { Appels.push_back("dates"); }
  void DetailsChanges() override { Appels.push_back("details"); }
  void LignesTriees(const std::vector<std::size_t>& nouvellePlace) override {
    Appels.push_back("tri");
    DerniereTri = nouvellePlace;
  }
  void MarquesChangees() override { Appels.push_back("marques"); }
  void MontreMessage(const std::string& texte) override { Appels.push_back("message " + texte); }
  void MontreTest(const TReglagesTest& reglages) override {
    Appels.push_back("test " + std::to_string(reglages.Port) + " " +
                     std::to_string(reglages.DelaiLecture));
    if (PendantLeTest) {
      PendantLeTest(reglages);
    }
  }
  void Ferme() override { Appels.push_back("ferme"); }

  /// The calls that show a box or leave the window.
  std::vector<std::string> Boites() const {
    std::vector<std::string> boites;
    for (const std::string& appel : Appels) {
      if (appel.rfind("message ", 0) == 0 || appel.rfind("test ", 0) == 0 || appel == "ferme") {
        boites.push_back(appel);
      }
    }
    return boites;
  }
};

std::string Marques(const TListeClientsAlerte& fenetre) {
  std::string marques;
  for (int i = 0; i < 4; ++i) {
    const int image = fenetre.ImageColonne(i);
    marques += image < 0 ? '-' : static_cast<char>('0' + image);
  }
  return marques;
}

std::vector<std::string> Dates(const TListeClientsAlerte& fenetre) {
  std::vector<std::string> dates;
  for (std::size_t i = 0; i < fenetre.NombreDates(); ++i) {
    dates.emplace_back(fenetre.TexteDate(i));
  }
  return dates;
}

/// Column 0 is the station, 1 to 3 the sub-items.
std::vector<std::string> Colonne(const TListeClientsAlerte& fenetre, int colonne) {
  std::vector<std::string> textes;
  for (const TLigneDetails& ligne : fenetre.Lignes()) {
    textes.push_back(colonne == 0 ? ligne.Libelle : ligne.SousElements.at(colonne - 1));
  }
  return textes;
}

class ListeClientsAlerte : public testing::Test {
protected:
  RegistreTemporaire FRegistre;
  std::filesystem::path FTraces = FRegistre.Racine() / "traces";
  TVueEnregistree FVue;
  bool FMemoireEpuisee = false;

  void SetUp() override { RegistreTemporaire::Ecrit(FTraces / "Alertes.log", kTracesDeuxAlertes); }

  // The window's behaviour, created as the program starts with that directory as argument,
  // over the program's own refresh, unless memory is made to run out.
  std::unique_ptr<TListeClientsAlerte> Cree(const std::filesystem::path& repertoire,
                                            TReglagesTest reglages = {}) {
    auto fenetre = std::make_unique<TListeClientsAlerte>(
        FVue, std::vector<std::string>{repertoire.string()}, reglages,
        [this, rafraichit = RafraichissementIncremental()](
            const std::string& chemin,
            std::string& message) -> std::shared_ptr<const TGroupesAlertes> {
          if (FMemoireEpuisee) {
            throw std::bad_alloc();
          }
          return rafraichit(chemin, message);
        });
    fenetre->FormCreate();
    return fenetre;
  }
};

TEST_F(ListeClientsAlerte, AuDemarrageLaPlusRecenteEstMontree) {
  auto fenetre = Cree(FTraces);
  EXPECT_TRUE(FVue.Boites().empty());
  EXPECT_EQ(Dates(*fenetre),
            (std::vector<std::string>{"05/03/2024 14:30:12", "06/03/2024 09:00:00"}));
  EXPECT_EQ(fenetre->DateChoisie(), 1);
  EXPECT_EQ(fenetre->LibelleDetails(), "D\xE9tails de l'alerte du 06/03/2024 09:00:00");
  // The seen line took the place of its sent line.
  EXPECT_EQ(Colonne(*fenetre, 0), (std::vector<std::string>{"PC-\xE9t\xE9", "PC1"}));
  EXPECT_EQ(Colonne(*fenetre, 1), (std::vector<std::string>{"10.0.0.3", "10.0.0.9"}));
  EXPECT_EQ(Colonne(*fenetre, 2), (std::vector<std::string>{"claire", "alice"}));
  EXPECT_EQ(Colonne(*fenetre, 3), (std::vector<std::string>{"", "06/03/2024 09:05:00"}));
  EXPECT_EQ(Marques(*fenetre), "1000");
  // The list is emptied first, then filled and its newest date shown once.
  EXPECT_EQ(FVue.Appels, (std::vector<std::string>{"dates", "dates", "marques", "details"}));
}

TEST_F(ListeClientsAlerte, ChoisirUneDateRemetSesLignesEtLesMarques) {
  auto fenetre = Cree(FTraces);
  fenetre->ListBoxDateAlertesClick(0);
  EXPECT_EQ(fenetre->LibelleDetails(), "D\xE9tails de l'alerte du 05/03/2024 14:30:12");
  EXPECT_EQ(Colonne(*fenetre, 0), (std::vector<std::string>{"PC1", "PC2", "pc1"}));
  fenetre->ListViewClientsAlerteColumnClick(2);
  ASSERT_EQ(Marques(*fenetre), "0010");
  // The date already chosen, picked again, shows its rows in the group's order.
  fenetre->ListBoxDateAlertesClick(0);
  EXPECT_EQ(Marques(*fenetre), "1000");
  EXPECT_EQ(Colonne(*fenetre, 0), (std::vector<std::string>{"PC1", "PC2", "pc1"}));
  // No pick: no rows, the bare caption, the marks as they were.
  fenetre->ListViewClientsAlerteColumnClick(3);
  fenetre->ListBoxDateAlertesClick(-1);
  EXPECT_EQ(fenetre->DateChoisie(), -1);
  EXPECT_TRUE(fenetre->Lignes().empty());
  EXPECT_EQ(fenetre->LibelleDetails(), "D\xE9tails de l'alerte");
  EXPECT_EQ(Marques(*fenetre), "0001");
}

struct TCasTri {
  const char* Nom;
  const char* Clics;  // columns clicked in turn
  const char* Images; // marks afterwards
  std::vector<std::string> Stations;
};

class TriParColonne : public ListeClientsAlerte, public testing::WithParamInterface<TCasTri> {};

TEST_P(TriParColonne, TrieEtMarqueLaColonne) {
  const TCasTri& cas = GetParam();
  auto fenetre = Cree(FTraces);
  fenetre->ListBoxDateAlertesClick(0);
  for (const char* clic = cas.Clics; *clic != '\0'; ++clic) {
    const std::vector<TLigneDetails> avant = fenetre->Lignes();
    fenetre->ListViewClientsAlerteColumnClick(*clic - '0');
    // The view learns where each row went.
    ASSERT_EQ(FVue.DerniereTri.size(), avant.size());
    for (std::size_t i = 0; i < avant.size(); ++i) {
      EXPECT_EQ(fenetre->Lignes()[FVue.DerniereTri[i]].SousElements, avant[i].SousElements);
    }
  }
  EXPECT_EQ(Marques(*fenetre), cas.Images);
  EXPECT_EQ(Colonne(*fenetre, 0), cas.Stations);
}

INSTANTIATE_TEST_SUITE_P(
    ListeClientsAlerte, TriParColonne,
    testing::Values(TCasTri{"Aucun", "", "1000", {"PC1", "PC2", "pc1"}},
                    // The rows are already marked ascending on "Stations": the first click there
                    // descends, and the station's equal names stay ordered by users.
                    TCasTri{"Stations", "0", "2000", {"PC2", "PC1", "pc1"}},
                    TCasTri{"StationsDeuxFois", "00", "1000", {"PC1", "pc1", "PC2"}},
                    TCasTri{"Utilisateurs", "2", "0010", {"PC1", "PC2", "pc1"}},
                    TCasTri{"UtilisateursInverses", "22", "0020", {"pc1", "PC2", "PC1"}},
                    TCasTri{"Ip", "21", "0100", {"pc1", "PC2", "PC1"}},
                    TCasTri{"IpInverse", "211", "0200", {"PC1", "PC2", "pc1"}},
                    // No date seen in this alert: the station decides, in the same order both ways.
                    TCasTri{"Vue", "3", "0001", {"PC1", "pc1", "PC2"}},
                    TCasTri{"VueInverse", "33", "0002", {"PC1", "pc1", "PC2"}},
                    TCasTri{"VuePuisStations", "30", "1000", {"PC1", "pc1", "PC2"}}),
    [](const testing::TestParamInfo<TCasTri>& info) { return std::string(info.param.Nom); });

TEST_F(ListeClientsAlerte, UnClicHorsDesQuatreColonnesNeFaitRien) {
  auto fenetre = Cree(FTraces);
  FVue.Appels.clear();
  fenetre->ListViewClientsAlerteColumnClick(4);
  fenetre->ListViewClientsAlerteColumnClick(-1);
  EXPECT_TRUE(FVue.Appels.empty());
  EXPECT_EQ(Marques(*fenetre), "1000");
}

TEST_F(ListeClientsAlerte, SansRepertoireUnMessagePuisUneFenetreVide) {
  auto fenetre = Cree(FTraces / "absent");
  const std::vector<std::string> boites = FVue.Boites();
  ASSERT_EQ(boites.size(), 1u);
  EXPECT_EQ(boites[0].rfind("message Erreur en lisant le r\xE9pertoire " +
                                (FTraces / "absent").string() + "\n",
                            0),
            0u)
      << boites[0];
  EXPECT_TRUE(Dates(*fenetre).empty());
  EXPECT_EQ(fenetre->DateChoisie(), -1);
  EXPECT_TRUE(fenetre->Lignes().empty());
  EXPECT_EQ(fenetre->LibelleDetails(), "D\xE9tails de l'alerte");
  EXPECT_EQ(Marques(*fenetre), "----");
  // A click on a header with no rows still moves the marks; a refresh that finds nothing shows
  // the message again and keeps them.
  fenetre->ListViewClientsAlerteColumnClick(3);
  EXPECT_EQ(Marques(*fenetre), "0001");
  fenetre->ButtonActualiserClick();
  EXPECT_EQ(FVue.Boites().size(), 2u);
  EXPECT_EQ(Marques(*fenetre), "0001");
}

// Memory that runs out even past the loader: its message, then a window that works.
TEST_F(ListeClientsAlerte, SansMemoireLeMessagePuisUneFenetreQuiMarche) {
  FMemoireEpuisee = true;
  auto fenetre = Cree(FTraces);
  EXPECT_EQ(FVue.Boites(),
            (std::vector<std::string>{"message " +
                                      platform::SystemMessage(platform::kErrorNotEnoughMemory)}));
  EXPECT_TRUE(Dates(*fenetre).empty());
  EXPECT_TRUE(fenetre->Lignes().empty());
  EXPECT_EQ(fenetre->LibelleDetails(), "D\xE9tails de l'alerte");
  FMemoireEpuisee = false;
  fenetre->ButtonActualiserClick();
  EXPECT_EQ(Dates(*fenetre).size(), 2u);
  EXPECT_EQ(fenetre->DateChoisie(), 1);
}

TEST_F(ListeClientsAlerte, ActualiserChoisitLaPlusRecente) {
  auto fenetre = Cree(FTraces);
  fenetre->ListBoxDateAlertesClick(0);
  fenetre->ListViewClientsAlerteColumnClick(1);
  RegistreTemporaire::Ecrit(FTraces / "Alertes2.log",
                            "07/03/2024 10:00:00  PC9 [10.0.0.99] ; zed\r\n");
  // A seen line that lands in a file already read.
  std::ofstream(FTraces / "Alertes.log", std::ios::binary | std::ios::app)
      << "05/03/2024 14:30:12  PC2 [10.0.0.2] ; bernard ; 05/03/2024 15:00:00\r\n";
  fenetre->ButtonActualiserClick();
  EXPECT_EQ(Dates(*fenetre).size(), 3u);
  EXPECT_EQ(fenetre->DateChoisie(), 2);
  EXPECT_EQ(fenetre->LibelleDetails(), "D\xE9tails de l'alerte du 07/03/2024 10:00:00");
  EXPECT_EQ(Colonne(*fenetre, 0), (std::vector<std::string>{"PC9"}));
  EXPECT_EQ(Marques(*fenetre), "1000");
  fenetre->ListBoxDateAlertesClick(0);
  EXPECT_EQ(Colonne(*fenetre, 3), (std::vector<std::string>{"", "05/03/2024 15:00:00", ""}));
}

// "Tester..." opens the dialog with the settings given to the window, and whatever happens in
// it the history is read again once it has closed.
TEST_F(ListeClientsAlerte, TesterOuvreLeDialoguePuisActualise) {
  auto fenetre = Cree(FTraces, {4321, 300});
  fenetre->ListBoxDateAlertesClick(0);
  FVue.PendantLeTest = [&](const TReglagesTest&) {
    RegistreTemporaire::Ecrit(FTraces / "Alertes2.log",
                              "07/03/2024 10:00:00  PC9 [10.0.0.99] ; zed\r\n");
  };
  fenetre->ButtonTestClick();
  EXPECT_EQ(FVue.Boites(), (std::vector<std::string>{"test 4321 300"}));
  EXPECT_EQ(Dates(*fenetre).size(), 3u);
  EXPECT_EQ(fenetre->DateChoisie(), 2);
}

// "Fermer" (and Escape, which presses it) asks the window to close; any close stores the
// server name, even an empty one, and is never refused.
TEST_F(ListeClientsAlerte, FermerEnregistreLeNomDuServeur) {
  auto fenetre = Cree(FTraces);
  fenetre->ButtonFermerClick();
  EXPECT_EQ(FVue.Boites(), (std::vector<std::string>{"ferme"}));
  for (const std::string& nom : {platform::Ansi("SRV-\xC3\xA9TE"), std::string()}) {
    NomServeur() = nom;
    EXPECT_TRUE(fenetre->FormCloseQuery());
    std::string lu = "ancien";
    EXPECT_TRUE(
        LitChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, kValeurNomServeur, lu, false));
    EXPECT_EQ(lu, nom);
  }
}

struct TCasBoutons {
  int Largeur;
  int Gauche;
};

class PositionsBoutons : public testing::TestWithParam<TCasBoutons> {};

TEST_P(PositionsBoutons, CentreLesTroisBoutonsAvecDesEcartsDe12) {
  const auto positions = TListeClientsAlerte::PositionsBoutons(GetParam().Largeur, {75, 75, 75});
  const int gauche = GetParam().Gauche;
  EXPECT_EQ(positions, (std::array<int, 3>{gauche, gauche + 87, gauche + 174}));
}

// The designed width, a panel just wide enough (249), the odd pixel left on the right, a panel
// too narrow (the buttons run past its edge) and a wide one.
INSTANTIATE_TEST_SUITE_P(ListeClientsAlerte, PositionsBoutons,
                         testing::Values(TCasBoutons{737, 244}, TCasBoutons{249, 0},
                                         TCasBoutons{250, 0}, TCasBoutons{251, 1},
                                         TCasBoutons{120, 0}, TCasBoutons{1000, 375}));

} // namespace
