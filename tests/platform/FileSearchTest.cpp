#include "platform/FileSearch.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;

// A directory of the test's own, removed with its content.
class RepertoireTemporaire {
public:
  RepertoireTemporaire() {
    std::string modele = (std::filesystem::temp_directory_path() / "recherche-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) {
      std::abort();
    }
    FChemin = modele;
  }
  ~RepertoireTemporaire() {
    std::error_code ignore;
    std::filesystem::permissions(FChemin, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignore);
    std::filesystem::remove_all(FChemin, ignore);
  }
  const std::string& Chemin() const { return FChemin; }
  /// An empty file; the name is in UTF-8, as on the disk.
  void Cree(const std::string& nom) const { std::ofstream(FChemin + "/" + nom); }

private:
  std::string FChemin;
};

struct Trouve {
  std::string Nom;
  std::uint32_t Attributs;
  bool operator==(const Trouve&) const = default;
};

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

TEST(FindFirst, LivreLesNomsDansLOrdreDeLeursOctetsAvecLeursAttributs) {
  RepertoireTemporaire repertoire;
  repertoire.Cree("Alertes.log");
  repertoire.Cree("Alertes-2024-02.log");
  repertoire.Cree("alertes-2024-01.LOG");
  repertoire.Cree("Alertes-été.log"); // UTF-8 on the disk, Windows-1252 inside
  repertoire.Cree("Autre.log");
  std::filesystem::create_directory(repertoire.Chemin() + "/Alertes-ancien.log");
  std::filesystem::create_directory_symlink(repertoire.Chemin() + "/Alertes-ancien.log",
                                            repertoire.Chemin() + "/Alertes-lien.log");

  std::int32_t code = -1;
  const auto trouves = Enumere(repertoire.Chemin() + "/Alertes*.log", code);
  EXPECT_EQ(code, 0);
  const std::vector<Trouve> attendus = {
      {"Alertes-2024-02.log", kFileAttributeNormal},
      {"Alertes-ancien.log", kFileAttributeDirectory},
      {"Alertes-lien.log", kFileAttributeDirectory},
      {Ansi("Alertes-été.log"), kFileAttributeNormal},
      {"Alertes.log", kFileAttributeNormal},
      {"alertes-2024-01.LOG", kFileAttributeNormal},
  };
  EXPECT_EQ(trouves, attendus);
}

TEST(FindFirst, CodesQuandLaRechercheNePeutCommencer) {
  RepertoireTemporaire repertoire;
  repertoire.Cree("autre.txt");
  std::int32_t code = 0;
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/Alertes*.log", code).empty());
  EXPECT_EQ(code, kErrorFileNotFound);
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/absent/Alertes*.log", code).empty());
  EXPECT_EQ(code, kErrorPathNotFound);
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/autre.txt/Alertes*.log", code).empty());
  EXPECT_EQ(code, kErrorPathNotFound);

  // A directory name in Windows-1252 is looked up under its UTF-8 name.
  std::filesystem::create_directory(repertoire.Chemin() + "/Répertoire");
  repertoire.Cree("Répertoire/Alertes.log");
  EXPECT_EQ(Enumere(Ansi(repertoire.Chemin() + "/Répertoire/Alertes*.log"), code).size(), 1u);
  EXPECT_EQ(code, 0);
}

TEST(FindFirst, RepertoireIlisibleDonneAccesRefuse) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not hold for root";
  }
  RepertoireTemporaire repertoire;
  repertoire.Cree("Alertes.log");
  std::filesystem::permissions(repertoire.Chemin(), std::filesystem::perms::none);
  std::int32_t code = 0;
  EXPECT_TRUE(Enumere(repertoire.Chemin() + "/Alertes*.log", code).empty());
  EXPECT_EQ(code, kErrorAccessDenied);
}

} // namespace
