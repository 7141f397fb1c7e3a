/*
 * Tests the command that sends an invisible test alert through a server and reports how many
 * computers it reached, both in its plain form and as a monitoring plugin (--supervision), along
 * with the threshold, duration and exposition-file helpers it relies on. Most cases start a
 * TServeurSimule, or use PortFerme when there is no server, and put its port wherever "{port}"
 * appears. They then run CommandeTeste with string streams as standard output and error and
 * compare the status and the text. A plugin line ends with a measured time that cannot be
 * predicted, so SansTemps cuts it off and keeps the limit it reports. Exposition files are written
 * in a RepertoireTemporaire, read back by LitExposition and, where promtool is installed, checked
 * by it.
 */
#include "app/CommandeTeste.h"

#include "app/CommandeHistorique.h"
#include "app/Supervision.h"
#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "settings/Registre.h"
#include "support/RegistreTemporaire.h"
#include "support/RepertoireTemporaire.h"
#include "support/ServeurSimule.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#ifndef _WIN32
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#endif

namespace {

// The exact standard output of a success. Every case whose server is started with kNormal expects
// it, so that server reports 12 computers.
const std::string kSucces12 = "Une alerte de test (non visible) a été envoyée à 12 ordinateur(s)\n";
// The first line the command writes when contact fails. Cases append the system's text, or
// nothing, after it.
const std::string kErreur = "Erreur en contactant le serveur.\n";
// The prefix of the plain command's error lines for one server, with "{port}" filled in by
// AvecPort.
const std::string kLieu = "alertes teste : 127.0.0.1:{port} : ";

// The expected error text for a system error code: kErreur, then the system message passed through
// AnsiToUtf8 so it compares with the command's output, then a newline.
std::string MessageUtf8(std::int32_t code) {
  return kErreur + platform::AnsiToUtf8(platform::SystemMessage(code)) + "\n";
}

// The simulated server of a case, started when the case gives it options; without one, the
// command is pointed at a closed port.
class TServeurDuCas {
public:
  // With no options, no server is started, and Port falls back to the closed port.
  explicit TServeurDuCas(const std::vector<std::string>& options) {
    if (!options.empty()) {
      FServeur.emplace(options);
    }
  }
  // Without a server there is nothing to wait for. With one, a port of 0 is taken as a failed
  // start, and callers assert on this before using Port.
  bool Pret() const { return !FServeur || FServeur->Port() != 0; }
  // Decimal text, ready to go into arguments and expected messages.
  std::string Port() const { return std::to_string(FServeur ? FServeur->Port() : PortFerme()); }

private:
  // Held in an optional so the server exists only for cases that ask for one and stops when the
  // case's object is destroyed.
  std::optional<TServeurSimule> FServeur;
};

// The text with every "{port}" replaced by the port.
std::string AvecPort(std::string texte, const std::string& port) {
  // The search resumes at the start of the inserted port, whose digits hold no "{port}". 6 is the
  // length of "{port}". For example, "a:{port} : " with port "5010" becomes "a:5010 : ".
  for (std::size_t i = texte.find("{port}"); i != std::string::npos; i = texte.find("{port}", i))
    texte.replace(i, 6, port);
  return texte;
}

// A server that holds the check for ever: keep-alives every 50 ms, never a reply (for 10 s, so
// that a check without a limit would fail rather than hang).
const std::vector<std::string> kVeillesSansFin = {"--mode", "muet",      "--veille",
                                                  "0.05",   "--veilles", "200"};

// One case of the plain command: the server to start, the arguments, and what the command must
// return and print.
struct CasTeste {
  const char* nom;
  std::vector<std::string> serveur; // options of the simulated server; none: no server
  std::vector<std::string> args;    // "{port}" stands for the server's port
  // Expected return value of CommandeTeste. In the cases below: 0 on success, 3 for a blank name,
  // 4 when the server cannot be reached, 5 for no reply in time or a closed connection, 6 for the
  // read failure, 7 for a reply below --minimum or not a number.
  int statut;
  std::string sortie;  // expected standard output, exactly
  std::string erreurs; // expected beginning of the standard error, "{port}" as in args
};

// gtest calls this to show a parameter in failure messages, so only the case's name appears.
void PrintTo(const CasTeste& cas, std::ostream* os) {
  *os << cas.nom;
}

class CommandeTesteTest : public ::testing::TestWithParam<CasTeste> {};

// Checks the status, the exact standard output and the start of the standard error of one
// plain-mode case.
TEST_P(CommandeTesteTest, StatutEtMessages) {
  const CasTeste& cas = GetParam();
  const TServeurDuCas serveur(cas.serveur);
  // Stops the case before the command runs against a server that failed to start.
  ASSERT_TRUE(serveur.Pret());
  const std::string port = serveur.Port();
  std::vector<std::string> args = cas.args;
  // Only whole arguments equal to "{port}" are replaced here; expected texts go through AvecPort
  // instead.
  for (std::string& a : args)
    if (a == "{port}")
      a = port;

  std::ostringstream out, err;
  // The standard error is printed on failure, since it usually says why the status differs.
  EXPECT_EQ(CommandeTeste(args, out, err), cas.statut) << err.str();
  EXPECT_EQ(out.str(), cas.sortie);
  const std::string erreurs = AvecPort(cas.erreurs, port);
  // Only a prefix is compared, because the rest can hold system text the case cannot know. If err
  // is shorter, substr returns all of it, and the comparison fails as it should.
  EXPECT_EQ(err.str().substr(0, erreurs.size()), erreurs) << err.str();
  // An empty prefix would match anything, so a case expecting no error insists that standard error
  // stays empty.
  if (cas.erreurs.empty()) {
    EXPECT_EQ(err.str(), "");
  }
}

// Server options under which the simulated server replies normally, reporting 12 computers in
// these cases.
const std::vector<std::string> kNormal = {"--mode", "normal"};

// The name generator uses nom as each test's name, so every nom must be unique and a valid
// identifier.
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
                 "alertes teste : 127.0.0.1:{port} : 12 ordinateur(s) atteint(s), moins que le "
                 "minimum de 13\n"},
        CasTeste{"ReponseNonNumerique",
                 {"--ordinateurs", "douze"},
                 {"--minimum", "1", "127.0.0.1", "--port", "{port}"},
                 7,
                 "Une alerte de test (non visible) a été envoyée à douze ordinateur(s)\n",
                 "alertes teste : 127.0.0.1:{port} : la réponse du serveur n'est pas un nombre"},
        CasTeste{"ReponseVideAvecMinimum",
                 {"--ordinateurs", ""},
                 {"--minimum", "0", "127.0.0.1", "--port", "{port}"},
                 7,
                 "Une alerte de test (non visible) a été envoyée à  ordinateur(s)\n",
                 "alertes teste : 127.0.0.1:{port} : la réponse du serveur n'est pas un nombre"},
        CasTeste{"NomBlanc",
                 {},
                 {" \t "},
                 3,
                 "",
                 "Il manque le nom du serveur Pelorin capable d'envoyer des alertes aux "
                 "ordinateurs qui exécutent \"Sentivos\"\n"},
        CasTeste{"NomIntrouvable",
                 {},
                 {NomIntrouvable(), "--port", "{port}"},
                 4,
                 "",
                 "alertes teste : " + NomIntrouvable() + ":{port} : " + kErreur},
        CasTeste{"ConnexionRefusee",
                 {},
                 {"127.0.0.1", "--port", "{port}"},
                 4,
                 "",
                 kLieu + MessageUtf8(platform::kWsaEConnectionRefused)},
        CasTeste{"ServeurMuet",
                 {"--mode", "muet"},
                 {"127.0.0.1", "--port", "{port}", "--delai", "300"},
                 5,
                 "",
                 kLieu + MessageUtf8(platform::kErrorTimeout)},
        CasTeste{"ServeurQuiFermeAussitot",
                 {"--mode", "ferme"},
                 {"127.0.0.1", "--port", "{port}", "--delai", "2000"},
                 5,
                 "",
                 kLieu + kErreur},
        CasTeste{"EchecLaissePasse",
                 {"--mode", "entete-invalide-suivi"},
                 {"127.0.0.1", "--port", "{port}", "--delai", "300"},
                 6,
                 "",
                 kLieu + "Read timed out.\n"},
        // The plain test has no limit unless it is asked for; then it is the request that
        // failed.
        CasTeste{"DelaiTotalDepasse",
                 kVeillesSansFin,
                 {"127.0.0.1", "--port", "{port}", "--delai", "300", "-t", "1"},
                 5,
                 "",
                 kLieu + "pas de réponse du serveur dans le délai de 1 s\n"}),
    [](const auto& info) { return std::string(info.param.nom); });

// Wrong, missing and repeated options: status 2 and one line that says what was wrong; with
// --supervision the same on standard output as an UNKNOWN plugin line, status 3.
TEST(CommandeTeste, RefuseLesArgumentsInvalides) {
  // The explanation the command appends to every threshold error, describing the accepted range
  // syntax.
  const std::string kPlages = " (plage [@]d\xC3\xA9"
                              "but:fin de nombres d\xC3\xA9"
                              "cimaux, par exemple 10, 80:, 5:20, @5:20, ~:20)";
  // An invalid command line and the message body it must produce. The test adds the channel's
  // prefix and the tail in voir.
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
      {{"--supervision", "-w", "dix", "srv"},
       "seuil invalide pour -w : \xC2\xAB dix \xC2\xBB" + kPlages},
      {{"--supervision", "-c", "20:10", "srv"},
       "seuil invalide pour -c : \xC2\xAB 20:10 \xC2\xBB" + kPlages},
      // A threshold that some readers of the performance data would not take as a number.
      {{"--supervision", "-w", "1e1:", "srv"},
       "seuil invalide pour -w : \xC2\xAB 1e1: \xC2\xBB" + kPlages},
      {{"--supervision", "--critical=0x10", "srv"},
       "seuil invalide pour --critical : \xC2\xAB 0x10 \xC2\xBB" + kPlages},
      {{"--supervision", "-w10:", "--warning", "20:"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --warning"},
      {{"--supervision", "-p", "1", "--port=2"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --port"},
      {{"--supervision", "-p0"}, "valeur invalide pour -p : \xC2\xAB 0 \xC2\xBB"},
      {{"--supervision", "srv", "-H", "autre"},
       "serveur donn\xC3\xA9 deux fois : \xC2\xAB srv \xC2\xBB et \xC2\xAB autre \xC2\xBB"},
      {{"--supervision", "-Hsrv", "autre"}, "argument en trop : \xC2\xAB autre \xC2\xBB"},
      {{"--supervision", "-vx"}, "option inconnue : -vx"},
      {{"--supervision", "--verbose=2"}, "l'option --verbose ne prend pas de valeur"},
      {{"-v", "srv"}, "-v s'emploie avec --supervision"},
      {{"--supervision", "-c"}, "valeur manquante pour -c"},
      {{"--supervision", "-w", "5", "-w", "6"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : -w"},
      {{"--supervision", "--supervision"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --supervision"},
      {{"--supervision", "srv", "a|b"}, "argument en trop : \xC2\xAB a/b \xC2\xBB"},
      {{"-t", "0", "srv"}, "valeur invalide pour -t : \xC2\xAB 0 \xC2\xBB"},
      {{"--timeout=1.5", "srv"}, "valeur invalide pour --timeout : \xC2\xAB 1.5 \xC2\xBB"},
      {{"--supervision", "-t", "2147484"}, "valeur invalide pour -t : \xC2\xAB 2147484 \xC2\xBB"},
      {{"--supervision", "-t", "5", "--timeout", "6"},
       "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --timeout"},
  };
  // The common tail of every usage error: a pointer to the help.
  const std::string voir = " ; voir \xC2\xAB alertes --help \xC2\xBB\n";
  for (const TCas& c : cas) {
    std::ostringstream out, err;
    const int statut = CommandeTeste(c.Args, out, err);
    // Whether "--supervision" appears anywhere in the arguments decides the channel, even when
    // another argument is the fault.
    if (std::find(c.Args.begin(), c.Args.end(), "--supervision") != c.Args.end()) {
      EXPECT_EQ(statut, 3) << c.Erreur;
      // In plugin mode the error becomes an UNKNOWN line on standard output. The message is
      // escaped for that line: the argument "a|b" shows as "a/b", since a '|' would start the
      // performance data.
      EXPECT_EQ(out.str(), "ALERTES UNKNOWN - " + c.Erreur + voir);
      EXPECT_EQ(err.str(), "");
    } else {
      // Plain mode reports a usage error with status 2, only on standard error, prefixed by the
      // command's name.
      EXPECT_EQ(statut, 2) << c.Erreur;
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(err.str(), "alertes teste : " + c.Erreur + voir);
    }
  }
}

// Help and version go to standard output with status 0, including under --supervision, where an
// error would otherwise turn into an UNKNOWN line.
TEST(CommandeTeste, AideEtVersionSurLaSortieStandard) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--supervision", "-h"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandeTeste(args, out, err), 0);
    // The help text must be exactly UsageAlertes, the same as for the program's other uses.
    EXPECT_EQ(out.str(), UsageAlertes());
    EXPECT_EQ(err.str(), "");
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"--supervision", "-V"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandeTeste(args, out, err), 0);
    EXPECT_TRUE(out.str().starts_with("alertes ")) << out.str();
    // The first newline must be the last character, so the version is one line. An empty output
    // would pass this check, since size()-1 wraps to npos, but starts_with above rejects it.
    EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << out.str();
    EXPECT_EQ(err.str(), "");
  }
}

// Threshold syntax of the plugins. "10" alerts outside 0..10 (-1 and 11 alert, 0 and 10 do not),
// "10:" alerts below 10, "~:10" alerts above 10, and a leading "@" alerts inside the bounds, both
// included.
TEST(LitPlage, FormatDesSeuilsDeSupervision) {
  struct TCas {
    const char* Texte;
    // Whether LitPlage must accept the text. Refused texts list no values.
    bool Valide;
    // Values for which Alerte must return true, and values for which it must return false.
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
      {"0:", true, {-1}, {0, 1e9}},
      {"", false, {}, {}},
      {"20:10", false, {}, {}},
      {"a:10", false, {}, {}},
      {"10:b", false, {}, {}},
      {":", false, {}, {}},
      {"@", false, {}, {}},
      // Only plain decimals: what from_chars or strtod would also take is refused.
      {"1e1:", false, {}, {}},
      {"1E1", false, {}, {}},
      {"0x10", false, {}, {}},
      {"+5", false, {}, {}},
      {".5", false, {}, {}},
      {"5.", false, {}, {}},
      {"inf", false, {}, {}},
      {"nan:", false, {}, {}},
      {"10 ", false, {}, {}},
      {"-", false, {}, {}},
  };
  for (const TCas& c : cas) {
    const std::optional<TPlage> plage = LitPlage(c.Texte);
    // ASSERT, so a wrongly refused text never reaches plage->. Refused texts have empty value
    // lists, so the loops below do nothing for them.
    ASSERT_EQ(plage.has_value(), c.Valide) << c.Texte;
    for (double v : c.Alertes) {
      EXPECT_TRUE(plage->Alerte(v)) << c.Texte << " " << v;
    }
    for (double v : c.Calmes) {
      EXPECT_FALSE(plage->Alerte(v)) << c.Texte << " " << v;
    }
  }
}

// The performance data carry a threshold as its bounds read, in the plugins' shortest form.
TEST(TextePlage, SeuilRecritDepuisSesBornes) {
  // Input text and the text TextePlage must write. "0:10" shortens to "10", and "2.50" to "2.5".
  // 10^23 has no exact double, so the nearest double is written out in full.
  const std::pair<const char*, const char*> cas[] = {
      {"10", "10"},
      {"0:10", "10"},
      {"10:", "10:"},
      {"0:", "0:"},
      {"~:10", "~:10"},
      {"~:", "~:"},
      {"5:20", "5:20"},
      {"@5:20", "@5:20"},
      {"-5:-1", "-5:-1"},
      {"2.50", "2.5"},
      {"0010:", "10:"},
      {"@~:0", "@~:0"},
      {"100000000000000000000000:", "99999999999999991611392:"},
  };
  for (const auto& [texte, attendu] : cas) {
    const std::optional<TPlage> plage = LitPlage(texte);
    ASSERT_TRUE(plage) << texte;
    EXPECT_EQ(TextePlage(*plage), attendu) << texte;
    // Read back, the text is the same threshold.
    const std::optional<TPlage> relue = LitPlage(TextePlage(*plage));
    ASSERT_TRUE(relue) << texte;
    EXPECT_EQ(relue->Debut, plage->Debut) << texte;
    EXPECT_EQ(relue->Fin, plage->Fin) << texte;
    EXPECT_EQ(relue->Interieur, plage->Interieur) << texte;
  }
}

// A duration is a plain nonnegative integer followed by exactly one lowercase unit among s, m, h
// and j. 100000 days (8640000000 s) is the largest accepted; 100001j and 2400001h both go past it.
TEST(LitDuree, NombreEntierEtSonUnite) {
  const std::pair<const char*, std::optional<std::int64_t>> cas[] = {
      {"90s", 90},     {"15m", 900},     {"2h", 7200},
      {"3j", 259200},  {"0s", 0},        {"100000j", 8640000000},
      {"100001j", {}}, {"2400001h", {}}, {"90", {}},
      {"s", {}},       {"", {}},         {"1.5h", {}},
      {"-1m", {}},     {"+1m", {}},      {"2 h", {}},
      {"2H", {}},      {"3d", {}},       {"1hs", {}},
  };
  for (const auto& [texte, attendu] : cas) {
    // Starts at -1 so that a refused text must leave the output untouched; value_or(-1) expects
    // exactly that.
    std::int64_t secondes = -1;
    EXPECT_EQ(LitDuree(texte, secondes), attendu.has_value()) << texte;
    EXPECT_EQ(secondes, attendu.value_or(-1)) << texte;
  }
  // TexteDuree keeps the two largest nonzero units and skips zero ones in between. 7201 s is 2 h 0
  // min 1 s and gives "2 h 1 s"; 90061 s is 1 j 1 h 1 min 1 s and gives "1 j 1 h".
  const std::pair<std::int64_t, const char*> textes[] = {
      {0, "0 s"},         {45, "45 s"},        {90, "1 min 30 s"},
      {900, "15 min"},    {7260, "2 h 1 min"}, {7201, "2 h 1 s"},
      {90061, "1 j 1 h"}, {259200, "3 j"},     {172800 + 59, "2 j 59 s"},
  };
  for (const auto& [secondes, attendu] : textes) {
    EXPECT_EQ(TexteDuree(secondes), attendu) << secondes;
  }
}

// The start of a plugin line when contact fails. The check is CRITICAL, and the server with its
// port comes before the error; the system's text follows the trailing space.
const std::string kContact =
    "ALERTES CRITICAL - 127.0.0.1:{port} : Erreur en contactant le serveur. ";

// The plugin's line without its time, which no test can know, and the limit that the time's
// performance value gives as its maximum ("" when the line has no time).
std::pair<std::string, std::string> SansTemps(const std::string& ligne) {
  // Matches " temps=<seconds with six decimals>s;;;0;<limit>" at the end of the line. It is
  // preceded by " | " when time is the only performance value, or by a space after other values.
  // Group 2 is the limit.
  static const std::regex kTemps(R"(( \| | )temps=[0-9]+\.[0-9]{6}s;;;0;([0-9]+)$)");
  std::smatch trouve;
  if (!std::regex_search(ligne, trouve, kTemps)) {
    return {ligne, ""};
  }
  // With "... | ordinateurs=12;;;0; temps=0.001234s;;;0;10", the match starts at the space before
  // "temps", giving ("... | ordinateurs=12;;;0;", "10").
  return {ligne.substr(0, static_cast<std::size_t>(trouve.position(0))), trouve[2].str()};
}

// The forms that the monitoring plugins' conventions allow give the very line of the spaced
// form: values attached to their letter or after "=", long names, the server as -H.
TEST(CommandeTeste, FormesDesOptionsDeSupervision) {
  // Replies 12, so the thresholds below give WARNING: 12 is below 15 but not below 5.
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  const std::string port = std::to_string(serveur.Port());
  const std::string attendue =
      "ALERTES WARNING - 12 ordinateur(s) atteint(s) | ordinateurs=12;15:;5:;0;";
  // Every form gives the same thresholds and limit, so one expected line and one limit check them
  // all.
  const std::vector<std::vector<std::string>> formes = {
      {"--port", port, "-w", "15:", "-c", "5:", "-t", "7", "127.0.0.1"},
      {"-p" + port, "-w15:", "-c5:", "-t7", "-H127.0.0.1"},
      {"--port=" + port, "--warning=15:", "--critical=5:", "--timeout=7", "--hostname=127.0.0.1"},
      {"-H", "127.0.0.1", "--warning", "15:", "--critical", "5:", "--timeout", "7", "-p", port},
      // Equal thresholds written otherwise reach the performance data as the plugin reads them.
      {"-p", port, "-w", "15.0:", "-c", "0005:", "-t", "7", "127.0.0.1"},
  };
  // Taken by value so that inserting "--supervision" leaves the list unchanged.
  for (std::vector<std::string> args : formes) {
    args.insert(args.begin(), "--supervision");
    std::ostringstream out, err;
    // args[2] is the first option of the form and identifies it in failure messages.
    EXPECT_EQ(CommandeTeste(args, out, err), 1) << args[2];
    // The trailing newline is dropped first so the time's regex can anchor at the end.
    const auto [ligne, limite] = SansTemps(out.str().substr(0, out.str().size() - 1));
    EXPECT_EQ(ligne, attendue) << args[2];
    // The time's maximum follows -t in every form.
    EXPECT_EQ(limite, "7") << args[2];
    EXPECT_EQ(err.str(), "");
  }
}

// Each -v adds detail: the server on the line, then one more line with the settings, then one
// with the reply; more letters add nothing.
TEST(CommandeTeste, NiveauxDeDetailDeLaSupervision) {
  // One server serves every level of detail in turn.
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  const std::string port = std::to_string(serveur.Port());
  const std::string ligne1 = "ALERTES OK - 12 ordinateur(s) atteint(s)";
  const std::string ligne1v = "ALERTES OK - 127.0.0.1:" + port + " : 12 ordinateur(s) atteint(s)";
  // With no --delai or -t given, this line shows the defaults: 15000 ms per byte and 10 s for the
  // whole test.
  const std::string ligne2 = "serveur 127.0.0.1, port " + port +
                             ", attente de chaque octet 15000 ms, limite de tout le test 10 s";
  const std::string ligne3 = "r\xC3\xA9ponse du serveur : \xC2\xAB 12 \xC2\xBB";
  const std::pair<std::vector<std::string>, std::string> cas[] = {
      {{}, ligne1},
      {{"-v"}, ligne1v},
      {{"--verbose"}, ligne1v},
      {{"-vv"}, ligne1v + "\n" + ligne2},
      {{"-v", "--verbose"}, ligne1v + "\n" + ligne2},
      {{"-vvv"}, ligne1v + "\n" + ligne2 + "\n" + ligne3},
      {{"-v", "-vv"}, ligne1v + "\n" + ligne2 + "\n" + ligne3},
      {{"-vvvv"}, ligne1v + "\n" + ligne2 + "\n" + ligne3},
  };
  for (const auto& [options, attendu] : cas) {
    // The detail options go after the server name, so their position does not matter.
    std::vector<std::string> args = {"--supervision", "--port", port, "127.0.0.1"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out, err;
    EXPECT_EQ(CommandeTeste(args, out, err), 0);
    // The time sits at the end of the first line.
    std::string sortie = out.str();
    const std::size_t fin = sortie.find('\n');
    // Only the first line carries the time, so it alone goes through SansTemps.
    const std::string premiere = SansTemps(sortie.substr(0, fin)).first;
    // Performance data are dropped from the first line, and the following lines are kept from the
    // first newline on. For a single line, that leaves just "\n".
    EXPECT_EQ(premiere.substr(0, premiere.find(" | ")) + sortie.substr(fin), attendu + "\n")
        << sortie;
  }
}

// The series of an exposition file, "name{labels}" to value, and its other lines.
struct TExposition {
  // Each series line keyed by everything before its last space, with the value after it. A later
  // line with the same key replaces the earlier one.
  std::map<std::string, std::string> Series;
  // Lines starting with "#", such as HELP and TYPE, kept in order.
  std::vector<std::string> Commentaires;
};

TExposition LitExposition(const std::string& fichier) {
  std::ifstream lu(fichier);
  TExposition exposition;
  for (std::string ligne; std::getline(lu, ligne);) {
    if (ligne.starts_with("#")) {
      exposition.Commentaires.push_back(ligne);
    } else {
      // Splits at the last space, because label values may themselves hold spaces. A line without
      // a space gives npos, so both key and value become the whole line.
      exposition.Series[ligne.substr(0, ligne.rfind(' '))] = ligne.substr(ligne.rfind(' ') + 1);
    }
  }
  return exposition;
}

// What "promtool check metrics" says of the file: nothing and status 0 when it accepts it;
// nullopt where the program is not installed.
std::optional<std::pair<int, std::string>> VerifieAvecPromtool(const std::string& fichier) {
#ifdef _WIN32
  (void)fichier;
  return std::nullopt;
#else
  // Asks the shell whether promtool is on the PATH. Any nonzero status, including a missing shell,
  // skips the check.
  if (std::system("command -v promtool >/dev/null 2>&1") != 0) {
    return std::nullopt;
  }
  // Merges promtool's error output into what is read, so any complaint shows up in the returned
  // text.
  FILE* tube = popen(("promtool check metrics < '" + fichier + "' 2>&1").c_str(), "r");
  if (tube == nullptr) {
    return std::nullopt;
  }
  std::string sortie;
  char morceau[512];
  // Reads the pipe in blocks until fread returns 0, at end of output or on error.
  for (std::size_t n; (n = std::fread(morceau, 1, sizeof morceau, tube)) > 0;) {
    sortie.append(morceau, n);
  }
  const int statut = pclose(tube);
  // The exit code only when promtool ended normally; a signal gives -1, which the caller's check
  // for 0 rejects.
  return std::pair{WIFEXITED(statut) ? WEXITSTATUS(statut) : -1, sortie};
#endif
}

// One plugin case, checked both on its line and in the exposition file it writes.
struct CasSupervision {
  const char* nom;
  std::vector<std::string> serveur; // options of the simulated server; none: no server
  std::vector<std::string> options; // thresholds, limit
  int statut;
  // Also the source of the expected exposition values: "atteint(s)" or "n'est pas un nombre" means
  // the server replied, and "ordinateurs=" holds the count.
  std::string ligne;           // the one line, without its time; "{port}" for the server's port
  // Set where the system's text depends on the machine, as with a failed name resolution.
  bool debutSeulement = false; // only the line's start is known (the system's texts)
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
  // Each case writes into a fresh directory, so the final count of entries sees only this case's
  // files.
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/alertes.prom";
  // The short --delai keeps the cases with a silent server quick.
  std::vector<std::string> args = {"--supervision", "--port",       port,   "--delai",
                                   "300",           "--prometheus", fichier};
  args.insert(args.end(), cas.options.begin(), cas.options.end());
  // The NomIntrouvable case needs a name the resolver refuses; every other case contacts the local
  // address.
  const std::string nom = cas.nom == std::string("NomIntrouvable") ? NomIntrouvable() : "127.0.0.1";
  args.push_back(nom);
  std::ostringstream out, err;
  EXPECT_EQ(CommandeTeste(args, out, err), cas.statut);
  // ASSERT, so substr below never removes a character that is not a newline.
  ASSERT_TRUE(out.str().ends_with("\n")) << out.str();
  // The plugin prints exactly one line: its first newline is its last character.
  EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << out.str();
  const auto [ligne, limite] = SansTemps(out.str().substr(0, out.str().size() - 1));
  std::string attendue = AvecPort(cas.ligne, port);
  if (nom != "127.0.0.1") {
    attendue.replace(attendue.find("127.0.0.1"), 9, nom);
  }
  if (cas.debutSeulement) {
    EXPECT_TRUE(ligne.starts_with(attendue)) << ligne;
  } else {
    EXPECT_EQ(ligne, attendue);
  }
  // Every test that ran gives its time, up to the limit: 10 s unless -t says otherwise.
  const auto t = std::find_if(cas.options.begin(), cas.options.end(),
                              [](const std::string& o) { return o == "-t" || o == "--timeout"; });
  // The expected limit is the value after -t or --timeout among the case's options, otherwise
  // "10".
  EXPECT_EQ(limite, t == cas.options.end() ? "10" : *(t + 1)) << out.str();
  EXPECT_EQ(err.str(), "");

  const TExposition exposition = LitExposition(fichier);
  // The labels that tell one server's series from another's, in the order the command writes them.
  const std::string etiquettes = "{serveur=\"" + nom + "\",port=\"" + port + "\"}";
  // The server replied, whatever the thresholds or the reply say.
  const bool reussi = cas.ligne.find("atteint(s)") != std::string::npos ||
                      cas.ligne.find("n'est pas un nombre") != std::string::npos;
  EXPECT_EQ(exposition.Series.at("alertes_test_succes" + etiquettes), reussi ? "1" : "0");
  const std::size_t egal = cas.ligne.find("ordinateurs=");
  // The count is the text between "ordinateurs=" (12 characters) and the next ';'. With
  // "ordinateurs=7;;8:;0;" that is "7". Without a count, the file must hold NaN.
  EXPECT_EQ(exposition.Series.at("alertes_test_ordinateurs" + etiquettes),
            egal == std::string::npos
                ? "NaN"
                : cas.ligne.substr(egal + 12, cas.ligne.find(';', egal) - egal - 12));
  EXPECT_EQ(exposition.Series.count("alertes_test_duree_seconds" + etiquettes), 1u);
  EXPECT_EQ(exposition.Series.count("alertes_test_fin_timestamp_seconds" + etiquettes), 1u);
  // Exactly the four series, duration and end time included, whatever the case's outcome.
  EXPECT_EQ(exposition.Series.size(), 4u);
  // Nothing but the file itself is left in its directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(repertoire.Chemin()),
                          std::filesystem::directory_iterator()),
            1);
}

// As with the plain cases, each nom becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cas, Supervision,
    ::testing::Values(
        CasSupervision{
            "Ok", kNormal, {}, 0, "ALERTES OK - 12 ordinateur(s) atteint(s) | ordinateurs=12;;;0;"},
        CasSupervision{"OkAvecSeuils",
                       kNormal,
                       {"-w", "10:", "-c", "5:", "--timeout", "20"},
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
                       "ALERTES UNKNOWN - 127.0.0.1:{port} : la r\xC3\xA9ponse du serveur n'est "
                       "pas un nombre d'ordinateurs : \xC2\xAB 12/x  y \xC2\xBB"},
        CasSupervision{"ReponseVide",
                       {"--ordinateurs", ""},
                       {},
                       3,
                       "ALERTES UNKNOWN - 127.0.0.1:{port} : la r\xC3\xA9ponse du serveur n'est "
                       "pas un nombre d'ordinateurs : \xC2\xAB  \xC2\xBB"},
        CasSupervision{"ConnexionRefusee",
                       {},
                       {},
                       2,
                       kContact + platform::AnsiToUtf8(
                                      platform::SystemMessage(platform::kWsaEConnectionRefused))},
        // The resolver's own failure decides the system's text: only its start is known.
        CasSupervision{"NomIntrouvable", {}, {}, 2, kContact, true},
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
                       "ALERTES CRITICAL - 127.0.0.1:{port} : Read timed out."},
        // Keep-alives restart every wait for the reply: only the overall limit ends the check.
        CasSupervision{"DelaiTotalDepasse",
                       kVeillesSansFin,
                       {"-t", "1"},
                       2,
                       "ALERTES CRITICAL - 127.0.0.1:{port} : pas de r\xC3\xA9ponse du serveur "
                       "dans le d\xC3\xA9lai de 1 s"}),
    [](const auto& info) { return std::string(info.param.nom); });

// The exposition file replaces the old one whole.
TEST(CommandeTeste, FichierPrometheus) {
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/alertes.prom";
  // The old content is longer than what the command writes, so any part of it kept in the file
  // would show.
  std::ofstream(fichier) << "ancien contenu, bien plus long que le nouveau ne le sera jamais "
                         << std::string(4000, 'x') << "\n";
  const std::string port = std::to_string(serveur.Port());
  std::ostringstream out, err;
  // The plain command also writes the file when --prometheus is given, and its standard output is
  // unchanged.
  EXPECT_EQ(CommandeTeste({"--port", port, "--prometheus", fichier, "127.0.0.1"}, out, err), 0);
  EXPECT_EQ(out.str(), kSucces12);
  std::ifstream lu(fichier);
  std::stringstream texte;
  texte << lu.rdbuf();
  // The file opens with the success metric's HELP and TYPE lines, then its series labelled by
  // server and port.
  EXPECT_TRUE(texte.str().starts_with(
      "# HELP alertes_test_succes 1 quand le serveur d'alertes a r\xC3\xA9pondu au test, 0 "
      "sinon.\n# TYPE alertes_test_succes "
      "gauge\nalertes_test_succes{serveur=\"127.0.0.1\",port=\"" +
      port + "\"} 1\n"))
      << texte.str();
  EXPECT_NE(texte.str().find("\nalertes_test_ordinateurs{serveur=\"127.0.0.1\",port=\"" + port +
                             "\"} 12\n"),
            std::string::npos);
  // No trace of the old content, including after the new text.
  EXPECT_EQ(texte.str().find("ancien"), std::string::npos);
}

// A file that cannot be written is added to the server's state, never put in its place: a
// server that is down stays CRITICAL (status 4 without --supervision). A missing directory is
// named as such.
TEST(CommandeTeste, FichierPrometheusImpossibleAEcrire) {
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  RepertoireTemporaire repertoire;
  // A directory that is never created, so writing into it must fail.
  const std::string absent = repertoire.Chemin() + "/absent";
  const std::string ecriture = "impossible d'\xC3\xA9"
                               "crire " +
                               absent + "/alertes.prom : le r\xC3\xA9pertoire " + absent +
                               " n'existe pas";
  // One port with a server that replies, one closed port, to combine a failed write with each
  // outcome.
  const std::string ouvert = std::to_string(serveur.Port());
  const std::string ferme = std::to_string(PortFerme());
  struct TCas {
    std::vector<std::string> Args;
    int Statut;
    std::string Sortie;  // without the time, "{port}" for the port
    std::string Erreurs; // the beginning of the standard error
  };
  // Plain success becomes status 1 with the write error on standard error. A failed contact keeps
  // status 4, with the write error on a later line. Under --supervision an OK becomes UNKNOWN (3),
  // a CRITICAL stays 2, and the write error follows " ; " before the performance data.
  const TCas cas[] = {
      {{"--port", ouvert}, 1, kSucces12, "alertes teste : " + ecriture + "\n"},
      {{"--port", ferme}, 4, "", kLieu + kErreur},
      {{"--supervision", "--port", ouvert},
       3,
       "ALERTES UNKNOWN - 12 ordinateur(s) atteint(s) ; " + ecriture + " | ordinateurs=12;;;0;",
       ""},
      {{"--supervision", "-c", "20:", "--port", ouvert},
       2,
       "ALERTES CRITICAL - 12 ordinateur(s) atteint(s) ; " + ecriture + " | ordinateurs=12;;20:;0;",
       ""},
      {{"--supervision", "--port", ferme},
       2,
       kContact + platform::AnsiToUtf8(platform::SystemMessage(platform::kWsaEConnectionRefused)) +
           " ; " + ecriture,
       ""},
  };
  for (const TCas& c : cas) {
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--prometheus", absent + "/alertes.prom", "127.0.0.1"});
    // The port of this case is the argument that follows "--port".
    const std::string port = args[std::find(args.begin(), args.end(), "--port") - args.begin() + 1];
    std::ostringstream out, err;
    EXPECT_EQ(CommandeTeste(args, out, err), c.Statut) << c.Sortie;
    const std::string sortie = out.str();
    // Plugin lines are compared without their time; plain output is compared whole.
    EXPECT_EQ(c.Args[0] == "--supervision" ? SansTemps(sortie.substr(0, sortie.size() - 1)).first
                                           : sortie,
              AvecPort(c.Sortie, port));
    EXPECT_TRUE(err.str().starts_with(AvecPort(c.Erreurs, port))) << err.str();
    // For an unreachable server the contact error comes first, and the write error must still
    // appear on its own line after it.
    if (c.Statut == 4) {
      EXPECT_NE(err.str().find("\nalertes teste : " + ecriture + "\n"), std::string::npos)
          << err.str();
    }
  }
  // The command never creates the missing directory.
  EXPECT_FALSE(std::filesystem::exists(absent));

  // A file's name given on the command line cannot break the plugin's line either.
  std::ostringstream out, err;
  // A file name holding '|' and a newline, passed straight to the command.
  EXPECT_EQ(CommandeTeste({"--supervision", "--port", ouvert, "--prometheus",
                           absent + "|x\ny/alertes.prom", "127.0.0.1"},
                          out, err),
            3);
  const std::string ligne = out.str();
  // The only '|' left is the one before the performance data, so the name's own '|' was replaced.
  EXPECT_EQ(std::count(ligne.begin(), ligne.end(), '|'), 1) << ligne;
  EXPECT_EQ(ligne.find('\n'), ligne.size() - 1) << ligne;
  // In the name, '|' shows as '/' and the newline as a space. The same rule turns the reply
  // "12|x\r\ny" into "12/x  y".
  EXPECT_NE(ligne.find(absent + "/x y"), std::string::npos) << ligne;
}

// Two servers watched from one machine: their files sit in the collector's one directory, and
// their series must stay apart (same names, same help, told apart by their labels), each file
// accepted by promtool when it is installed. A server's name may hold any character.
TEST(CommandeTeste, DeuxServeursDansLeMemeCollecteur) {
  // Two servers with different counts, so a series written with the wrong labels or value would be
  // caught.
  TServeurSimule premier({"--ordinateurs", "12"});
  TServeurSimule second({"--ordinateurs", "7"});
  ASSERT_NE(premier.Port(), 0);
  ASSERT_NE(second.Port(), 0);
  RepertoireTemporaire repertoire;
  struct TCible {
    std::string Nom;
    std::uint16_t Port;
    std::string Fichier;
  };
  // The third target reuses the first port, so only its name, quote and backslash included, keeps
  // its series apart from the first.
  const TCible cibles[] = {
      {"127.0.0.1", premier.Port(), repertoire.Chemin() + "/premier.prom"},
      {"127.0.0.1", second.Port(), repertoire.Chemin() + "/second.prom"},
      // Not resolved, and written as a label's value with its quote and backslash escaped.
      {"a\"b\\" + NomIntrouvable(), premier.Port(), repertoire.Chemin() + "/troisieme.prom"},
  };
  // Series from all files together; a key already present fails the emplace and shows a clash
  // between files.
  std::map<std::string, std::string> series;
  // The comment lines of the previous file, empty before the first one.
  std::optional<std::vector<std::string>> commentaires;
  for (const TCible& cible : cibles) {
    std::ostringstream out, err;
    CommandeTeste({"--supervision", "--port", std::to_string(cible.Port), "--prometheus",
                   cible.Fichier, cible.Nom},
                  out, err);
    const TExposition exposition = LitExposition(cible.Fichier);
    ASSERT_EQ(exposition.Series.size(), 4u) << cible.Fichier;
    for (const auto& [serie, valeur] : exposition.Series) {
      EXPECT_TRUE(series.emplace(serie, valeur).second) << "same series twice: " << serie;
    }
    // The collector merges files whose metrics have the same help and type.
    if (commentaires) {
      EXPECT_EQ(exposition.Commentaires, *commentaires);
    }
    // Each file is compared with the one before it, so all three must agree.
    commentaires = exposition.Commentaires;
    // Runs only where promtool could be started. It must exit with 0 and print nothing.
    if (const auto verification = VerifieAvecPromtool(cible.Fichier)) {
      EXPECT_EQ(verification->first, 0) << cible.Fichier << "\n" << verification->second;
      EXPECT_EQ(verification->second, "") << cible.Fichier;
    }
  }
  // In a label value, the quote is written as backslash-quote and the backslash as two
  // backslashes.
  const std::string echappe = "a\\\"b\\\\" + NomIntrouvable();
  EXPECT_EQ(series.at("alertes_test_ordinateurs{serveur=\"127.0.0.1\",port=\"" +
                      std::to_string(premier.Port()) + "\"}"),
            "12");
  EXPECT_EQ(series.at("alertes_test_ordinateurs{serveur=\"127.0.0.1\",port=\"" +
                      std::to_string(second.Port()) + "\"}"),
            "7");
  // The name cannot be resolved, so that target's success is 0.
  EXPECT_EQ(series.at("alertes_test_succes{serveur=\"" + echappe + "\",port=\"" +
                      std::to_string(premier.Port()) + "\"}"),
            "0");
}

// Without a name on the command line, the test goes to the server that the window would use:
// here the per-user value of a registry of the test's own.
TEST(CommandeTeste, SansNomPrendLeServeurDesReglages) {
  // A registry of the test's own, so the user's real settings are neither read nor changed.
  RegistreTemporaire registre;
  // The server name goes into the per-user Sentivos key under the server-name value, where the
  // command looks when no name is given.
  ASSERT_TRUE(EcritChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, true, kValeurNomServeur,
                                  "127.0.0.1", false));

  TServeurSimule serveur({"--ordinateurs", "3"});
  ASSERT_NE(serveur.Port(), 0);
  std::ostringstream out, err;
  // No server name in the arguments, only the port, so the name must come from the registry.
  EXPECT_EQ(CommandeTeste({"--port", std::to_string(serveur.Port())}, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "Une alerte de test (non visible) a été envoyée à 3 ordinateur(s)\n");
}

} // namespace
