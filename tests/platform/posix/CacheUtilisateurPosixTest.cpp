#include "platform/Files.h"
#include "platform/SystemError.h"
#include "platform/UserCache.h"
#include "support/CacheTemporaire.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The states of an existing cache folder: each is left as the user set it; one that others may
// write is refused for reading as for writing, and said so.
TEST(DossierCachePosix, UnDossierExistantResteCommeLUtilisateurLAMis) {
  struct Cas {
    mode_t Mode;
    bool Refuse;
  };
  const Cas cas[] = {{0700, false}, {0500, false}, {0755, false}, {0750, false},
                     {0711, false}, {0770, true},  {0707, true},  {0777, true},
                     {0720, true},  {0702, true},  {01777, true}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << std::oct << c.Mode);
    const CacheTemporaire cache;
    std::filesystem::create_directory(cache.Dossier());
    ASSERT_EQ(::chmod(cache.Dossier().c_str(), c.Mode), 0);
    for (const bool cree : {false, true}) {
      std::string dossier;
      CacheFolderRefusal refus = CacheFolderRefusal::NotOwnFolder;
      EXPECT_EQ(UserCacheFolder(dossier, cree, &refus), c.Refuse ? kErrorAccessDenied : 0);
      EXPECT_EQ(refus, c.Refuse ? CacheFolderRefusal::WritableByOthers : CacheFolderRefusal::None);
      EXPECT_EQ(dossier, cache.Dossier().string() + "/");
      EXPECT_EQ(Mode(cache.Dossier()), c.Mode);
    }
  }
}

// A folder that the program makes is the user's alone, whatever the umask.
TEST(DossierCachePosix, UnDossierFaitEstPriveMalgreLeMasque) {
  const CacheTemporaire cache;
  const mode_t masque = ::umask(0277);
  std::string dossier;
  const std::int32_t code = UserCacheFolder(dossier, true);
  ::umask(masque);
  ASSERT_EQ(code, kErrorSuccess);
  EXPECT_EQ(Mode(cache.Dossier()), 0700u);
}

TEST(DossierCachePosix, RefuseUnLienEtLeDossierDUnAutre) {
  {
    const CacheTemporaire cache;
    std::filesystem::create_directory(cache.Racine() / "ailleurs");
    std::filesystem::create_directory_symlink(cache.Racine() / "ailleurs", cache.Dossier());
    std::string dossier;
    CacheFolderRefusal refus = CacheFolderRefusal::None;
    EXPECT_EQ(UserCacheFolder(dossier, true, &refus), kErrorAccessDenied);
    EXPECT_EQ(refus, CacheFolderRefusal::NotOwnFolder);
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

namespace {

// The names in the folder.
std::set<std::string> Noms(const std::filesystem::path& dossier) {
  std::set<std::string> noms;
  for (const auto& entree : std::filesystem::directory_iterator(dossier)) {
    noms.insert(entree.path().filename().string());
  }
  return noms;
}

// Whether the process holds open a file of the folder other than the folder itself.
bool EcritDans(pid_t processus, const std::filesystem::path& dossier) {
  std::error_code erreur;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(processus) + "/fd", erreur)) {
    const std::string cible = std::filesystem::read_symlink(fd.path(), erreur).string();
    if (cible.starts_with(dossier.string() + "/")) {
      return true;
    }
  }
  return false;
}

} // namespace

// A process killed while it writes a private file leaves neither a part of the new file nor a
// temporary file: the old file stays whole.
TEST(FichierPrivePosix, UneEcritureTueeNeLaisseRien) {
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  const std::string chemin = dossier + "essai";
  const std::string ancien = "ancien contenu";
  const std::vector<std::string_view> morceaux = {ancien};
  ASSERT_EQ(WritePrivateFile(chemin, morceaux), kErrorSuccess);
  const pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    // Writes again and again, until it is killed.
    const std::string gros(std::size_t{64} << 20, 'x');
    const std::vector<std::string_view> nouveau = {gros};
    for (;;) {
      WritePrivateFile(chemin + "-autre", nouveau);
    }
  }
  // Killed once it is seen writing a file of the folder (bounded: the test never waits on time).
  bool vu = false;
  for (int essai = 0; essai < 200000 && !vu; ++essai) {
    vu = EcritDans(enfant, cache.Dossier());
  }
  ::kill(enfant, SIGKILL);
  int statut = 0;
  ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
  ASSERT_TRUE(vu);
  std::set<std::string> noms = Noms(cache.Dossier());
  noms.erase("essai-autre"); // a write that ended before the kill
  EXPECT_EQ(noms, std::set<std::string>{"essai"});
  FileBuffer lu;
  ASSERT_EQ(ReadPrivateFile(chemin, lu), kErrorSuccess);
  EXPECT_EQ(lu.view(), ancien);
}

// The temporary files that a killed write left where the system has no file without a name are
// removed by the next write of the same file; not those of other files, nor one that a write
// in progress holds.
TEST(FichierPrivePosix, LesRestesDUneEcritureTueeSontEnleves) {
  const CacheTemporaire cache;
  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  struct Cas {
    const char* Nom;
    bool Enleve;
  };
  const Cas cas[] = {{".essai.Ab3dE9", true},   {".essai.XXXXXX", true}, {".essai.EnCours", false},
                     {".autre.Ab3dE9", false},  {".essai.Ab3dE", false}, {"essai.Ab3dE9", false},
                     {".essai.Ab3dE9.x", false}};
  for (const Cas& c : cas) {
    std::ofstream(cache.Dossier() / c.Nom) << "reste";
  }
  // Held by a write in progress (its name is of the form of a stale one).
  std::filesystem::rename(cache.Dossier() / ".essai.EnCours", cache.Dossier() / ".essai.Tenu12");
  const int tenu = ::open((cache.Dossier() / ".essai.Tenu12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(tenu, 0);
  ASSERT_EQ(::flock(tenu, LOCK_EX), 0);
  const std::vector<std::string_view> morceaux = {"neuf"};
  ASSERT_EQ(WritePrivateFile(dossier + "essai", morceaux), kErrorSuccess);
  ::close(tenu);
  std::set<std::string> attendus = {"essai", ".essai.Tenu12"};
  for (const Cas& c : cas) {
    if (!c.Enleve && std::string(c.Nom) != ".essai.EnCours") {
      attendus.insert(c.Nom);
    }
  }
  EXPECT_EQ(Noms(cache.Dossier()), attendus);
}
