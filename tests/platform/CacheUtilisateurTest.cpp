#include "support/CacheTemporaire.h"
#include "support/RepertoireTemporaire.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/UserCache.h"

#include <filesystem>
#include <gtest/gtest.h>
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
