/*
 * Tests wildcard matching of names and the FindFirst, FindNext and FindClose directory search.
 * Enumere drives one search from FindFirst through FindNext until it fails, collecting each name
 * with its attributes, then checks how the search ends and that its handle closes only once. The
 * search tests create files in a RepertoireTemporaire and compare the collected list, or the error
 * code left when a search cannot start, with the expected result. Order, attributes and name
 * encodings differ between Windows and POSIX, so several cases branch on portable::kWindows.
 */
#include "platform/FileSearch.h"

#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/SystemError.h"
#include "support/Portable.h"
#include "support/RepertoireTemporaire.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace platform;

// One search result. The defaulted comparison orders by Nom, then by Attributs, which both the
// equality checks and the sort of Windows results rely on.
struct Trouve {
  std::string Nom;
  std::uint32_t Attributs;
  auto operator<=>(const Trouve&) const = default;
};

// A failed comparison shows the names and attributes, not the bytes of the structure.
void PrintTo(const Trouve& trouve, std::ostream* os) {
  *os << '"' << trouve.Nom << "\" 0x" << std::hex << trouve.Attributs << std::dec;
}

// code takes LastError straight after FindFirst, before FindNext can change it: 0 when the search
// started, otherwise the reason it could not, with an empty result. After the last item it checks
// that the search ended with kErrorNoMoreFiles, that FindNext keeps failing past the end and that
// a second FindClose on the same handle fails.
std::vector<Trouve> Enumere(const std::string& motif, std::int32_t& code) {
  std::vector<Trouve> trouves;
  FindData donnees;
  SearchHandle recherche = FindFirst(motif, donnees);
  code = LastError();
  if (!recherche) {
    return trouves;
  }
  do {
    trouves.push_back({donnees.FileName, donnees.Attributes});
  } while (FindNext(recherche, donnees));
  EXPECT_EQ(LastError(), kErrorNoMoreFiles);
  EXPECT_FALSE(FindNext(recherche, donnees));
  EXPECT_TRUE(FindClose(recherche));
  EXPECT_FALSE(FindClose(recherche));
  return trouves;
}

struct CasMotif {
  const char* motif;
  const char* nom;
  bool correspond;
};

// A match must cover the whole name, so "Alertes.log.bak" fails while "Alertes.log.log" passes
// with the star taking ".log". A star may match nothing, "?" takes exactly one character, and an
// empty pattern matches only an empty name.
TEST(MatchesPattern, EtoilesEtPointsDInterrogationSansEgardALaCasse) {
  const CasMotif cas[] = {
      {"Alertes*.log", "Alertes.log", true},
      {"Alertes*.log", "Alertes-2024-01.log", true},
      {"Alertes*.log", "ALERTES-X.LOG", true},
      {"Alertes*.log", "alertes.Log", true},
      {"Alertes*.log", "Alertes.log.bak", false},
      {"Alertes*.log", "Alertes.lo", false},
      {"Alertes*.log", "MesAlertes.log", false},
      {"Alertes*.log", "Alertes.log.log", true},
      {"Alertes*.log", "Alertes-\xE9.log", true},
      {"*", "", true},
      {"*", "x", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b", "xxaxxbxxc", false},
      {"", "", true},
      {"", "a", false},
      {"\xE9*", "\xC9t\xE9", false}, // only ASCII letters fold
  };
  for (const auto& c : cas) {
    EXPECT_EQ(MatchesPattern(c.motif, c.nom), c.correspond) << c.motif << " " << c.nom;
  }
}

// The expected list is in byte order. After "Alertes-", '2' (0x32) comes before 'a' and 'l', and
// the converted accented name, whose next byte lies above ASCII, comes after them. '-' (0x2D)
// sorts before '.' (0x2E), and the lowercase "alertes" comes last, after every uppercase 'A'.
// Autre.log never matches the pattern.
TEST(FindFirst, LivreLesNomsDansLOrdreDeLeursOctetsAvecLeursAttributs) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log");
  repertoire.Ecrit("Alertes-2024-02.log");
  repertoire.Ecrit("alertes-2024-01.LOG");
  repertoire.Ecrit("Alertes-été.log"); // UTF-8 on the disk, Windows-1252 inside
  repertoire.Ecrit("Autre.log");
  std::filesystem::create_directory(repertoire.Chemin() + "/Alertes-ancien.log");
  std::vector<Trouve> attendus = {
      {"Alertes-2024-02.log", kFileAttributeNormal},
      {"Alertes-ancien.log", kFileAttributeDirectory},
      {Ansi("Alertes-été.log"), kFileAttributeNormal},
      {"Alertes.log", kFileAttributeNormal},
      {"alertes-2024-01.LOG", kFileAttributeNormal},
  };
  if (!portable::kWindows) {
    // A symbolic link to a directory is listed with the directory attribute. Its name sorts
    // between "Alertes-ancien" and the accented name, hence index 2.
    std::filesystem::create_directory_symlink(repertoire.Chemin() + "/Alertes-ancien.log",
                                              repertoire.Chemin() + "/Alertes-lien.log");
    attendus.insert(attendus.begin() + 2, {"Alertes-lien.log", kFileAttributeDirectory});
  }

  std::int32_t code = -1;
  auto trouves = Enumere(repertoire.Chemin() + "/Alertes*.log", code);
  EXPECT_EQ(code, 0);
  if (portable::kWindows) {
    // The order is the file system's own: only the items are compared, and the attributes
    // of a plain file are the system's.
    for (Trouve& trouve : trouves) {
      // Any attribute other than the directory one is folded to kFileAttributeNormal before
      // comparing.
      if (trouve.Attributs != kFileAttributeDirectory) {
        trouve.Attributs = kFileAttributeNormal;
      }
    }
    std::sort(trouves.begin(), trouves.end());
  }
  EXPECT_EQ(trouves, attendus);
}

// The name in the code page is for display; the system's own bytes come with it, whatever
// they are.
TEST(FindFirst, DonneAussiLeNomTelQueLeSystemeLeDonne) {
  if (portable::kWindows) {
    GTEST_SKIP() << "the system gives names in the ANSI code page: both names are the same";
  }
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes-été.log");
  // These name bytes are not valid UTF-8. FileName shows each such byte as '?', while SystemName
  // keeps the bytes the file can be opened by.
  repertoire.Ecrit("Alertes-\xE9t\xE9.log");
  repertoire.Ecrit("Alertes\xC0\x80.log");
  repertoire.Ecrit("Alertes\xC0\xAF.log");
  FindData donnees;
  SearchHandle recherche = FindFirst(repertoire.Chemin() + "/Alertes*.log", donnees);
  ASSERT_TRUE(recherche);
  std::vector<std::pair<std::string, std::string>> noms;
  do {
    noms.emplace_back(donnees.FileName, donnees.SystemName);
  } while (FindNext(recherche, donnees));
  const std::vector<std::pair<std::string, std::string>> attendus = {
      {"Alertes-?t?.log", "Alertes-\xE9t\xE9.log"},
      {"Alertes-\xE9t\xE9.log", "Alertes-\xC3\xA9t\xC3\xA9.log"},
      {"Alertes??.log", "Alertes\xC0\x80.log"},
      {"Alertes??.log", "Alertes\xC0\xAF.log"},
  };
  EXPECT_EQ(noms, attendus);
}

TEST(FindFirst, CodesQuandLaRechercheNePeutCommencer) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("autre.txt");
  std::int32_t code = 0;
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/Alertes*.log", code).empty());
  // A directory that exists but holds no match gives kErrorFileNotFound; a missing directory gives
  // kErrorPathNotFound.
  EXPECT_EQ(code, kErrorFileNotFound);
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/absent/Alertes*.log", code).empty());
  EXPECT_EQ(code, kErrorPathNotFound);
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/autre.txt/Alertes*.log", code).empty());
  if (!portable::kWindows) { // Windows gives its own code for a path through a file
    EXPECT_EQ(code, kErrorPathNotFound);
  }

  // The directory is named as the system names it: a name held in Windows-1252 goes through
  // SystemPath first.
  std::filesystem::create_directory(std::filesystem::u8path(repertoire.Chemin() + "/Répertoire"));
  repertoire.Ecrit("Répertoire/Alertes.log");
  // Ansi turns the UTF-8 path into the code page, and SystemPath turns it back into the bytes the
  // system stores, which is how FindFirst reaches the one file.
  EXPECT_EQ(
      Enumere(SystemPath(Ansi(repertoire.Chemin() + "/Répertoire")) + "/Alertes*.log", code).size(),
      1u);
  EXPECT_EQ(code, 0);
}

TEST(FindFirst, RepertoireIlisibleDonneAccesRefuse) {
  if (portable::kWindows) {
    GTEST_SKIP() << "access rights of a directory are POSIX modes here";
  }
  if (portable::EstSuperUtilisateur()) {
    GTEST_SKIP() << "permissions do not hold for root";
  }
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log");
  // With every permission removed the directory cannot be listed, so the search fails before any
  // name with kErrorAccessDenied.
  std::filesystem::permissions(repertoire.Chemin(), std::filesystem::perms::none);
  std::int32_t code = 0;
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/Alertes*.log", code).empty());
  EXPECT_EQ(code, kErrorAccessDenied);
}

} // namespace
