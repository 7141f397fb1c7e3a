#include "app/Sortie.h"

#include "ProgrammeAlertes.h"
#include "app/RapportStations.h"
#include "platform/Ansi.h"
#include "support/RepertoireTemporaire.h"
#include "support/ServeurSimule.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// For a terminal, exactly the bytes that decode to control characters become "?".
TEST(TexteTerminal, LesCaracteresDeControleDeviennentDesPointsDInterrogation) {
  for (int octet = 0; octet < 256; ++octet) {
    const std::string texte(1, static_cast<char>(octet));
    const char32_t point = platform::AnsiCodePoint(static_cast<unsigned char>(octet));
    const bool controle = point < 0x20 || (point >= 0x7F && point < 0xA0);
    EXPECT_EQ(EstCaractereControle(static_cast<unsigned char>(octet)), controle) << octet;
    EXPECT_EQ(TexteTerminal(texte), controle ? "?" : platform::AnsiToUtf8(texte)) << octet;
  }
  EXPECT_EQ(TexteTerminal("\x1B[2J\xE9t\xE9\t\x9D"), "?[2J\xC3\xA9t\xC3\xA9??");
}

TEST(EcritLigneCsv, GuillemetsSelonLeSeparateurDuFormat) {
  struct TCas {
    TFormat Format;
    std::string Attendu;
  };
  const TCas cas[] = {
      {TFormat::Csv, "a;b,\"c,d\",\"e\"\"f\",\"g\r\nh\",\xC3\xA9\r\n"},
      {TFormat::Excel, "\"a;b\";c,d;\"e\"\"f\";\"g\r\nh\";\xC3\xA9\r\n"},
  };
  for (const TCas& c : cas) {
    std::ostringstream out;
    EcritLigneCsv(out, c.Format, {"a;b", "c,d", "e\"f", "g\r\nh", "\xE9"});
    EXPECT_EQ(out.str(), c.Attendu);
  }
}

// A name from a workstation that a spreadsheet would run as a formula stays text in the Excel
// output; plain CSV, read by programs, keeps every byte.
TEST(EcritLigneCsv, ExcelNeLaissePasPasserDeFormule) {
  const std::initializer_list<std::string_view> champs = {
      "=HYPERLINK(\"http://x\";\"clic\")", "+1", "-2", "@SUM(A1)", "\tx", "\ry", "a=b", "", "'"};
  struct TCas {
    TFormat Format;
    std::string Attendu;
  };
  const TCas cas[] = {
      {TFormat::Csv,
       "\"=HYPERLINK(\"\"http://x\"\";\"\"clic\"\")\",+1,-2,@SUM(A1),\tx,\"\ry\",a=b,,'\r\n"},
      {TFormat::Excel, "\"'=HYPERLINK(\"\"http://x\"\";\"\"clic\"\")\";'+1;'-2;'@SUM(A1);'\tx;"
                       "\"'\ry\";a=b;;'\r\n"},
  };
  for (const TCas& c : cas) {
    std::ostringstream out;
    EcritLigneCsv(out, c.Format, champs);
    EXPECT_EQ(out.str(), c.Attendu);
  }
}

TEST(DateIso, DateDesTracesEnHeureLocaleIso8601) {
  const std::pair<const char*, std::optional<std::string>> cas[] = {
      {"27/03/2024 17:31:42", "2024-03-27T17:31:42"},
      {"5/3/24 14:30:12", "2024-03-05T14:30:12"},
      {"29/02/2000", "2000-02-29T00:00:00"},
      {"01/01/1900 00:00:00", "1900-01-01T00:00:00"},
      {"31/12/3000 23:59:59", "3000-12-31T23:59:59"},
      {"31/04/2024 10:00:00", std::nullopt},
      {"", std::nullopt},
      {"hier", std::nullopt},
  };
  for (const auto& [texte, iso] : cas) {
    EXPECT_EQ(DateIso(texte), iso) << texte;
  }
}

TEST(Percentile, RangLePlusProche) {
  const std::vector<std::int64_t> dix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(Percentile(dix, 50), 5);
  EXPECT_EQ(Percentile(dix, 90), 9);
  EXPECT_EQ(Percentile({1, 2, 3}, 50), 2);
  EXPECT_EQ(Percentile({1, 2, 3}, 90), 3);
  EXPECT_EQ(Percentile({7}, 90), 7);
  EXPECT_EQ(Percentile({}, 50), std::nullopt);
}

// Every command that writes fails with status 1 and says so when its output cannot be written:
// a pipe whose reader has gone must not kill the program, a full disk is not a success.
TEST(SortieImpossible, Statut1EtUnMessage) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC-A [10.0.0.1] ; UTIL01\r\n");
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  const std::vector<std::vector<std::string>> commandes = {
      {"liste", repertoire.Chemin()},
      {"details", "--json", repertoire.Chemin()},
      {"--help"},
      {"teste", "--port", std::to_string(serveur.Port()), "127.0.0.1"},
  };
  for (const TSortieEnfant sortie : {TSortieEnfant::TubeFerme, TSortieEnfant::Pleine}) {
    if (sortie == TSortieEnfant::Pleine && !kPeripheriquePlein) {
      continue; // no device that is always full on this system
    }
    for (const auto& args : commandes) {
      const TResultatProgramme r = LanceAlertes(args, sortie);
      const std::string cas = args[0] + (sortie == TSortieEnfant::Pleine ? " /dev/full" : " tube");
      EXPECT_TRUE(r.Termine) << cas << " : signal " << r.Statut;
      EXPECT_EQ(r.Statut, 1) << cas;
      EXPECT_EQ(r.Erreurs, "alertes : erreur d'écriture de la sortie\n") << cas;
    }
  }
}

// The program itself: --version, and a bad argument in one line with status 2, or for the
// monitoring plugin one UNKNOWN line on standard output with status 3.
TEST(ProgrammeAlertes, VersionEtErreursDArguments) {
  struct TCas {
    std::vector<std::string> Args;
    int Statut;
    std::string DebutSortie;
    std::string Erreurs;
  };
  const std::string voir = " ; voir \xC2\xAB alertes --help \xC2\xBB\n";
  const TCas cas[] = {
      {{"--version"}, 0, "alertes ", ""},
      {{"liste", "--xml"}, 2, "", "alertes : option inconnue : --xml" + voir},
      {{"stations", "--depuis"}, 2, "", "alertes : valeur manquante pour --depuis" + voir},
      {{"teste", "--port", "0"},
       2,
       "",
       "alertes teste : valeur invalide pour --port : \xC2\xAB 0 \xC2\xBB" + voir},
      {{"teste", "--supervision", "-c"},
       3,
       "ALERTES UNKNOWN - valeur manquante pour -c" + voir,
       ""},
  };
  for (const TCas& c : cas) {
    const TResultatProgramme r = LanceAlertes(c.Args);
    EXPECT_TRUE(r.Termine);
    EXPECT_EQ(r.Statut, c.Statut) << c.Args.back();
    EXPECT_TRUE(r.Sortie.starts_with(c.DebutSortie)) << r.Sortie;
    EXPECT_EQ(r.Sortie.find('\n'), r.Sortie.empty() ? std::string::npos : r.Sortie.size() - 1);
    EXPECT_EQ(r.Erreurs, c.Erreurs);
  }
}

} // namespace
