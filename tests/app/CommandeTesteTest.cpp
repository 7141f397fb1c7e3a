#include "app/CommandeTeste.h"

#include "../messaging/ServeurSimule.h"
#include "../platform/RegistreTemporaire.h"
#include "../platform/RepertoireTemporaire.h"
#include "app/CommandeHistorique.h"
#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "settings/Registre.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>

namespace {

const std::string kSucces12 = "Une alerte de test (non visible) a été envoyée à 12 ordinateur(s)\n";
const std::string kErreur = "Erreur en contactant le serveur.\n";

std::string MessageUtf8(std::int32_t code) {
  return kErreur + platform::AnsiToUtf8(platform::SystemMessage(code)) + "\n";
}

// The simulated server of a case, started when the case gives it options; without one, the
// command is pointed at a closed port.
class TServeurDuCas {
public:
  explicit TServeurDuCas(const std::vector<std::string>& options) {
    if (!options.empty()) {
      FServeur.emplace(options);
    }
  }
  bool Pret() const { return !FServeur || FServeur->Port() != 0; }
  std::string Port() const { return std::to_string(FServeur ? FServeur->Port() : PortFerme()); }

private:
  std::optional<TServeurSimule> FServeur;
};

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
  const TServeurDuCas serveur(cas.serveur);
  ASSERT_TRUE(serveur.Pret());
  const std::string port = serveur.Port();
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

// Wrong, missing and repeated options: status 2 and one line that says what was wrong; with
// --supervision the same on standard output as an UNKNOWN plugin line, status 3.
TEST(CommandeTeste, RefuseLesArgumentsInvalides) {
  struct TCas {
    std::vector<std::string> Args;
    std::string Erreur;
  };
  const TCas cas[] = {
      {{"--port", "0", "srv"}, "valeur invalide pour --port : \xC2\xAB 0 \xC2\xBB"},
      {{"--port", "65536", "srv"}, "valeur invalide pour --port : \xC2\xAB 65536 \xC2\xBB"},
      {{"--port", "5010x", "srv"}, "valeur invalide pour --port : \xC2\xAB 5010x \xC2\xBB"},
      {{"--delai", "0", "srv"}, "valeur invalide pour --delai : \xC2\xAB 0 \xC2\xBB"},
      {{"--delai=abc", "srv"}, "valeur invalide pour --delai : \xC2\xAB abc \xC2\xBB"},
      {{"--minimum", "-1", "srv"}, "valeur invalide pour --minimum : \xC2\xAB -1 \xC2\xBB"},
      {{"--minimum", " 3", "srv"}, "valeur invalide pour --minimum : \xC2\xAB  3 \xC2\xBB"},
      {{"--port"}, "valeur manquante pour --port"},
      {{"srv", "--prometheus"}, "valeur manquante pour --prometheus"},
      {{"--prometheus="}, "valeur invalide pour --prometheus : \xC2\xAB  \xC2\xBB"},
      {{"--port", "1", "--port", "2"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --port"},
      {{"--inconnue", "srv"}, "option inconnue : --inconnue"},
      {{"--help=oui"}, "l'option --help ne prend pas de valeur"},
      {{"srv", "autre"}, "argument en trop : \xC2\xAB autre \xC2\xBB"},
      {{"-w", "10", "srv"}, "-w s'emploie avec --supervision"},
      {{"-c", "10:", "srv"}, "-c s'emploie avec --supervision"},
      {{"--supervision", "--minimum", "3", "srv"},
       "--minimum ne s'emploie pas avec --supervision (voir -c)"},
      {{"--supervision", "-w", "dix", "srv"}, "valeur invalide pour -w : \xC2\xAB dix \xC2\xBB"},
      {{"--supervision", "-c", "20:10", "srv"},
       "valeur invalide pour -c : \xC2\xAB 20:10 \xC2\xBB"},
      {{"--supervision", "-c"}, "valeur manquante pour -c"},
      {{"--supervision", "-w", "5", "-w", "6"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : -w"},
      {{"--supervision", "--supervision"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --supervision"},
      {{"--supervision", "srv", "a|b"}, "argument en trop : \xC2\xAB a/b \xC2\xBB"},
  };
  const std::string voir = " ; voir \xC2\xAB alertes --help \xC2\xBB\n";
  for (const TCas& c : cas) {
    std::ostringstream out, err;
    const int statut = CommandeTeste(c.Args, out, err);
    if (std::find(c.Args.begin(), c.Args.end(), "--supervision") != c.Args.end()) {
      EXPECT_EQ(statut, 3) << c.Erreur;
      EXPECT_EQ(out.str(), "ALERTES UNKNOWN - " + c.Erreur + voir);
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_EQ(statut, 2) << c.Erreur;
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(err.str(), "alertes teste : " + c.Erreur + voir);
    }
  }
}

TEST(CommandeTeste, AideEtVersionSurLaSortieStandard) {
  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste({"--help"}, out, err), 0);
  EXPECT_EQ(out.str(), UsageAlertes());
  out.str("");
  EXPECT_EQ(CommandeTeste({"--version"}, out, err), 0);
  EXPECT_TRUE(out.str().starts_with("alertes ")) << out.str();
  EXPECT_EQ(err.str(), "");
}

TEST(LitPlage, FormatDesSeuilsDeSupervision) {
  struct TCas {
    const char* Texte;
    bool Valide;
    std::vector<double> Alertes, Calmes;
  };
  const TCas cas[] = {
      {"10", true, {-1, 11}, {0, 10}},
      {"10:", true, {9.5, 0}, {10, 1e9}},
      {"~:10", true, {11}, {-1e9, 10}},
      {"10:20", true, {9, 21}, {10, 20}},
      {"@10:20", true, {10, 15, 20}, {9, 21}},
      {"-5:-1", true, {0}, {-3}},
      {"2.5", true, {2.6}, {2.5}},
      {"", false, {}, {}},
      {"20:10", false, {}, {}},
      {"a:10", false, {}, {}},
      {"10:b", false, {}, {}},
      {":", false, {}, {}},
      {"@", false, {}, {}},
  };
  for (const TCas& c : cas) {
    const std::optional<TPlage> plage = LitPlage(c.Texte);
    ASSERT_EQ(plage.has_value(), c.Valide) << c.Texte;
    for (double v : c.Alertes) {
      EXPECT_TRUE(plage->Alerte(v)) << c.Texte << " " << v;
    }
    for (double v : c.Calmes) {
      EXPECT_FALSE(plage->Alerte(v)) << c.Texte << " " << v;
    }
  }
}

const std::string kContact = "ALERTES CRITICAL - Erreur en contactant le serveur. ";

struct CasSupervision {
  const char* nom;
  std::vector<std::string> serveur; // options of the simulated server; none: no server
  std::vector<std::string> seuils;
  int statut;
  std::string ligne; // the one line on standard output
};

void PrintTo(const CasSupervision& cas, std::ostream* os) {
  *os << cas.nom;
}

class Supervision : public ::testing::TestWithParam<CasSupervision> {};

// The plugin against the simulated server: one line, the plugin's status, and the result in
// the exposition file of Prometheus.
TEST_P(Supervision, UneLigneEtLeStatutDuGreffon) {
  const CasSupervision& cas = GetParam();
  const TServeurDuCas serveur(cas.serveur);
  ASSERT_TRUE(serveur.Pret());
  const std::string port = serveur.Port();
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/alertes.prom";
  std::vector<std::string> args = {"--supervision", "--port",       port,   "--delai",
                                   "300",           "--prometheus", fichier};
  args.insert(args.end(), cas.seuils.begin(), cas.seuils.end());
  args.push_back(cas.nom == std::string("NomIntrouvable") ? NomIntrouvable() : "127.0.0.1");
  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste(args, out, err), cas.statut);
  if (cas.ligne == kContact) {
    EXPECT_TRUE(out.str().starts_with(cas.ligne)) << out.str();
    EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << out.str();
  } else {
    EXPECT_EQ(out.str(), cas.ligne + "\n");
  }
  EXPECT_EQ(err.str(), "");

  std::ifstream lu(fichier);
  std::map<std::string, std::string> metriques;
  for (std::string ligne; std::getline(lu, ligne);) {
    if (!ligne.starts_with("#")) {
      metriques[ligne.substr(0, ligne.find(' '))] = ligne.substr(ligne.find(' ') + 1);
    }
  }
  // The server replied, whatever the thresholds or the reply say.
  const bool reussi = cas.ligne.find("atteint(s)") != std::string::npos ||
                      cas.ligne.find("UNKNOWN - la r") != std::string::npos;
  EXPECT_EQ(metriques["alertes_test_succes"], reussi ? "1" : "0");
  const std::size_t egal = cas.ligne.find("ordinateurs=");
  EXPECT_EQ(metriques["alertes_test_ordinateurs"],
            egal == std::string::npos
                ? "NaN"
                : cas.ligne.substr(egal + 12, cas.ligne.find(';', egal) - egal - 12));
  EXPECT_EQ(metriques.count("alertes_test_duree_secondes"), 1u);
  EXPECT_EQ(metriques.count("alertes_test_horodatage_secondes"), 1u);
  EXPECT_EQ(metriques.size(), 4u);
  // Nothing but the file itself is left in its directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(repertoire.Chemin()),
                          std::filesystem::directory_iterator()),
            1);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Supervision,
    ::testing::Values(
        CasSupervision{
            "Ok", kNormal, {}, 0, "ALERTES OK - 12 ordinateur(s) atteint(s) | ordinateurs=12;;;0;"},
        CasSupervision{"OkAvecSeuils",
                       kNormal,
                       {"-w", "10:", "-c", "5:"},
                       0,
                       "ALERTES OK - 12 ordinateur(s) atteint(s) | ordinateurs=12;10:;5:;0;"},
        CasSupervision{"Avertissement",
                       kNormal,
                       {"-w", "20:", "-c", "5:"},
                       1,
                       "ALERTES WARNING - 12 ordinateur(s) atteint(s) | ordinateurs=12;20:;5:;0;"},
        CasSupervision{"Critique",
                       kNormal,
                       {"-w", "20:", "-c", "@10:15"},
                       2,
                       "ALERTES CRITICAL - 12 ordinateur(s) atteint(s) | "
                       "ordinateurs=12;20:;@10:15;0;"},
        CasSupervision{"AuDessusDuSeuil",
                       kNormal,
                       {"-w", "11"},
                       1,
                       "ALERTES WARNING - 12 ordinateur(s) atteint(s) | ordinateurs=12;11;;0;"},
        CasSupervision{"ReponseEntoureeDeBlancs",
                       {"--ordinateurs", " 7 "},
                       {"-c", "8:"},
                       2,
                       "ALERTES CRITICAL - 7 ordinateur(s) atteint(s) | ordinateurs=7;;8:;0;"},
        CasSupervision{"ReponseNonNumerique",
                       {"--ordinateurs", "12|x\r\ny"},
                       {},
                       3,
                       "ALERTES UNKNOWN - la r\xC3\xA9ponse du serveur n'est pas un nombre "
                       "d'ordinateurs : \xC2\xAB 12/x  y \xC2\xBB"},
        CasSupervision{"ReponseVide",
                       {"--ordinateurs", ""},
                       {},
                       3,
                       "ALERTES UNKNOWN - la r\xC3\xA9ponse du serveur n'est pas un nombre "
                       "d'ordinateurs : \xC2\xAB  \xC2\xBB"},
        CasSupervision{"ConnexionRefusee",
                       {},
                       {},
                       2,
                       kContact + platform::AnsiToUtf8(
                                      platform::SystemMessage(platform::kWsaEConnectionRefused))},
        // The resolver's own failure decides the system's text: only its start is known.
        CasSupervision{"NomIntrouvable", {}, {}, 2, kContact},
        CasSupervision{"ServeurMuet",
                       {"--mode", "muet"},
                       {},
                       2,
                       kContact +
                           platform::AnsiToUtf8(platform::SystemMessage(platform::kErrorTimeout))},
        CasSupervision{"EchecLaissePasse",
                       {"--mode", "entete-invalide-suivi"},
                       {},
                       2,
                       "ALERTES CRITICAL - Read timed out."}),
    [](const auto& info) { return std::string(info.param.nom); });

// The exposition file replaces the old one whole; one that cannot be written is a failure.
TEST(CommandeTeste, FichierPrometheus) {
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/alertes.prom";
  std::ofstream(fichier) << "ancien contenu, bien plus long que le nouveau ne le sera jamais "
                         << std::string(4000, 'x') << "\n";
  const std::string port = std::to_string(serveur.Port());
  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste({"--port", port, "--prometheus", fichier, "127.0.0.1"}, out, err), 0);
  EXPECT_EQ(out.str(), kSucces12);
  std::ifstream lu(fichier);
  std::stringstream texte;
  texte << lu.rdbuf();
  EXPECT_TRUE(texte.str().starts_with(
      "# HELP alertes_test_succes 1 quand le serveur d'alertes a r\xC3\xA9pondu au test, 0 "
      "sinon.\n# TYPE alertes_test_succes gauge\nalertes_test_succes 1\n"))
      << texte.str();
  EXPECT_NE(texte.str().find("\nalertes_test_ordinateurs 12\n"), std::string::npos);
  EXPECT_EQ(texte.str().find("ancien"), std::string::npos);

  const std::string absent = repertoire.Chemin() + "/absent/alertes.prom";
  out.str("");
  EXPECT_EQ(CommandeTeste({"--port", port, "--prometheus", absent, "127.0.0.1"}, out, err), 1);
  EXPECT_TRUE(err.str().starts_with("alertes teste : impossible d'\xC3\xA9"
                                    "crire " +
                                    absent + " : "))
      << err.str();
  out.str("");
  EXPECT_EQ(CommandeTeste({"--supervision", "--port", port, "--prometheus", absent, "127.0.0.1"},
                          out, err),
            3);
  EXPECT_TRUE(out.str().starts_with("ALERTES UNKNOWN - impossible d'\xC3\xA9"
                                    "crire "))
      << out.str();
  EXPECT_EQ(out.str().find('\n'), out.str().size() - 1);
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
