/*
 * Tests the alert trace loader from raw text to sorted list: the line splitter, the reading of the
 * Alertes*.log files of a directory into a TListeAlertes, the files it passes over, and the order
 * given by CompareAlertes, TrieEntrees and TrieAlertes. Inputs are written byte for byte into
 * RepertoireTemporaire directories, or produced by GenereTraces when volume matters. Results are
 * compared through flat strings built by Resume and Entrees, or against a std::stable_sort by
 * CompareAlertes. Several tests check that entries held through Stock() outlive a reload, and that
 * a list loaded again reuses its memory without changing its content.
 */
#include "trace/TracesAlertes.h"

#include "GenerateurTraces.h"
#include "platform/Ansi.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "support/RepertoireTemporaire.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Ligne(const std::string& date, const std::string& station,
                  const std::string& vue = "") {
  return date + "  " + station + " [10.0.0.1] ; DOM\\u" + (vue.empty() ? "" : " ; " + vue);
}

// "station/vue" for each entry, in list order.
std::vector<std::string> Resume(const TListeAlertes& liste) {
  std::vector<std::string> resume;
  for (const TUneAlerte* alerte : liste) {
    // A sent line has an empty DateVue, so it reads "PC1/", while a seen one reads "PC1/05/03/2024
    // 15:00:00".
    resume.push_back(std::string(alerte->Station) + "/" + std::string(alerte->DateVue));
  }
  return resume;
}

// The exact text expected when a directory cannot be listed: the fixed prefix, the directory as
// passed, a newline, then the system's message for the same code.
std::string MessageRepertoire(const std::string& repertoire, std::int32_t code) {
  return platform::Ansi("Erreur en lisant le répertoire ") + repertoire + "\n" +
         platform::SystemMessage(code);
}

// One splitter case: the input text, the lines expected in order, the length expected when
// trailing NULs end the text early, and whether a NUL run lies before further bytes.
struct CasDecoupe {
  const char* nom;
  std::string texte;
  std::vector<std::string> lignes;
  std::optional<std::size_t> longueur = {}; // of the text, when NUL bytes end it
  bool trou = false;                        // a run of NUL bytes before other bytes
};

TEST(DecoupeLignes, CoupeAuxFinsDeLigneDeToutesSortes) {
  using namespace std::string_literals;
  // The cases show that CR LF is one break while a lone CR or LF each count, and that a NUL run
  // ends the current line and is skipped. In "a\r\0\nb" the NUL sits between CR and LF, so they
  // count as two breaks and give an empty line.
  const CasDecoupe cas[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"last line without break", "a\r\nb", {"a", "b"}},
      {"CR CR LF gives an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"empty text", "", {}},
      {"a NUL run is skipped, the lines after it are read",
       "a\r\nb\0\0c\r\nd"s,
       {"a", "b", "c", "d"},
       10,
       true},
      {"NUL first", "\0a\r\n"s, {"a"}, 4, true},
      {"NUL right after a break", "a\r\n\0b"s, {"a", "b"}, 5, true},
      {"NUL right after a CR", "a\r\0\nb"s, {"a", "", "b"}, 5, true},
      {"NUL far into a long line",
       std::string(40, 'x') + "\0\r\nb"s,
       {std::string(40, 'x'), "", "b"},
       44,
       true},
      {"a tail of NULs ends the text", "a\r\nb\0\0\0"s, {"a", "b"}, 4, false},
      {"a tail of NULs after a break", "a\r\n\0"s, {"a"}, 3, false},
      {"NULs only", "\0\0"s, {}, 0, false},
      {"a run, then a tail", "a\0\0b\0"s, {"a", "b"}, 4, true},
      {"break at the very end adds no line", "a\r\n", {"a"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::vector<std::string> lignes;
    bool trou = false;
    // The splitter reports each line through the callback, returns the useful length and sets the
    // gap flag. For "a\r\nb\0\0\0" it gives "a" and "b", returns 4, and leaves the flag false,
    // since the NULs end the text.
    const std::size_t longueur = DecoupeLignes(
        c.texte, [&](std::string_view ligne) { lignes.emplace_back(ligne); }, &trou);
    EXPECT_EQ(lignes, c.lignes);
    // The text's length stops at the NUL bytes that end it.
    EXPECT_EQ(longueur, c.longueur.value_or(c.texte.size()));
    EXPECT_EQ(trou, c.trou);
  }
}

// Each test starts with one entry already in FListe and a non-empty FMessage, so that a call which
// fails or loads anew must clear both to pass.
class LitTracesAlertesTest : public ::testing::Test {
protected:
  // Fills the list with one entry, so that each test sees that it is emptied.
  void SetUp() override {
    // This directory is removed when SetUp returns; after that only the list holds the entry read
    // from it.
    RepertoireTemporaire ancien;
    ancien.Ecrit("Alertes.log", Ligne("01/01/2024 08:00:00", "ANCIEN"));
    std::string message;
    ASSERT_EQ(LitTracesAlertes(ancien.Chemin(), FListe, message), 0);
    ASSERT_EQ(FListe.size(), 1u);
  }

  RepertoireTemporaire FRepertoire;
  TListeAlertes FListe;
  std::string FMessage = "non vide";
};

TEST_F(LitTracesAlertesTest, RefuseUnRepertoireVide) {
  // An empty directory name is refused with code 12 and a fixed message, and the list is still
  // emptied.
  EXPECT_EQ(LitTracesAlertes("", FListe, FMessage), 12);
  EXPECT_EQ(FMessage,
            platform::Ansi("Il manque le nom du répertoire contenant les fichiers Alertes.log"));
  EXPECT_TRUE(FListe.empty());
}

TEST_F(LitTracesAlertesTest, SignaleUnRepertoireSansTraceOuInexistant) {
  // Neither name matches Alertes*.log: one has another stem, the other another extension. The
  // directory therefore has no trace file and the load reports code 2.
  FRepertoire.Ecrit("autre.log", Ligne("05/03/2024 14:30:12", "PC1"));
  FRepertoire.Ecrit("Alertes.txt", Ligne("05/03/2024 14:30:12", "PC1"));
  EXPECT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 2);
  EXPECT_EQ(FMessage, MessageRepertoire(FRepertoire.Chemin(), 2));
  EXPECT_FALSE(platform::SystemMessage(2).empty());
  EXPECT_TRUE(FListe.empty());

  const std::string absent = FRepertoire.Chemin() + "/absent";
  // A missing directory gives code 3 instead, with the message built the same way.
  EXPECT_EQ(LitTracesAlertes(absent, FListe, FMessage), 3);
  EXPECT_EQ(FMessage, MessageRepertoire(absent, 3));
  EXPECT_TRUE(FListe.empty());
}

TEST_F(LitTracesAlertesTest, LitLesFichiersDansLOrdreDeLeursNomsEtLesLignesDansLeurOrdre) {
  // Three line-end styles and an empty file. C2 stays after C1 despite its earlier date, because
  // loading keeps file order and does no sorting. ALERTES-2024-01.LOG is read and comes first,
  // ahead of the lower-case names.
  FRepertoire.Ecrit("Alertes.log", Ligne("05/03/2024 09:00:00", "C1") + "\r\n" +
                                       Ligne("05/03/2024 08:00:00", "C2"));
  FRepertoire.Ecrit("Alertes-2024-02.log", Ligne("05/02/2024 09:00:00", "B1") + "\n");
  FRepertoire.Ecrit("ALERTES-2024-01.LOG", Ligne("05/01/2024 09:00:00", "A1") + "\r");
  FRepertoire.Ecrit("Alertes-vide.log", "");
  EXPECT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  EXPECT_EQ(FMessage, "");
  EXPECT_EQ(Resume(FListe), (std::vector<std::string>{"A1/", "B1/", "C1/", "C2/"}));
}

TEST_F(LitTracesAlertesTest, GardeLesSeulesLignesQuiSAnalysent) {
  // The header line, the blank lines, the 31 April date, the PC4 line whose bracket is never
  // closed and the whole of the second file are dropped without error. Only PC1 and PC3 remain.
  FRepertoire.Ecrit("Alertes-1.log",
                    "# en-tete\r\n" + Ligne("05/03/2024 14:30:12", "PC1") +
                        "\r\n\r\n31/04/2024 14:30:12  PC2 [a] ; u\r\n" +
                        Ligne("05/03/2024 14:30:12", "PC3", "05/03/2024 15:00:00") +
                        "\r\n05/03/2024 14:30:12  PC4 [a\r\n");
  FRepertoire.Ecrit("Alertes-2.log", "rien d'utile\r\n\r\n;;;;\r\n");
  EXPECT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  EXPECT_EQ(Resume(FListe), (std::vector<std::string>{"PC1/", "PC3/05/03/2024 15:00:00"}));
}

// A seen date comes back as written, whether the load packs it (the usual form, a valid date
// from 1970 on) or keeps its text (any other form, an invalid date, one out of range).
TEST_F(LitTracesAlertesTest, RendLaDateVueTelleQuEcrite) {
  // The list mixes valid dates from 1970 to 2096 with dates out of range, impossible days and
  // seconds, short fields, other separators, trailing bytes and plain words. Each must come back
  // byte for byte.
  const char* const kVues[] = {
      "05/03/2024 15:00:00", "01/01/1970 00:00:00",  "29/02/2024 23:59:59", "31/12/2096 23:59:59",
      "31/12/1969 23:59:59", "01/01/2099 00:00:00",  "29/02/2023 10:00:00", "05/03/2024 24:00:00",
      "5/03/2024 15:00:00",  "05/03/2024  15:00:00", "05/03/2024 15:00",    "05-03-2024 15:00:00",
      "05/03/2024 15:00:60", "00/03/2024 15:00:00",  "05/13/2024 15:00:00", "hier",
      "05/03/2024 15:00:00x"};
  std::string texte;
  std::vector<std::string> attendu;
  for (const char* vue : kVues) {
    // All lines share one send date and station, so list order is file order and matches the order
    // of kVues.
    texte += Ligne("05/03/2024 14:30:12", "PC", vue) + "\r\n";
    attendu.push_back(std::string("PC/") + vue);
  }
  FRepertoire.Ecrit("Alertes.log", texte);
  EXPECT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  EXPECT_EQ(Resume(FListe), attendu);
}

// The files passed over, and those where a run of NUL bytes stands before other bytes (whose
// lines are read), are told to whoever asks, in file order; a subdirectory is no trace file, and
// a tail of NUL bytes alone is no gap.
TEST_F(LitTracesAlertesTest, PasseUnSousRepertoireEtUnFichierIllisible) {
  const std::string dir = FRepertoire.Chemin();
  const auto chemin = [&](const std::string& nom) { return dir + platform::kPathSeparator + nom; };
  // A directory whose name matches the pattern must be skipped and never reported as an ignored
  // file.
  std::filesystem::create_directory(dir + "/Alertes-ancien.log");
  std::optional<portable::FichierEnEcriture> enCours;
  std::optional<portable::FichierIllisible> verrouille;
  // Expected ignored files as path, code and gap flag, in the loader's file order. Entries are
  // pushed in name order: boucle, lien, nul, then tube or verrou.
  std::vector<std::tuple<std::string, std::int32_t, bool>> attendus;
  std::vector<std::string> lus;
  if (portable::kWindows) {
    // The file that the alert side is writing, sharing reading, is read; one that a program
    // holds without sharing it cannot be opened.
    enCours.emplace(dir + "/Alertes-en-cours.log", Ligne("05/03/2024 14:30:12", "PC2"));
    lus.emplace_back("PC2/");
    verrouille.emplace(dir + "/Alertes-verrou.log");
  } else {
    // A link to itself and a link to a missing target: each is reported with its own system error
    // and gives no entries.
    std::filesystem::create_symlink("Alertes-boucle.log", dir + "/Alertes-boucle.log");
    std::filesystem::create_symlink(dir + "/disparu", dir + "/Alertes-lien.log");
    // A named pipe would block a plain open until a writer came.
    ASSERT_TRUE(portable::CreeTube(dir + "/Alertes-tube.log"));
    attendus.emplace_back(chemin("Alertes-boucle.log"), platform::kErrorCantResolveFilename, false);
    attendus.emplace_back(chemin("Alertes-lien.log"), platform::kErrorFileNotFound, false);
  }
  // A single NUL between two complete lines: both lines are read, and the file is reported with
  // the success code and the gap flag set.
  FRepertoire.Ecrit("Alertes-nul.log", Ligne("05/03/2024 14:30:12", "PC3") + "\r\n" +
                                           std::string(1, '\0') +
                                           Ligne("05/03/2024 14:30:12", "PC4") + "\r\n");
  attendus.emplace_back(chemin("Alertes-nul.log"), platform::kErrorSuccess, true);
  if (portable::kWindows) {
    attendus.emplace_back(chemin("Alertes-verrou.log"), platform::kErrorSharingViolation, false);
  } else {
    attendus.emplace_back(chemin("Alertes-tube.log"), platform::kErrorAccessDenied, false);
  }
  // A 4096-byte tail of NULs after the last line ends the text and is not a gap, so this file is
  // not reported at all.
  FRepertoire.Ecrit("Alertes-zeros.log",
                    Ligne("05/03/2024 14:30:12", "PC5") + "\r\n" + std::string(4096, '\0'));
  FRepertoire.Ecrit("Alertes.log", Ligne("05/03/2024 14:30:12", "PC1"));
  // The vector starts with a stale entry. The expected result lacks it, so the loader must replace
  // the vector's content rather than append to it.
  std::vector<TFichierIgnore> ignores{{"ancien", 1, true}};
  EXPECT_EQ(LitTracesAlertes(dir, FListe, FMessage, {}, &ignores), 0);
  EXPECT_EQ(FMessage, "");
  // Windows alone adds PC2 ahead of these, from the shared in-progress file; the remaining entries
  // follow file-name order.
  lus.insert(lus.end(), {"PC3/", "PC4/", "PC5/", "PC1/"});
  EXPECT_EQ(Resume(FListe), lus);
  std::vector<std::tuple<std::string, std::int32_t, bool>> obtenus;
  for (const TFichierIgnore& f : ignores) {
    obtenus.emplace_back(f.Chemin, f.Code, f.Coupe);
  }
  EXPECT_EQ(obtenus, attendus);
}

// A name is opened by the bytes that the system gave for it: a name that is not UTF-8 is read,
// and a malformed sequence that a lax decoder would turn into NUL or "/" neither opens another
// file of the directory nor leads out of it.
TEST_F(LitTracesAlertesTest, OuvreChaqueFichierParLeNomQueLeSystemeDonne) {
  if (portable::kWindows) {
    GTEST_SKIP() << "the system names files in the ANSI code page: no other name to open by";
  }
  const std::string racine = FRepertoire.Chemin();
  const std::string traces = racine + "/traces";
  // A subdirectory named Alertes sits in traces, next to dehors.log one level above. A name
  // decoded too loosely would reach one of them, and neither SANSEXTENSION nor DEHORS may then
  // appear.
  std::filesystem::create_directories(traces + "/Alertes");
  FRepertoire.Ecrit("dehors.log", Ligne("01/03/2024 10:00:00", "DEHORS"));
  FRepertoire.Ecrit("traces/Alertes-\xE9t\xE9.log", Ligne("02/03/2024 10:00:00", "LATIN1"));
  FRepertoire.Ecrit("traces/Alertes", Ligne("03/03/2024 10:00:00", "SANSEXTENSION"));
  FRepertoire.Ecrit("traces/Alertes\xC0\x80.log", Ligne("04/03/2024 10:00:00", "NUL"));
  FRepertoire.Ecrit("traces/Alertes\xC0\xAF..\xC0\xAF..\xC0\xAF"
                    "dehors.log",
                    Ligne("05/03/2024 10:00:00", "BARRES"));
  // The load must succeed with an empty message. Each of the three odd names is opened by its own
  // bytes and yields its own entry.
  EXPECT_EQ(LitTracesAlertes(traces, FListe, FMessage), 0);
  EXPECT_EQ(FMessage, "");
  auto resume = Resume(FListe);
  // Sorting the summary lets the check ignore in what order the odd names are listed.
  std::sort(resume.begin(), resume.end());
  EXPECT_EQ(resume, (std::vector<std::string>{"BARRES/", "LATIN1/", "NUL/"}));
}

TEST_F(LitTracesAlertesTest, SurvitAuxFichiersBinairesEtAuxLignesDeSeparateurs) {
  std::string binaire;
  for (int i = 0; i < 1 << 16; ++i) {
    // The value ranges from 1 to 255, so the 64 KiB of bytes never hold a NUL and the whole file
    // is split as text.
    binaire += static_cast<char>((i * 7919 + 13) % 255 + 1); // every byte but NUL
  }
  FRepertoire.Ecrit("Alertes-binaire.log", binaire);
  // A megabyte each of semicolons, spaces, CRs and LFs. None of these lines parses, and the
  // million breaks must be taken without failure.
  FRepertoire.Ecrit("Alertes-separateurs.log",
                    std::string(1 << 20, ';') + "\r\n" + std::string(1 << 20, ' ') + "\r\n" +
                        std::string(1 << 20, '\r') + std::string(1 << 20, '\n'));
  // Bytes above 0x7F in station, address and users must be kept as they stand, not converted or
  // rejected.
  FRepertoire.Ecrit("Alertes-octets.log", "05/03/2024 14:30:12  \x81\xFF [\x90] ; \x9D\xE9");
  std::string immense = Ligne("05/03/2024 14:30:12", "GRAND");
  // A 100 MiB users field on one line, which must be kept whole.
  immense.append(100u << 20, 'x');
  FRepertoire.Ecrit("Alertes-immense.log", immense + "\r\n");
  EXPECT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  ASSERT_EQ(FListe.size(), 2u);
  EXPECT_EQ(FListe[0]->Utilisateurs.size(), 5 + (100u << 20));
  EXPECT_EQ(FListe[1]->Station, "\x81\xFF");
  EXPECT_EQ(FListe[1]->AdresseIP, "\x90");
  EXPECT_EQ(FListe[1]->Utilisateurs, "\x9D\xE9");
}

TEST_F(LitTracesAlertesTest, LesEntreesDUnStockTenuSurviventAuRechargement) {
  FRepertoire.Ecrit("Alertes.log", Ligne("05/03/2024 14:30:12", "PREMIER"));
  ASSERT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  // Holding the storage through Stock() keeps the first load's entries readable after the list has
  // been reloaded from other content.
  const auto stock = FListe.Stock();
  const TUneAlerte* gardee = FListe[0];

  FRepertoire.Ecrit("Alertes.log", Ligne("06/03/2024 14:30:12", "SECOND"));
  ASSERT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  EXPECT_EQ(FListe[0]->Station, "SECOND");
  EXPECT_EQ(gardee->Station, "PREMIER");
  EXPECT_EQ(gardee->DateTexte, "05/03/2024 14:30:12");

  // Once no one else holds it, a reload may reuse the memory; the list stays right.
  VideListeAlertes(&FListe);
  EXPECT_TRUE(FListe.empty());
  ASSERT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  ASSERT_EQ(LitTracesAlertes(FRepertoire.Chemin(), FListe, FMessage), 0);
  EXPECT_EQ(Resume(FListe), (std::vector<std::string>{"SECOND/"}));
}

// Every field of each entry, in list order.
std::vector<std::string> Entrees(const TListeAlertes& liste) {
  std::vector<std::string> entrees;
  for (const TUneAlerte* a : liste) {
    entrees.push_back(std::string(a->DateTexte) + "|" + std::to_string(a->DateEnvoi) + "|" +
                      std::string(a->Station) + "|" + std::string(a->AdresseIP) + "|" +
                      std::string(a->Utilisateurs) + "|" + std::string(a->DateVue));
  }
  return entrees;
}

// The entries of each trace file of the directory loaded alone (through a one-file directory
// that links to it), put end to end in the order in which the directory lists them.
std::vector<std::string> EntreesFichierParFichier(const std::string& repertoire) {
  std::vector<std::string> entrees;
  platform::FindData fichier;
  // Lists the directory with the platform search, so files come in the order the system gives. The
  // caller compares this against the loader's own order.
  platform::SearchHandle recherche = platform::FindFirst(repertoire + "/Alertes*.log", fichier);
  if (!recherche) {
    return entrees;
  }
  do {
    RepertoireTemporaire seul;
    // Windows copies the bytes into the one-file directory; elsewhere a link named by the raw
    // system name reaches even names that are not UTF-8.
    if (portable::kWindows) {
      // Copied only when the loader could read it.
      platform::FileBuffer octets;
      if (platform::ReadWholeFile(repertoire + "/" + fichier.FileName, octets) == 0) {
        seul.Ecrit("Alertes.log", octets.view());
      }
    } else {
      std::filesystem::create_symlink(repertoire + "/" + fichier.SystemName,
                                      seul.Chemin() + "/Alertes.log");
    }
    TListeAlertes liste;
    std::string message;
    // A file that fails alone, such as the pipe, the dangling link or the directory, gives a
    // failed load here and adds no entries. That matches the whole-directory load passing it over.
    if (LitTracesAlertes(seul.Chemin(), liste, message) == 0) {
      const auto une = Entrees(liste);
      entrees.insert(entrees.end(), une.begin(), une.end());
    }
  } while (platform::FindNext(recherche, fichier));
  platform::FindClose(recherche);
  return entrees;
}

// Files read in pieces far smaller than they are give the load of each file read whole, one after
// another, whatever file is unreadable among them.
TEST(LitTracesAlertes, UnChargementParMorceauxDonneLesEntreesDUnChargementFichierParFichier) {
  struct Cas {
    const char* nom;
    bool illisibles;
  };
  for (const Cas& c :
       {Cas{"generated files only", false}, Cas{"with unreadable files and a directory", true}}) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire repertoire;
    TParametresTraces p;
    p.Repertoire = repertoire.Chemin();
    p.Lignes = 3000;
    p.Fichiers = 7;
    p.Stations = 30;
    TBilanTraces bilan;
    std::string erreur;
    ASSERT_TRUE(GenereTraces(p, bilan, erreur)) << erreur;
    std::optional<portable::FichierIllisible> verrouille;
    if (c.illisibles) {
      if (portable::kWindows) {
        verrouille.emplace(repertoire.Chemin() + "/Alertes-2024-03-verrou.log");
      } else {
        // A pipe and a dangling link.
        ASSERT_TRUE(portable::CreeTube(repertoire.Chemin() + "/Alertes-2024-03-tube.log"));
        std::filesystem::create_symlink(repertoire.Chemin() + "/disparu",
                                        repertoire.Chemin() + "/Alertes-2024-05-lien.log");
      }
      std::filesystem::create_directory(repertoire.Chemin() + "/Alertes-2024-02-ancien.log");
    }
    const std::vector<std::string> attendu = EntreesFichierParFichier(repertoire.Chemin());
    // The per-file entries must count every generated line the generator did not mark as rejected.
    ASSERT_EQ(static_cast<std::int64_t>(attendu.size()), bilan.Lignes - bilan.Rejets);

    // Twice in the same list: the second load reuses the memory of the first.
    TListeAlertes liste;
    std::string message = "non vide";
    for (int chargement = 0; chargement < 2; ++chargement) {
      SCOPED_TRACE(chargement);
      // {4096} makes the loader read in 4096-byte pieces, so lines straddle piece edges across
      // files of thousands of lines.
      ASSERT_EQ(LitTracesAlertes(repertoire.Chemin(), liste, message, {4096}), 0);
      EXPECT_EQ(message, "");
      EXPECT_TRUE(Entrees(liste) == attendu);
    }
  }
}

TEST(LitTracesAlertes, ChargeEtTrieUnGrandRepertoireGenere) {
  // Enough lines for the storage's large blocks and the sort's large key buffer.
  RepertoireTemporaire repertoire;
  TParametresTraces p;
  p.Repertoire = repertoire.Chemin();
  // 140000 lines over 4 files and 120 stations. The counts of rejects and seen dates come from the
  // generator's report and are checked against the load.
  p.Lignes = 140000;
  p.Fichiers = 4;
  p.Stations = 120;
  TBilanTraces bilan;
  std::string erreur;
  ASSERT_TRUE(GenereTraces(p, bilan, erreur)) << erreur;
  EXPECT_EQ(bilan.Lignes, 140000);
  EXPECT_EQ(bilan.Rejets, 12);

  TListeAlertes liste;
  std::string message;
  std::vector<std::string> premierChargement;
  std::shared_ptr<const TStockAlertes> stockTenu;
  // Three loads into one list. The first load's storage is held through the second, forcing new
  // memory; it is released before the third so that the third can reuse memory.
  for (int chargement = 0; chargement < 3; ++chargement) {
    SCOPED_TRACE(chargement);
    ASSERT_EQ(LitTracesAlertes(repertoire.Chemin(), liste, message), 0);
    ASSERT_EQ(static_cast<std::int64_t>(liste.size()), bilan.Lignes - bilan.Rejets);
    std::int64_t vues = 0;
    for (const TUneAlerte* alerte : liste) {
      vues += alerte->DateVue.empty() ? 0 : 1;
    }
    EXPECT_EQ(vues, bilan.Vues);

    // The same order as a plain stable sort by the comparison.
    std::vector<TUneAlerte*> attendu = liste.Entrees();
    std::stable_sort(attendu.begin(), attendu.end(), [](const TUneAlerte* a, const TUneAlerte* b) {
      return CompareAlertes(*a, *b) < 0;
    });
    TrieAlertes(&liste);
    ASSERT_TRUE(liste.Entrees() == attendu);

    // The first load is held, as a group would, through the second; the third reuses memory.
    if (chargement == 0) {
      premierChargement = Resume(liste);
      stockTenu = liste.Stock();
    } else {
      EXPECT_EQ(Resume(liste), premierChargement);
      // Releasing the held storage here lets the third pass reuse memory, while the second pass
      // must still give the first pass's summary.
      stockTenu.reset();
    }
  }
}

// Orders built with NouvelleAlerte, without files.
class OrdreAlertes : public ::testing::Test {
protected:
  // NouvelleAlerte only provides the storage for an entry; pushing it onto Entrees() is what puts
  // it in the list and in its order.
  TUneAlerte* Ajoute(double date, std::string_view station, std::string_view vue,
                     std::string_view utilisateurs = "") {
    TUneAlerte* alerte = FListe.NouvelleAlerte();
    alerte->DateEnvoi = date;
    alerte->Station = station;
    alerte->DateVue = vue;
    alerte->Utilisateurs = utilisateurs;
    FListe.Entrees().push_back(alerte);
    return alerte;
  }
  TListeAlertes FListe;
};

struct CasOrdre {
  double dateA;
  const char* stationA;
  const char* vueA;
  double dateB;
  const char* stationB;
  const char* vueB;
  int attendu;
};

TEST_F(OrdreAlertes, CompareParDatePuisStationPuisLigneDEnvoi) {
  // Each case gives the expected sign of compare(a, b). Bytes compare unsigned, so "PC\xE9" is
  // after "PCz". "PC1" is before "PC10" as its prefix, and before "pc1" since 'P' is below 'p'.
  // Two seen lines with different seen dates compare equal, and -0.0 equals 0.0.
  const CasOrdre cas[] = {
      {1.0, "Z", "v", 2.0, "A", "", -1},      {2.5, "A", "", 2.25, "Z", "v", 1},
      {1.0, "PC1", "", 1.0, "PC10", "", -1},  {1.0, "PC1", "", 1.0, "pc1", "", -1},
      {1.0, "PC\xE9", "", 1.0, "PCz", "", 1}, {1.0, "", "", 1.0, "A", "", -1},
      {1.0, "PC1", "", 1.0, "PC1", "v", -1},  {1.0, "PC1", "v", 1.0, "PC1", "", 1},
      {1.0, "PC1", "a", 1.0, "PC1", "b", 0},  {1.0, "PC1", "", 1.0, "PC1", "", 0},
      {-1.5, "A", "", 0.0, "A", "", -1},      {-1.0, "B", "", 0.0, "A", "", -1},
      {-0.0, "A", "", 0.0, "A", "", 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.stationA) + " / " + c.stationB);
    TUneAlerte a;
    a.DateEnvoi = c.dateA;
    a.Station = c.stationA;
    a.DateVue = c.vueA;
    TUneAlerte b;
    b.DateEnvoi = c.dateB;
    b.Station = c.stationB;
    b.DateVue = c.vueB;
    EXPECT_EQ(CompareAlertes(a, b), c.attendu);
    // Swapping the operands must negate the result: a case giving 0 gives 0 both ways.
    EXPECT_EQ(CompareAlertes(b, a), -c.attendu);

    // The sort agrees with the comparison, whatever the load order.
    for (const bool inverse : {false, true}) {
      VideListeAlertes(&FListe);
      const TUneAlerte* premier = Ajoute(c.dateA, c.stationA, c.vueA);
      const TUneAlerte* second = Ajoute(c.dateB, c.stationB, c.vueB);
      // After the swap, premier and second are swapped too, so premier always names the entry
      // listed first.
      if (inverse) {
        std::swap(FListe.Entrees()[0], FListe.Entrees()[1]);
        std::swap(premier, second);
      }
      TrieAlertes(&FListe);
      const bool echange = CompareAlertes(*premier, *second) > 0;
      // Sorting two entries moves the second in front only when it compares strictly below; equal
      // entries keep their order, as a stable sort requires.
      EXPECT_EQ(FListe[0], echange ? second : premier);
    }
  }
}

TEST_F(OrdreAlertes, TrieEnGardantLOrdreDeChargementDesEgales) {
  Ajoute(3, "PC2", "v", "u1");
  Ajoute(1, "pc1", "", "u2");
  Ajoute(3, "PC2", "", "u3");
  Ajoute(1, "PC10", "v", "u4");
  Ajoute(1, "PC1", "v", "u5");
  Ajoute(3, "PC2", "w", "u6");
  Ajoute(1, "PC1", "", "u7");
  Ajoute(1, "PC10", "", "u8");
  Ajoute(3, "PC2", "", "u9");
  Ajoute(1, "PC1", "v", "u10");
  TrieAlertes(&FListe);
  std::vector<std::string> ordre;
  for (const TUneAlerte* alerte : FListe) {
    ordre.emplace_back(alerte->Utilisateurs);
  }
  // At date 1, stations order PC1, PC10, pc1. Within PC1 the sent u7 comes first, then the seen u5
  // and u10 in load order. At date 3, the sent u3 and u9 precede the seen u1 and u6, whose seen
  // dates v and w do not separate them.
  EXPECT_EQ(ordre, (std::vector<std::string>{"u7", "u5", "u10", "u8", "u4", "u2", "u3", "u9", "u1",
                                             "u6"}));
}

// A date as the trace reader gives it, from whole seconds since 30/12/1899.
double Secondes(std::uint64_t secondes) {
  // Whole days give the integer part, and the remainder becomes a fraction of a day through
  // milliseconds. For 90061 seconds that is 1 + 3661000/86400000, about 1.04237.
  return static_cast<double>(secondes / 86400) +
         static_cast<double>(secondes % 86400 * 1000) / 86400000.0;
}

TEST(TrieAlertes, MemeOrdreQuUnTriStableParLaComparaison) {
  // Random lists of every kind of date and of few or many stations, against a plain stable sort.
  std::vector<std::string> noms;
  // 7919 and 5003 have no common factor, so the 5000 names are distinct. The three odd names at
  // the end are drawn only when a case allows all 5003.
  for (int i = 0; i < 5000; ++i) {
    noms.push_back("PC" + std::to_string(i * 7919 % 5003));
  }
  noms.push_back("");
  noms.push_back("pc1");
  noms.push_back("PC\xE9");
  struct Cas {
    const char* nom;
    std::size_t taille;
    std::size_t stations;
    double (*date)(std::uint64_t);
    bool Melangee = false;   // entries listed out of their order in memory
    double DerniereDate = 0; // when not 0, the last entry's date
  };
  // Fifty distinct dates an hour apart from day 45356, so many rows share each date.
  const auto secondesRares = [](std::uint64_t r) { return Secondes(3918758400 + r % 50 * 3600); };
  const Cas cas[] = {
      {"few whole seconds", 200000, 30, secondesRares},
      {"whole seconds over 1900..3000", 50000, 5003,
       [](std::uint64_t r) { return Secondes(172800 + r % 34700000000); }},
      {"any double", 150000, 200,
       [](std::uint64_t r) { return static_cast<double>(r % 2000) / 7.0 - 100; }},
      {"two entries", 2, 2, [](std::uint64_t r) { return static_cast<double>(r % 2); }},
      {"whole seconds, entries scattered in memory", 100000, 300, secondesRares, true},
      {"whole seconds but the last date", 100000, 300, secondesRares, false, 45356.123456789},
  };
  std::uint64_t graine = 88172645463325252ULL;
  const auto tire = [&graine] {
    graine ^= graine << 13;
    graine ^= graine >> 7;
    graine ^= graine << 17;
    return graine;
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TListeAlertes liste;
    for (std::size_t i = 0; i < c.taille; ++i) {
      TUneAlerte* alerte = liste.NouvelleAlerte();
      alerte->DateEnvoi = c.date(tire());
      alerte->Station = noms[tire() % std::min(c.stations, noms.size())];
      alerte->DateVue = tire() % 3 == 0 ? "vue" : "";
      liste.Entrees().push_back(alerte);
    }
    // One date with a fraction of a second, amid dates that are all whole seconds.
    if (c.DerniereDate != 0) {
      liste.Entrees().back()->DateEnvoi = c.DerniereDate;
    }
    if (c.Melangee) {
      std::vector<TUneAlerte*>& entrees = liste.Entrees();
      // A Fisher-Yates shuffle of the pointers, so list order no longer follows allocation order.
      for (std::size_t i = entrees.size() - 1; i > 0; --i) {
        std::swap(entrees[i], entrees[tire() % (i + 1)]);
      }
    }
    std::vector<TUneAlerte*> attendu = liste.Entrees();
    std::stable_sort(attendu.begin(), attendu.end(), [](const TUneAlerte* a, const TUneAlerte* b) {
      return CompareAlertes(*a, *b) < 0;
    });
    // One thread, and the work shared by two and by three threads however long the list.
    const std::vector<TUneAlerte*> depart = liste.Entrees();
    // Each thread count starts from the same unsorted list and must give the same result as the
    // stable sort.
    for (const unsigned fils : {1u, 2u, 3u}) {
      SCOPED_TRACE(fils);
      liste.Entrees() = depart;
      TrieEntrees(liste.Entrees(), fils);
      EXPECT_TRUE(liste.Entrees() == attendu);
    }
    liste.Entrees() = depart;
    TrieAlertes(&liste);
    EXPECT_TRUE(liste.Entrees() == attendu);
  }
}

TEST_F(OrdreAlertes, UneDateNegativeEnTeteDeListe) {
  // A negative date must come before 0 and 5, not after them.
  Ajoute(-1, "B", "");
  Ajoute(5, "A", "");
  Ajoute(0, "A", "");
  TrieAlertes(&FListe);
  std::vector<double> dates;
  for (const TUneAlerte* alerte : FListe) {
    dates.push_back(alerte->DateEnvoi);
  }
  EXPECT_EQ(dates, (std::vector<double>{-1, 0, 5}));
}

TEST_F(OrdreAlertes, SansListeRienNeSeFait) {
  // A null list is accepted by both calls and does nothing; sorting an empty list leaves it empty.
  TrieAlertes(nullptr);
  VideListeAlertes(nullptr);
  TrieAlertes(&FListe);
  EXPECT_TRUE(FListe.empty());
}

TEST(LitTracesAlertes, LOrdreDesFichiersNeChangePasLOrdreTrie) {
  // Each file holds a sent line and a seen line for the same date and station. Swapping the files'
  // content changes load order, but the sent-before-seen rule fixes the sorted order.
  const std::string lignesA = Ligne("05/03/2024 10:00:00", "PC2", "05/03/2024 10:05:00") + "\r\n" +
                              Ligne("05/03/2024 10:00:00", "PC1") + "\r\n";
  const std::string lignesB = Ligne("05/03/2024 10:00:00", "PC2") + "\r\n" +
                              Ligne("04/03/2024 10:00:00", "PC9", "05/03/2024 10:05:00") + "\r\n" +
                              Ligne("05/03/2024 10:00:00", "PC1", "05/03/2024 11:00:00");
  std::vector<std::vector<std::string>> resultats;
  for (const bool inverse : {false, true}) {
    RepertoireTemporaire repertoire;
    repertoire.Ecrit("Alertes-a.log", inverse ? lignesB : lignesA);
    repertoire.Ecrit("Alertes-b.log", inverse ? lignesA : lignesB);
    TListeAlertes liste;
    std::string message;
    ASSERT_EQ(LitTracesAlertes(repertoire.Chemin(), liste, message), 0);
    TrieAlertes(&liste);
    resultats.push_back(Resume(liste));
  }
  // PC9 comes first on its earlier send date. Then each station lists its sent line before its
  // seen line, whichever file it came from.
  EXPECT_EQ(resultats[0],
            (std::vector<std::string>{"PC9/05/03/2024 10:05:00", "PC1/", "PC1/05/03/2024 11:00:00",
                                      "PC2/", "PC2/05/03/2024 10:05:00"}));
  EXPECT_EQ(resultats[1], resultats[0]);
}

} // namespace
