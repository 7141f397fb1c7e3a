/*
 * Tests the "rapport" command of CommandeHistorique, which turns the Alertes.log of a trace
 * directory into an HTML page. The page goes to the output, or to a file with --sortie, or to an
 * opener with --ouvrir. Each test gets a fresh fixture: SetUp pins SOURCE_DATE_EPOCH and writes
 * kTraces into a temporary "traces" folder. Lance then runs the command with the options given,
 * with that folder as the last argument. TearDown puts the variable back, and
 * FichiersDeSortieSousLUmask also runs CommandeTeste against a simulated server to check the mode
 * of its Prometheus file.
 */
#include "app/CommandeHistorique.h"
#include "app/CommandeTeste.h"
#include "platform/Environment.h"
#include "support/Portable.h"
#include "support/RegistreTemporaire.h"
#include "support/ServeurSimule.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Two sends share 05/03/2024 14:30:12, one of them from a station whose name holds HTML tags. A
// send on 06/03 follows, then its confirmation, which is the same line with a date of sight after
// a third ";". The tests expect data-v="2" for the whole file and "1" with --depuis 06/03/2024.
const char* const kTraces =
    "05/03/2024 14:30:12  PC-B [10.0.0.2] ; UTIL02\r\n"
    "05/03/2024 14:30:12  <i>PC-A</i> [10.0.0.1] ; UTIL01\r\n"
    "06/03/2024 09:00:00  PC-B [10.0.0.2] ; UTIL02\r\n"
    "06/03/2024 09:00:00  PC-B [10.0.0.2] ; UTIL02 ; 06/03/2024 09:05:00\r\n";

std::string Lit(const std::filesystem::path& chemin) {
  // Binary mode keeps the CR LF bytes, so the page read back from a file can be compared byte for
  // byte with the one from the output.
  std::ifstream fichier(chemin, std::ios::binary);
  std::stringstream texte;
  texte << fichier.rdbuf();
  return texte.str();
}

std::filesystem::path CheminUtf8(const std::string& texte) {
  // Going through std::u8string makes the path decode the bytes as UTF-8 rather than in the narrow
  // native encoding, which on Windows is a code page.
  return std::u8string(texte.begin(), texte.end());
}

class CommandeRapportTest : public testing::Test {
protected:
  // The date of the page is fixed: two runs in two different seconds give the same page.
  void SetUp() override {
    // DitOuEtQuandIlAEteFait expects this value to be printed as 18/12/2025 00:45:12 UTC.
    portable::DefinitVariable("SOURCE_DATE_EPOCH", "1766018712");
    FRepertoire = FRegistre.Racine() / "traces";
    std::filesystem::create_directories(FRepertoire);
    std::ofstream(FRepertoire / "Alertes.log", std::ios::binary) << kTraces;
  }

  int Lance(std::vector<std::string> args) {
    // Both streams are emptied so that each call's output and errors are checked on their own.
    FSortie.str("");
    FErreurs.str("");
    args.insert(args.begin(), "rapport");
    // The directory goes after the options, as the positional argument of the command.
    args.push_back(FRepertoire.string());
    return CommandeHistorique(args, FSortie, FErreurs);
  }

  // Puts back the value read when the fixture was built; FEpoque is initialized before SetUp
  // overwrites it.
  void TearDown() override { portable::DefinitVariable("SOURCE_DATE_EPOCH", FEpoque); }

  const std::optional<std::string> FEpoque = portable::Variable("SOURCE_DATE_EPOCH");
  RegistreTemporaire FRegistre;
  std::filesystem::path FRepertoire;
  std::ostringstream FSortie;
  std::ostringstream FErreurs;
};

TEST_F(CommandeRapportTest, PageSurLaSortieOuDansLeFichier) {
  ASSERT_EQ(Lance({}), 0) << FErreurs.str();
  const std::string page = FSortie.str();
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  // The tags in the station name must appear escaped, not as markup.
  EXPECT_NE(page.find("&lt;i&gt;PC-A&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(page.find("data-cle=\"alertes\" data-v=\"2\""), std::string::npos);

  // --sortie replaces a file that is there, with the page that the output would have had.
  const std::filesystem::path fichier = FRegistre.Racine() / "rapport.html";
  std::ofstream(fichier) << "ancien";
  ASSERT_EQ(Lance({"--sortie", fichier.string()}), 0) << FErreurs.str();
  // With --sortie nothing is written to the output, and the old content "ancien" is replaced
  // entirely.
  EXPECT_EQ(FSortie.str(), "");
  EXPECT_EQ(Lit(fichier), page);

  EXPECT_EQ(Lance({"--depuis", "06/03/2024", "--sortie", fichier.string()}), 0);
  EXPECT_NE(Lit(fichier).find("data-cle=\"alertes\" data-v=\"1\""), std::string::npos);

  const std::string absent = (FRegistre.Racine() / "absent" / "rapport.html").string();
  // The parent folder does not exist, so writing fails with status 1. Only the prefix is checked,
  // because the system's reason after " : " varies.
  EXPECT_EQ(Lance({"--sortie", absent}), 1);
  EXPECT_TRUE(FErreurs.str().starts_with("alertes : impossible d'\xC3\xA9"
                                         "crire le rapport dans " +
                                         absent + " : "))
      << FErreurs.str();
}

// The page says where and when it was made: the directory given relative to the current one
// is shown absolute, and one named outside ASCII once decoded; the date is the one that
// SOURCE_DATE_EPOCH imposes (set by the fixture), so that two runs give the same page.
TEST_F(CommandeRapportTest, DitOuEtQuandIlAEteFait) {
  // The current directory is saved so it can be restored. Both runs happen before it is restored
  // and before any ASSERT, so a failure cannot leave the process in the temporary folder.
  const std::filesystem::path courant = std::filesystem::current_path();
  const std::string nom = "traces-\xC3\xA9t\xC3\xA9"; // UTF-8, as the terminal gives it
  const std::filesystem::path dossier = FRegistre.Racine() / "ici";
  std::filesystem::create_directories(dossier / CheminUtf8(nom));
  std::filesystem::copy_file(FRepertoire / "Alertes.log",
                             dossier / CheminUtf8(nom) / "Alertes.log");
  std::filesystem::current_path(dossier);
  // The current directory as the system names it, links followed.
  const std::filesystem::path ici = std::filesystem::current_path();
  std::ostringstream page, erreurs;
  const int statut = CommandeHistorique({"rapport", nom}, page, erreurs);
  std::ostringstream encore;
  // A second run must give a byte-identical page, since the date comes from SOURCE_DATE_EPOCH and
  // not from the clock.
  CommandeHistorique({"rapport", nom}, encore, erreurs);
  std::filesystem::current_path(courant);
  ASSERT_EQ(statut, 0) << erreurs.str();

  char ordinateur[platform::kMaxComputerNameLength + 1] = "";
  // taille goes in as the buffer size and comes back as the length of the name, which builds the
  // expected string below.
  std::uint32_t taille = sizeof ordinateur;
  ASSERT_TRUE(platform::ComputerName(ordinateur, taille));
  ASSERT_GT(taille, 0u);
  // The absolute path is compared as UTF-8 bytes, the form the page is expected to hold.
  const std::u8string u8 = (ici / CheminUtf8(nom)).u8string();
  const std::string absolu(u8.begin(), u8.end());
  const std::string attendu = "Traces du r\xC3\xA9pertoire <span class=\"chemin\" "
                              "id=\"repertoire\">" +
                              absolu +
                              "</span>, rapport fait le <time id=\"genere\">18/12/2025 "
                              "00:45:12 UTC</time> sur l'ordinateur <span id=\"ordinateur\">" +
                              std::string(ordinateur, taille) + "</span>";
  EXPECT_NE(page.str().find(attendu), std::string::npos) << page.str().substr(0, 2500);
  EXPECT_EQ(page.str(), encore.str());
}

// The files that other programs read are created as any program creates a file: under the
// umask, which says who else may read them (they name users and addresses).
TEST_F(CommandeRapportTest, FichiersDeSortieSousLUmask) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no umask: a new file takes the rights of its folder";
#else
  // The simulated server answers for three computers, so CommandeTeste succeeds and writes its
  // --prometheus file.
  TServeurSimule serveur({"--ordinateurs", "3"});
  ASSERT_NE(serveur.Port(), 0);
  const std::filesystem::path page = FRegistre.Racine() / "rapport.html";
  const std::filesystem::path prometheus = FRegistre.Racine() / "alertes.prom";
  // For each mask the expected mode is 0666 & ~mask; for example 0027 gives 0640 and 0077 gives
  // 0600.
  for (const mode_t masque : {0022, 0077, 0027, 0002}) {
    const mode_t ancien = ::umask(masque);
    const int rapport = Lance({"--sortie", page.string()});
    std::ostringstream out, err;
    const int teste = CommandeTeste({"--port", std::to_string(serveur.Port()), "--prometheus",
                                     prometheus.string(), "127.0.0.1"},
                                    out, err);
    ::umask(ancien);
    ASSERT_EQ(rapport, 0) << FErreurs.str();
    ASSERT_EQ(teste, 0) << err.str();
    for (const std::filesystem::path& fichier : {page, prometheus}) {
      struct stat etat {};
      ASSERT_EQ(::stat(fichier.c_str(), &etat), 0);
      // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
      // st_mode.
      EXPECT_EQ(etat.st_mode & 07777, 0666 & ~masque)
          << fichier << " sous le masque " << std::oct << masque;
    }
  }
#endif
}

// --ouvrir hands the page to the desktop's opener: an opener of the test's own stands in for
// it on the PATH, and writes down the file it was given.
TEST_F(CommandeRapportTest, OuvrirPasseLaPageAuNavigateur) {
  if (portable::kWindows) {
    GTEST_SKIP() << "the shell's open verb would start the real browser of the machine";
  }
  const std::filesystem::path outils = FRegistre.Racine() / "outils";
  // Names that Windows-1252 cannot write: they reach the system and the opener as they are.
  const std::filesystem::path temporaire = FRegistre.Racine() / "tmp-\xC5\x81\xC3\xB3"
                                                                "d\xC5\xBA";
  const std::filesystem::path recu = FRegistre.Racine() / "recu";
  std::filesystem::create_directories(outils);
  std::filesystem::create_directories(temporaire);
  // Writes a shell script named xdg-open that stores its first argument in recu without a trailing
  // newline and exits with the given status. owner_all makes it executable.
  const auto ouvreur = [&](int statut) {
    std::ofstream(outils / "xdg-open")
        << "#!/bin/sh\nprintf '%s' \"$1\" > '" << recu.string() << "'\nexit " << statut << "\n";
    std::filesystem::permissions(outils / "xdg-open", std::filesystem::perms::owner_all);
  };
  const auto chemin = portable::Variable("PATH");
  const auto tmpdir = portable::Variable("TMPDIR");
  // PATH holds only the tools folder, so the fake opener is the only one found. TMPDIR points at
  // the non-ASCII folder, where the page without --sortie must land.
  portable::DefinitVariable("PATH", outils.string());
  portable::DefinitVariable("TMPDIR", temporaire.string());

  ouvreur(0);
  const std::filesystem::path fichier = FRegistre.Racine() / "page-\xC5\x81\xC3\xB3"
                                                             "d\xC5\xBA.html";
  const int avecSortie = Lance({"--ouvrir", "--sortie", fichier.string()});
  const std::string recuAvecSortie = Lit(recu);
  const std::string sortieAvecSortie = FSortie.str();

  // recu is removed so that what is read next can only come from the run without --sortie.
  std::filesystem::remove(recu);
  // Without --sortie the page goes to a temporary file, whose path is printed on the output and
  // passed to the opener.
  const int temporaireStatut = Lance({"--ouvrir"});
  const std::string recuTemporaire = Lit(recu);
  const std::string sortieTemporaire = FSortie.str();

  // Exit status 3 from the opener must turn into status 1 and the French message checked below.
  ouvreur(3); // no program for the file
  const int refuse = Lance({"--ouvrir", "--sortie", fichier.string()});
  const std::string erreurRefus = FErreurs.str();

  // With no opener on PATH at all, the run must also fail; only the start of its message is
  // checked.
  std::filesystem::remove(outils / "xdg-open");
  const int absent = Lance({"--ouvrir", "--sortie", fichier.string()});
  const std::string erreurAbsent = FErreurs.str();

  // The variables are restored before any check, so the expectations run in the normal
  // environment.
  portable::DefinitVariable("PATH", chemin);
  portable::DefinitVariable("TMPDIR", tmpdir);

  EXPECT_EQ(avecSortie, 0);
  EXPECT_EQ(recuAvecSortie, fichier.string());
  EXPECT_EQ(sortieAvecSortie, "");

  EXPECT_EQ(temporaireStatut, 0);
  const std::filesystem::path page(recuTemporaire);
  EXPECT_EQ(page.parent_path(), temporaire);
  EXPECT_EQ(page.extension(), ".html");
  EXPECT_TRUE(Lit(page).starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(sortieTemporaire, "Rapport \xC3\xA9"
                              "crit dans " +
                                  recuTemporaire + "\n");
  // The temporary page is readable and writable by its owner only, unlike the --sortie files,
  // which follow the umask.
  EXPECT_EQ(std::filesystem::status(page).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_EQ(refuse, 1);
  EXPECT_EQ(erreurRefus, "alertes : impossible d'ouvrir " + fichier.string() +
                             " : Aucune application n'est associ\xC3\xA9"
                             "e au fichier sp\xC3\xA9"
                             "cifi\xC3\xA9 pour cette op\xC3\xA9ration\n");
  EXPECT_EQ(absent, 1);
  EXPECT_TRUE(erreurAbsent.starts_with("alertes : impossible d'ouvrir ")) << erreurAbsent;
}

} // namespace
