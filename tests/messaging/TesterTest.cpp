#include "messaging/Tester.h"

#include "platform/MessagePump.h"
#include "platform/SystemError.h"
#include "settings/Variables.h"
#include "support/ServeurSimule.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Stands for the dialog's toolkit: writes down the boxes, and closes as a dialog does, asking
// the behaviour first.
class TVueEnregistree : public TVueTester {
public:
  explicit TVueEnregistree(TReglagesTest reglages) : Presentation(*this, reglages) {}

  TTester Presentation;
  std::vector<std::string> Messages;
  std::vector<std::string> Echecs;
  bool Ouverte = true;

  void MontreMessage(const std::string& texte) override { Messages.push_back(texte); }
  void LaisseEchec(std::exception_ptr echec) override {
    try {
      std::rethrow_exception(echec);
    } catch (const std::exception& e) {
      Echecs.push_back(e.what());
    }
  }
  void Ferme() override { FermetureDemandee(); }

  /// The close box of the frame, or a close asked by the program.
  void FermetureDemandee() {
    if (Ouverte && Presentation.FormCloseQuery()) {
      Presentation.FormClose();
      Ouverte = false;
    }
  }
};

struct TCasTest {
  const char* Nom;
  std::vector<std::string> Serveur; // options of the simulated server; {"-"}: a closed port
  const char* Saisie;
  std::string Message; // the whole message, or its start
  bool Ferme;
  bool Client; // the request client is kept once the test has ended
};

class TesterCas : public testing::TestWithParam<TCasTest> {};

TEST_P(TesterCas, MontreLIssueEtNeFermeQuApresUnSucces) {
  const TCasTest& cas = GetParam();
  NomServeur() = "ancien";
  std::optional<TServeurSimule> serveur;
  std::uint16_t port = PortFerme();
  if (cas.Serveur != std::vector<std::string>{"-"}) {
    serveur.emplace(cas.Serveur);
    ASSERT_NE(serveur->Port(), 0);
    port = serveur->Port();
  }
  TVueEnregistree dialogue({port, 300});
  dialogue.Presentation.ButtonTesterClick(cas.Saisie);
  ASSERT_EQ(dialogue.Messages.size(), 1u);
  EXPECT_EQ(dialogue.Messages[0].rfind(cas.Message, 0), 0u) << dialogue.Messages[0];
  EXPECT_TRUE(dialogue.Echecs.empty());
  EXPECT_EQ(dialogue.Ouverte, !cas.Ferme);
  EXPECT_EQ(dialogue.Presentation.ClientTest() != nullptr, cas.Client);
  EXPECT_FALSE(dialogue.Presentation.TestEnCours());
}

INSTANTIATE_TEST_SUITE_P(
    Tester, TesterCas,
    testing::Values(TCasTest{"Succes", {}, " 127.0.0.1 ", MessageSucces("12"), true, false},
                    TCasTest{"NomBlanc", {}, " \t ", MessageNomManquant(), false, false},
                    TCasTest{"ConnexionRefusee",
                             {"-"},
                             "127.0.0.1",
                             MessageErreurServeur(platform::kWsaEConnectionRefused),
                             false,
                             true},
                    TCasTest{"ServeurMuet",
                             {"--mode", "muet"},
                             "127.0.0.1",
                             MessageErreurServeur(platform::kErrorTimeout),
                             false,
                             true}),
    [](const testing::TestParamInfo<TCasTest>& info) { return std::string(info.param.Nom); });

TEST(Tester, OuvreSurLeNomDuServeur) {
  NomServeur() = "serveur-alertes";
  TVueEnregistree dialogue({});
  EXPECT_EQ(dialogue.Presentation.FormCreate(), "serveur-alertes");
}

TEST(Tester, UnSecondTestReutiliseLeClientEtSaConnexion) {
  TServeurSimule serveur({"--mode", "muet"});
  ASSERT_NE(serveur.Port(), 0);
  TVueEnregistree dialogue({serveur.Port(), 300});
  dialogue.Presentation.ButtonTesterClick("127.0.0.1");
  TClientIndySimple* premier = dialogue.Presentation.ClientTest();
  ASSERT_NE(premier, nullptr);
  dialogue.Presentation.ButtonTesterClick("localhost");
  EXPECT_EQ(dialogue.Presentation.ClientTest(), premier);
  EXPECT_EQ(dialogue.Messages.size(), 2u);
  EXPECT_EQ(serveur.Compte(" connected"), 1);
  EXPECT_EQ(serveur.Compte(" request 18702 id 0 data 4 bytes"), 2);
}

TEST(Tester, FermerSansTestNEnvoieRien) {
  TServeurSimule serveur;
  ASSERT_NE(serveur.Port(), 0);
  TVueEnregistree dialogue({serveur.Port(), 300});
  dialogue.Presentation.ButtonFermerClick();
  EXPECT_FALSE(dialogue.Ouverte);
  EXPECT_EQ(dialogue.Presentation.ClientTest(), nullptr);
  EXPECT_TRUE(dialogue.Messages.empty());
  EXPECT_EQ(serveur.Compte(" connected"), 0);
}

// The failure that the request lets through goes to the toolkit's error box; the dialog stays
// open with its client, and closing it then destroys the client.
TEST(Tester, LEchecLaissePasseVaALaBoiteDErreur) {
  TServeurSimule serveur({"--mode", "entete-invalide-suivi"});
  ASSERT_NE(serveur.Port(), 0);
  TVueEnregistree dialogue({serveur.Port(), 300});
  dialogue.Presentation.ButtonTesterClick("127.0.0.1");
  EXPECT_EQ(dialogue.Echecs, std::vector<std::string>{"Read timed out."});
  EXPECT_TRUE(dialogue.Messages.empty());
  EXPECT_TRUE(dialogue.Ouverte);
  EXPECT_NE(dialogue.Presentation.ClientTest(), nullptr);
  EXPECT_FALSE(dialogue.Presentation.TestEnCours());
  dialogue.Presentation.ButtonFermerClick();
  EXPECT_FALSE(dialogue.Ouverte);
  EXPECT_EQ(dialogue.Presentation.ClientTest(), nullptr);
}

// A close that arrives while the test runs (through the pump of the frame writer) is refused
// and done once the test has ended, whatever its outcome; the client is not destroyed under it.
class FermeturePendantLeTest : public testing::TestWithParam<std::vector<std::string>> {
protected:
  void TearDown() override { platform::InstallMessagePump({}); }
};

TEST_P(FermeturePendantLeTest, AttendLaFinDuTest) {
  TServeurSimule serveur(GetParam());
  ASSERT_NE(serveur.Port(), 0);
  TVueEnregistree dialogue({serveur.Port(), 300});
  int appels = 0;
  bool ouvertePendant = false;
  platform::InstallMessagePump([&](std::uint8_t) {
    if (appels++ == 0) {
      dialogue.FermetureDemandee();
      ouvertePendant = dialogue.Ouverte && dialogue.Presentation.ClientTest() != nullptr;
      // Another press of "Tester" that slipped through does nothing.
      dialogue.Presentation.ButtonTesterClick("127.0.0.1");
    }
    return 0;
  });
  dialogue.Presentation.ButtonTesterClick("127.0.0.1");
  EXPECT_EQ(appels, 1);
  EXPECT_TRUE(ouvertePendant);
  EXPECT_EQ(dialogue.Messages.size(), 1u);
  EXPECT_FALSE(dialogue.Ouverte);
  EXPECT_EQ(dialogue.Presentation.ClientTest(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tester, FermeturePendantLeTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--mode", "muet"}),
                         [](const auto& info) {
                           return std::string(info.param.empty() ? "Succes" : "Echec");
                         });

} // namespace
