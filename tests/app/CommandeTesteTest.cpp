#include "app/CommandeTeste.h"

#include "../messaging/ServeurSimule.h"
#include "../platform/RegistreTemporaire.h"
#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "settings/Registre.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

const std::string kSucces12 = "Une alerte de test (non visible) a été envoyée à 12 ordinateur(s)\n";
const std::string kErreur = "Erreur en contactant le serveur.\n";

std::string MessageUtf8(std::int32_t code) {
  return kErreur + platform::AnsiToUtf8(platform::SystemMessage(code)) + "\n";
}

struct CasTeste {
  const char* nom;
  std::vector<std::string> serveur; // options of the simulated server; none: no server
  std::vector<std::string> args;    // "{port}" stands for the server's port
  int statut;
  std::string sortie;  // expected standard output, exactly
  std::string erreurs; // expected beginning of the standard error
};

void PrintTo(const CasTeste& cas, std::ostream* os) {
  *os << cas.nom;
}

class CommandeTesteTest : public ::testing::TestWithParam<CasTeste> {};

TEST_P(CommandeTesteTest, StatutEtMessages) {
  const CasTeste& cas = GetParam();
  std::optional<TServeurSimule> serveur;
  std::string port = std::to_string(PortFerme());
  if (!cas.serveur.empty()) {
    serveur.emplace(cas.serveur);
    ASSERT_NE(serveur->Port(), 0);
    port = std::to_string(serveur->Port());
  }
  std::vector<std::string> args = cas.args;
  for (std::string& a : args)
    if (a == "{port}")
      a = port;

  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste(args, out, err), cas.statut) << err.str();
  EXPECT_EQ(out.str(), cas.sortie);
  EXPECT_EQ(err.str().substr(0, cas.erreurs.size()), cas.erreurs) << err.str();
  if (cas.erreurs.empty()) {
    EXPECT_EQ(err.str(), "");
  }
}

const std::vector<std::string> kNormal = {"--mode", "normal"};

INSTANTIATE_TEST_SUITE_P(
    Cas, CommandeTesteTest,
    ::testing::Values(
        CasTeste{"Succes", kNormal, {"127.0.0.1", "--port", "{port}"}, 0, kSucces12, ""},
        CasTeste{
            "NomRogneEtLocalhost", kNormal, {" localhost\t", "--port", "{port}"}, 0, kSucces12, ""},
        CasTeste{"ReponseVide",
                 {"--ordinateurs", ""},
                 {"127.0.0.1", "--port", "{port}"},
                 0,
                 "Une alerte de test (non visible) a été envoyée à  ordinateur(s)\n",
                 ""},
        // A reply cannot drive the terminal: its control characters are shown as "?".
        CasTeste{"ReponseAvecCaracteresDeControle",
                 {"--ordinateurs", "\x1b[2J12\x81\n"},
                 {"127.0.0.1", "--port", "{port}"},
                 0,
                 "Une alerte de test (non visible) a été envoyée à ?[2J12?? ordinateur(s)\n",
                 ""},
        CasTeste{"VeillesEtAutresTramesAvantLaReponse",
                 {"--mode", "veille-avant"},
                 {"127.0.0.1", "--port", "{port}"},
                 0,
                 kSucces12,
                 ""},
        CasTeste{"MinimumAtteint",
                 kNormal,
                 {"--minimum", "12", "127.0.0.1", "--port", "{port}"},
                 0,
                 kSucces12,
                 ""},
        CasTeste{"MinimumNonAtteint",
                 kNormal,
                 {"--minimum", "13", "127.0.0.1", "--port", "{port}"},
                 7,
                 kSucces12,
                 "alertes teste : 12 ordinateur(s) atteint(s), moins que le minimum de 13\n"},
        CasTeste{"ReponseNonNumerique",
                 {"--ordinateurs", "douze"},
                 {"--minimum", "1", "127.0.0.1", "--port", "{port}"},
                 7,
                 "Une alerte de test (non visible) a été envoyée à douze ordinateur(s)\n",
                 "alertes teste : la réponse du serveur n'est pas un nombre"},
        CasTeste{"ReponseVideAvecMinimum",
                 {"--ordinateurs", ""},
                 {"--minimum", "0", "127.0.0.1", "--port", "{port}"},
                 7,
                 "Une alerte de test (non visible) a été envoyée à  ordinateur(s)\n",
                 "alertes teste : la réponse du serveur n'est pas un nombre"},
        CasTeste{"NomBlanc",
                 {},
                 {" \t "},
                 3,
                 "",
                 "Il manque le nom du serveur Pelorin capable d'envoyer des alertes aux "
                 "ordinateurs qui exécutent \"Sentivos\"\n"},
        CasTeste{"NomIntrouvable", {}, {NomIntrouvable(), "--port", "{port}"}, 4, "", kErreur},
        CasTeste{"ConnexionRefusee",
                 {},
                 {"127.0.0.1", "--port", "{port}"},
                 4,
                 "",
                 MessageUtf8(platform::kWsaEConnectionRefused)},
        CasTeste{"ServeurMuet",
                 {"--mode", "muet"},
                 {"127.0.0.1", "--port", "{port}", "--delai", "300"},
                 5,
                 "",
                 MessageUtf8(platform::kErrorTimeout)},
        CasTeste{"ServeurQuiFermeAussitot",
                 {"--mode", "ferme"},
                 {"127.0.0.1", "--port", "{port}", "--delai", "2000"},
                 5,
                 "",
                 kErreur},
        CasTeste{"EchecLaissePasse",
                 {"--mode", "entete-invalide-suivi"},
                 {"127.0.0.1", "--port", "{port}", "--delai", "300"},
                 6,
                 "",
                 "Read timed out.\n"}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(CommandeTeste, RefuseLesArgumentsInvalides) {
  const std::vector<std::vector<std::string>> cas = {
      {"--port", "0", "srv"},     {"--port", "65536", "srv"},
      {"--port", "5010x", "srv"}, {"--delai", "0", "srv"},
      {"--delai", "abc", "srv"},  {"--minimum", "-1", "srv"},
      {"--minimum", " 3", "srv"}, {"--port"},
      {"--inconnue", "srv"},      {"srv", "autre"},
  };
  for (const auto& args : cas) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandeTeste(args, out, err), 2) << args[0];
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("Usage : alertes teste"), std::string::npos);
  }
}

TEST(CommandeTeste, AideSurLaSortieStandard) {
  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste({"--help"}, out, err), 0);
  EXPECT_EQ(out.str(), UsageTeste());
  EXPECT_EQ(err.str(), "");
}

// Without a name on the command line, the test goes to the server that the window would use:
// here the per-user value of a registry of the test's own.
TEST(CommandeTeste, SansNomPrendLeServeurDesReglages) {
  RegistreTemporaire registre;
  ASSERT_TRUE(EcritChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, true, kValeurNomServeur,
                                  "127.0.0.1", false));

  TServeurSimule serveur({"--ordinateurs", "3"});
  ASSERT_NE(serveur.Port(), 0);
  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste({"--port", std::to_string(serveur.Port())}, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "Une alerte de test (non visible) a été envoyée à 3 ordinateur(s)\n");
}

} // namespace
