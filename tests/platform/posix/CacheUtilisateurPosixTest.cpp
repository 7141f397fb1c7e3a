#include "support/CacheTemporaire.h"
#include "platform/Files.h"
#include "platform/SystemError.h"
#include "platform/UserCache.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

mode_t Mode(const std::filesystem::path& chemin) {
  struct stat etat {};
  EXPECT_EQ(::lstat(chemin.c_str(), &etat), 0);
  return etat.st_mode & 07777;
}

// The user "nobody" where the test may give files away (the super-user), else none.
std::optional<uid_t> AutreUtilisateur() {
  return ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
}

} // namespace

TEST(DossierCachePosix, EstPriveEtLaRacineFaiteQuandElleManque) {
  const CacheTemporaire cache(/*creeRacine=*/false);
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  EXPECT_EQ(Mode(cache.Racine()), 0700u);
  EXPECT_EQ(Mode(cache.Dossier()), 0700u);
}

TEST(DossierCachePosix, UnDossierOuvertAuxAutresRedevientPrive) {
  const CacheTemporaire cache;
  std::filesystem::create_directory(cache.Dossier());
  ::chmod(cache.Dossier().c_str(), 0777);
  std::string dossier;
  // A reader changes nothing.
  ASSERT_EQ(UserCacheFolder(dossier, false), kErrorSuccess);
  EXPECT_EQ(Mode(cache.Dossier()), 0777u);
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  EXPECT_EQ(Mode(cache.Dossier()), 0700u);
}

TEST(DossierCachePosix, RefuseUnLienEtLeDossierDUnAutre) {
  {
    const CacheTemporaire cache;
    std::filesystem::create_directory(cache.Racine() / "ailleurs");
    std::filesystem::create_directory_symlink(cache.Racine() / "ailleurs", cache.Dossier());
    std::string dossier;
    EXPECT_EQ(UserCacheFolder(dossier, true), kErrorAccessDenied);
  }
  if (const auto autre = AutreUtilisateur()) {
    const CacheTemporaire cache;
    std::filesystem::create_directory(cache.Dossier());
    ASSERT_EQ(::chown(cache.Dossier().c_str(), *autre, *autre), 0);
    std::string dossier;
    EXPECT_EQ(UserCacheFolder(dossier, true), kErrorAccessDenied);
  }
}

TEST(DossierCachePosix, SuitLaRegleXdg) {
  const CacheTemporaire cache;
  const std::optional<std::string> home = portable::Variable("HOME");
  portable::DefinitVariable("HOME", cache.Racine().string());
  struct Cas {
    std::optional<std::string> xdg;
    std::filesystem::path attendu;
  };
  const Cas cas[] = {
      {cache.Racine().string() + "/xdg/", cache.Racine() / "xdg" / "alertes"},
      // Relative or empty: not a base directory, the default under HOME instead.
      {"relatif", cache.Racine() / ".cache" / "alertes"},
      {"", cache.Racine() / ".cache" / "alertes"},
      {std::nullopt, cache.Racine() / ".cache" / "alertes"},
  };
  for (const Cas& c : cas) {
    cache.Redirige(c.xdg.value_or(""));
    if (!c.xdg) {
      portable::DefinitVariable("XDG_CACHE_HOME", std::nullopt);
    }
    std::string dossier;
    ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess) << c.xdg.value_or("(aucune)");
    EXPECT_EQ(dossier, c.attendu.string() + "/") << c.xdg.value_or("(aucune)");
  }
  portable::DefinitVariable("HOME", home);
}

TEST(FichierPrivePosix, EstPourLUtilisateurSeulEtRefuseSinon) {
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  const std::string chemin = dossier + "essai";
  ASSERT_EQ(WriteFileAtomically(chemin, "octets", FileReaders::OwnerOnly), kErrorSuccess);
  EXPECT_EQ(Mode(chemin), 0600u);
  FileBuffer lu;
  ASSERT_EQ(ReadPrivateFile(chemin, lu), kErrorSuccess);
  // Any right of the others makes it untrusted: someone else may have written it.
  for (const mode_t mode : {0666, 0644, 0640, 0620, 0604, 0602}) {
    ASSERT_EQ(::chmod(chemin.c_str(), mode), 0);
    EXPECT_EQ(ReadPrivateFile(chemin, lu), kErrorAccessDenied) << std::oct << mode;
    EXPECT_TRUE(lu.empty());
  }
  ASSERT_EQ(::chmod(chemin.c_str(), 0600), 0);
  if (const auto autre = AutreUtilisateur()) {
    ASSERT_EQ(::chown(chemin.c_str(), *autre, *autre), 0);
    EXPECT_EQ(ReadPrivateFile(chemin, lu), kErrorAccessDenied);
    ASSERT_EQ(::chown(chemin.c_str(), ::geteuid(), ::getegid()), 0);
  }
  // A link to a file of the user is refused too: it is not the file that was written.
  const std::string lien = dossier + "lien";
  std::filesystem::create_symlink(chemin, lien);
  EXPECT_EQ(ReadPrivateFile(lien, lu), kErrorAccessDenied);
  // A directory is no file.
  EXPECT_EQ(ReadPrivateFile(dossier, lu), kErrorAccessDenied);
  // The usual file for other readers is created under the umask.
  const mode_t masque = ::umask(027);
  ASSERT_EQ(WriteFileAtomically(chemin, "octets"), kErrorSuccess);
  ::umask(masque);
  EXPECT_EQ(Mode(chemin), 0640u);
}
