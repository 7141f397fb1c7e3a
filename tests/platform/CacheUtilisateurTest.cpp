#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/UserCache.h"
#include "support/CacheTemporaire.h"
#include "support/Portable.h"
#include "support/RepertoireTemporaire.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

std::string Sep() {
  return std::string(1, kPathSeparator);
}

} // namespace

TEST(DossierCache, EstCreeDansLeDossierDeLUtilisateurQuandIlManque) {
  const CacheTemporaire cache(/*creeRacine=*/false);
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  EXPECT_EQ(dossier, cache.Dossier().string() + Sep());
  EXPECT_TRUE(std::filesystem::is_directory(cache.Dossier()));
  // Asked again, the same folder.
  std::string encore;
  ASSERT_EQ(UserCacheFolder(encore, true), kErrorSuccess);
  EXPECT_EQ(encore, dossier);
}

TEST(DossierCache, SansCreerNeFaitRien) {
  const CacheTemporaire cache(/*creeRacine=*/false);
  std::string dossier;
  // A reader that finds no folder has nothing to read, and leaves no folder behind.
  EXPECT_NE(UserCacheFolder(dossier, false), kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(cache.Racine()));
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  std::string lu;
  ASSERT_EQ(UserCacheFolder(lu, false), kErrorSuccess);
  EXPECT_EQ(lu, dossier);
}

TEST(DossierCache, EchoueQuandIlNePeutPasEtreCree) {
  const CacheTemporaire cache;
  // Under a plain file nothing can be made, whatever the user's rights.
  const std::filesystem::path fichier = cache.Racine() / "fichier";
  std::ofstream(fichier) << "x";
  cache.Redirige((fichier / "dessous").string());
  std::string dossier;
  EXPECT_NE(UserCacheFolder(dossier, true), kErrorSuccess);
}

TEST(DossierCache, UnFichierALaPlaceDuDossierEstRefuse) {
  const CacheTemporaire cache;
  std::ofstream(cache.Dossier()) << "x";
  std::string dossier;
  EXPECT_NE(UserCacheFolder(dossier, true), kErrorSuccess);
}

TEST(DossierCache, CheminAbsoluPareilDepuisToutRepertoireCourant) {
  const RepertoireTemporaire repertoire;
  std::filesystem::create_directory(repertoire.Chemin() + "/traces");
  const std::filesystem::path ancien = std::filesystem::current_path();
  std::string depuisDedans, depuisDehors, absolu;
  ASSERT_EQ(AbsolutePath(repertoire.Chemin() + Sep() + "traces", absolu), kErrorSuccess);
  std::filesystem::current_path(repertoire.Chemin());
  ASSERT_EQ(AbsolutePath("traces", depuisDedans), kErrorSuccess);
  std::filesystem::current_path(repertoire.Chemin() + "/traces");
  ASSERT_EQ(AbsolutePath(".", depuisDehors), kErrorSuccess);
  std::filesystem::current_path(ancien);
  EXPECT_EQ(depuisDedans, absolu);
  EXPECT_EQ(depuisDehors, absolu);
}

TEST(FichierPrive, SEcritDUnCoupEtSeRelit) {
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  const std::string chemin = dossier + "essai";
  const std::vector<std::string_view> morceaux = {"un ", "", "deux ", "trois"};
  ASSERT_EQ(WriteFileAtomically(chemin, morceaux, FileReaders::OwnerOnly), kErrorSuccess);
  FileBuffer lu;
  ASSERT_EQ(ReadPrivateFile(chemin, lu), kErrorSuccess);
  EXPECT_EQ(lu.view(), "un deux trois");
  // Replaced whole, and nothing left beside it.
  ASSERT_EQ(WriteFileAtomically(chemin, "autre", FileReaders::OwnerOnly), kErrorSuccess);
  ASSERT_EQ(ReadPrivateFile(chemin, lu), kErrorSuccess);
  EXPECT_EQ(lu.view(), "autre");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.Dossier()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(ReadPrivateFile(dossier + "absent", lu), kErrorFileNotFound);
  EXPECT_TRUE(lu.empty());
}

// A private file read in order, with parts passed over, and parts taken as memory of the
// caller's own: what is changed there never reaches the file, and the reading goes on where it
// was.
TEST(FichierPrive, SeLitEnOrdreEtSePrendEnMemoireSansChangerLeFichier) {
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  const std::string chemin = dossier + "essai";
  std::string contenu;
  for (int i = 0; contenu.size() < 3 * 4096 + 100; ++i) {
    contenu += static_cast<char>('a' + i % 23);
    contenu += static_cast<char>(i % 251);
  }
  ASSERT_EQ(WriteFileAtomically(chemin, contenu, FileReaders::OwnerOnly), kErrorSuccess);
  PrivateFileReader fichier;
  ASSERT_EQ(fichier.Open(chemin), kErrorSuccess);
  ASSERT_EQ(fichier.Size(), contenu.size());

  struct TPart {
    std::uint64_t Debut;
    std::size_t Nombre;
    std::size_t Place;
  };
  const TPart parts[] = {{0, 10, 0},
                         {0, contenu.size(), 0},
                         {4097, 5000, 3},
                         {4096, 4096, 70000},
                         {contenu.size() - 1, 1, 4096}};
  for (const TPart& part : parts) {
    SCOPED_TRACE(part.Debut);
    const std::shared_ptr<char> copie = fichier.MapCopy(part.Debut, part.Nombre, part.Place);
    if (portable::kWindows) {
      // The bytes are read there.
      EXPECT_EQ(copie, nullptr);
      continue;
    }
    ASSERT_NE(copie, nullptr);
    EXPECT_EQ(std::string_view(copie.get(), part.Nombre), contenu.substr(part.Debut, part.Nombre));
    std::memset(copie.get(), 'X', part.Nombre + part.Place);
  }
  // Nothing beyond the file, and nothing empty.
  EXPECT_EQ(fichier.MapCopy(0, contenu.size() + 1, 0), nullptr);
  EXPECT_EQ(fichier.MapCopy(contenu.size(), 1, 0), nullptr);
  EXPECT_EQ(fichier.MapCopy(contenu.size() + 4096, 1, 0), nullptr);
  EXPECT_EQ(fichier.MapCopy(0, 0, 10), nullptr);

  char lus[10];
  ASSERT_EQ(fichier.Read(lus, sizeof lus), kErrorSuccess);
  EXPECT_EQ(std::string_view(lus, sizeof lus), contenu.substr(0, 10));
  ASSERT_EQ(fichier.Skip(5000), kErrorSuccess);
  ASSERT_EQ(fichier.Read(lus, sizeof lus), kErrorSuccess);
  EXPECT_EQ(std::string_view(lus, sizeof lus), contenu.substr(5010, 10));
  ASSERT_EQ(fichier.Skip(contenu.size() - 5020 - 4), kErrorSuccess);
  EXPECT_EQ(fichier.Read(lus, sizeof lus), kErrorHandleEof);

  FileBuffer relu;
  ASSERT_EQ(ReadPrivateFile(chemin, relu), kErrorSuccess);
  EXPECT_EQ(relu.view(), contenu);
}

// A file on a network file system is read, never mapped: another machine that replaces it could
// take a mapped page away. Tests make every file look remote to run the reading path.
TEST(FichierPrive, SurUnSystemeDeFichiersDistantRienNEstPrisEnMemoire) {
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  const std::string chemin = dossier + "essai";
  const std::string contenu(3 * 4096, 'c');
  const std::vector<std::string_view> morceaux = {contenu};
  ASSERT_EQ(WritePrivateFile(chemin, morceaux), kErrorSuccess);
  struct TDistant {
    explicit TDistant(bool distant) { TreatFileSystemsAsRemote(distant); }
    ~TDistant() { TreatFileSystemsAsRemote(false); }
  };
  for (const bool distant : {false, true}) {
    SCOPED_TRACE(distant);
    const TDistant force(distant);
    PrivateFileReader fichier;
    ASSERT_EQ(fichier.Open(chemin), kErrorSuccess);
    // The test's temporary folder lies on a disk of this machine.
    EXPECT_EQ(fichier.OnLocalFileSystem(), !distant);
    const std::shared_ptr<char> bloc = fichier.MapCopy(0, contenu.size(), 0);
    if (distant) {
      EXPECT_EQ(bloc, nullptr);
    } else if (bloc) {
      EXPECT_EQ(std::string_view(bloc.get(), contenu.size()), contenu);
    }
    std::string lu(contenu.size(), '\0');
    ASSERT_EQ(fichier.Read(lu.data(), lu.size()), kErrorSuccess);
    EXPECT_EQ(lu, contenu);
  }
}

// On Windows the temporary files that a killed write of the same file left are removed by the
// next write; one that a write in progress holds open, and those of other files, stay.
TEST(FichierPrive, LesRestesDUneEcritureTueeSontEnlevesSousWindows) {
  if (!portable::kWindows) {
    GTEST_SKIP()
        << "POSIX has its own rule (FichierPrivePosix.LesRestesDUneEcritureTueeSontEnleves)";
  }
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  for (const char* nom : {"essai.12-34.tmp", "essai.56-78.tmp", "autre.12-34.tmp"}) {
    std::ofstream(cache.Dossier() / nom) << "reste";
  }
  {
    std::ofstream tenu(cache.Dossier() / "essai.56-78.tmp", std::ios::app);
    const std::vector<std::string_view> morceaux = {"neuf"};
    ASSERT_EQ(WritePrivateFile(dossier + "essai", morceaux), kErrorSuccess);
  }
  std::vector<std::string> noms;
  for (const auto& entree : std::filesystem::directory_iterator(cache.Dossier())) {
    noms.push_back(entree.path().filename().string());
  }
  std::sort(noms.begin(), noms.end());
  EXPECT_EQ(noms, (std::vector<std::string>{"autre.12-34.tmp", "essai", "essai.56-78.tmp"}));
}
