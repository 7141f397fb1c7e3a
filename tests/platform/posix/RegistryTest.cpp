/*
 * Tests a registry kept in .reg text files, one hive file per root, found under the XDG
 * directories and pointed at temporary files by the RegistreTemporaire fixture. The helpers
 * LitValeur, EcritValeur and LitChemin wrap the size-then-data query and the create, set and close
 * sequence, so the registry-level tests can go through OpenRegistryKey, CreateRegistryKey,
 * QueryRegistryValue and SetRegistryValue. The RucheTexte tests call ParseRegistryHive and
 * FormatRegistryHive directly on text, and always check that formatting, parsing and formatting
 * again gives the same text. Inside a parsed hive, string data is held as UTF-16LE, and
 * RegistryDataToAnsi and RegistryDataFromAnsi convert it. The kFichiers table and FichierRuche are
 * shared by a direct parse test and a test that goes through the registry.
 */
#include "platform/Registry.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/posix/RegistryHive.h"
#include "support/RegistreTemporaire.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// A four-level path below the root, so creating it also has to create three parent keys; other
// tests reach it with other spellings to check that case is ignored.
constexpr std::string_view kCle = "SOFTWARE\\Varnesk\\Pelorin\\Sentivos";

// Reads a whole value, or the error code as the data's stand-in.
struct Lecture {
  // Either kErrorSuccess or the code of the first query that failed; data is only sized once the
  // size query has succeeded.
  std::int32_t code = 0;
  std::uint32_t type = 0;
  std::string data;
};

// Two calls: the first passes a null buffer to learn the type and the byte size, and the second
// reads into a buffer of exactly that size; type is not asked again because the first call filled
// it.
Lecture LitValeur(RegistryKey cle, std::string_view nom) {
  Lecture lecture;
  std::uint32_t taille = 0;
  // With a null data pointer, only the type and the size are filled in.
  lecture.code = QueryRegistryValue(cle, nom, &lecture.type, nullptr, &taille);
  if (lecture.code != kErrorSuccess) {
    return lecture;
  }
  lecture.data.resize(taille);
  // On input, taille is the buffer size; on return, it holds the number of bytes written.
  lecture.code = QueryRegistryValue(cle, nom, nullptr, lecture.data.data(), &taille);
  return lecture;
}

// Creates the key path with all its parents, sets one value and closes the key whatever the set
// returned; a create error is returned as is, so a hive error shows up before any write is tried.
std::int32_t EcritValeur(RegistryKey racine, std::string_view chemin, std::string_view nom,
                         std::uint32_t type, const std::string& data) {
  RegistryKey cle = 0;
  std::int32_t code = CreateRegistryKey(racine, chemin, 0, kKeyAllAccess, &cle);
  if (code != kErrorSuccess) {
    return code;
  }
  // The size is cast to 32 bits; no data in these tests comes near that limit.
  code = SetRegistryValue(cle, nom, type, data.data(), static_cast<std::uint32_t>(data.size()));
  CloseRegistryKey(cle);
  return code;
}

// Opens the key with read rights only, so reads never depend on write rights; a failed open
// returns the open's code with type 0 and empty data.
Lecture LitChemin(RegistryKey racine, std::string_view chemin, std::string_view nom) {
  RegistryKey cle = 0;
  const std::int32_t code = OpenRegistryKey(racine, chemin, kKeyRead, &cle);
  if (code != kErrorSuccess) {
    return {code, 0, {}};
  }
  Lecture lecture = LitValeur(cle, nom);
  CloseRegistryKey(cle);
  return lecture;
}

// Each test gets a fresh RegistreTemporaire, and the hive files start absent, as the absent-hive
// test below relies on.
class Registre : public ::testing::Test {
protected:
  RegistreTemporaire FRegistre;
};

TEST_F(Registre, LesRuchesSontDesFichiersSousLesRepertoiresXdg) {
  // Each root maps to its own hive file; any other root handle gets an empty path.
  EXPECT_EQ(RegistryHivePath(kHkeyCurrentUser), FRegistre.RucheUtilisateur().string());
  EXPECT_EQ(RegistryHivePath(kHkeyLocalMachine), FRegistre.RucheMachine().string());
  EXPECT_EQ(RegistryHivePath(0x80000003), "");
}

TEST_F(Registre, LesRepertoiresXdgAbsentsOuRelatifsPrennentLeursValeursParDefaut) {
  struct Cas {
    const char* home;
    const char* configHome; // nullptr: not defined
    const char* configDirs;
    std::string utilisateur;
    std::string machine;
  };
  // A trailing slash on HOME is not doubled, and an empty or relative XDG_CONFIG_HOME falls back
  // to HOME/.config. In XDG_CONFIG_DIRS, empty and relative entries are skipped and the first
  // absolute one wins: "relatif:/opt/conf/:/etc/xdg" gives /opt/conf, and "::/a" gives /a.
  const Cas cas[] = {
      {"/home/u", nullptr, nullptr, "/home/u/.config/alertes/HKEY_CURRENT_USER.reg",
       "/etc/xdg/alertes/HKEY_LOCAL_MACHINE.reg"},
      {"/home/u/", "", "", "/home/u/.config/alertes/HKEY_CURRENT_USER.reg",
       "/etc/xdg/alertes/HKEY_LOCAL_MACHINE.reg"},
      {"/home/u", "relatif/conf", "relatif:/opt/conf/:/etc/xdg",
       "/home/u/.config/alertes/HKEY_CURRENT_USER.reg", "/opt/conf/alertes/HKEY_LOCAL_MACHINE.reg"},
      {"/home/u", "/srv/conf/", "::/a", "/srv/conf/alertes/HKEY_CURRENT_USER.reg",
       "/a/alertes/HKEY_LOCAL_MACHINE.reg"},
  };
  const std::string ancienHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  for (const Cas& c : cas) {
    ::setenv("HOME", c.home, 1);
    // Both XDG variables are set or removed on every case, so no value carries over from one case
    // into the next.
    for (auto [nom, valeur] :
         {std::pair{"XDG_CONFIG_HOME", c.configHome}, std::pair{"XDG_CONFIG_DIRS", c.configDirs}}) {
      if (valeur != nullptr) {
        ::setenv(nom, valeur, 1);
      } else {
        ::unsetenv(nom);
      }
    }
    EXPECT_EQ(RegistryHivePath(kHkeyCurrentUser), c.utilisateur) << c.home;
    EXPECT_EQ(RegistryHivePath(kHkeyLocalMachine), c.machine) << c.home;
  }
  ::setenv("HOME", ancienHome.c_str(), 1);
}

// Reading never creates the hive: both a key below the root and a value of the root report
// file-not-found, and the user hive file is still absent afterwards.
TEST_F(Registre, UneRucheAbsenteSeLitCommeUneCleIntrouvable) {
  RegistryKey cle = 0;
  EXPECT_EQ(OpenRegistryKey(kHkeyCurrentUser, kCle, kKeyRead, &cle), kErrorFileNotFound);
  EXPECT_EQ(LitChemin(kHkeyLocalMachine, kCle, "NomServeur").code, kErrorFileNotFound);
  // The root itself always exists; its values are simply not there.
  EXPECT_EQ(LitChemin(kHkeyCurrentUser, "", "NomServeur").code, kErrorFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(FRegistre.RucheUtilisateur()));
}

TEST_F(Registre, CreeLesClesParentesEtLesRetrouveSansRegarderLaCasse) {
  RegistryKey cle = 0;
  std::uint32_t disposition = 0;
  // The 64-bit view flag is accepted together with the full access rights.
  ASSERT_EQ(CreateRegistryKey(kHkeyCurrentUser, kCle, 0, kKeyAllAccess | kKeyWow64_64Key, &cle,
                              &disposition),
            kErrorSuccess);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_EQ(CloseRegistryKey(cle), kErrorSuccess);
  // Closing the same handle a second time reports an invalid handle.
  EXPECT_EQ(CloseRegistryKey(cle), kErrorInvalidHandle);

  // The same path in other letter cases is opened rather than created, so key lookup ignores case.
  ASSERT_EQ(CreateRegistryKey(kHkeyCurrentUser, "software\\VARNESK\\pelorin\\sentivos", 0,
                              kKeyAllAccess, &cle, &disposition),
            kErrorSuccess);
  EXPECT_EQ(disposition, kRegOpenedExistingKey);
  CloseRegistryKey(cle);

  // Each parent exists as a key of its own, and a trailing backslash is accepted when opening.
  for (std::string_view chemin :
       {"SOFTWARE", "Software\\Varnesk", "SOFTWARE\\Varnesk\\Pelorin\\"}) {
    EXPECT_EQ(OpenRegistryKey(kHkeyCurrentUser, chemin, kKeyRead, &cle), kErrorSuccess) << chemin;
    CloseRegistryKey(cle);
  }
  // A key opened from another open key.
  RegistryKey parent = 0;
  ASSERT_EQ(OpenRegistryKey(kHkeyCurrentUser, "SOFTWARE\\Varnesk", kKeyRead, &parent), 0);
  // The relative path is resolved from the parent handle, not from the root.
  EXPECT_EQ(OpenRegistryKey(parent, "Pelorin\\Sentivos", kKeyRead, &cle), kErrorSuccess);
  CloseRegistryKey(cle);
  CloseRegistryKey(parent);

  const std::string texte = RegistreTemporaire::Lit(FRegistre.RucheUtilisateur());
  // A new hive lists every key as its own section, parents before children, each followed by a
  // blank line, with LF line ends.
  EXPECT_EQ(texte, "REGEDIT4\n\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE]\n\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\Varnesk]\n\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\Varnesk\\Pelorin]\n\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\Varnesk\\Pelorin\\Sentivos]\n\n");
  // The machine hive was not touched.
  EXPECT_FALSE(std::filesystem::exists(FRegistre.RucheMachine()));
}

TEST_F(Registre, RefuseLesCheminsEtLesClesInvalides) {
  RegistryKey cle = 0;
  // Rejected: a leading backslash, doubled or trailing doubled backslashes, a lone backslash, and
  // a newline in a name.
  for (std::string_view chemin : {"\\SOFTWARE", "SOFTWARE\\\\Varnesk", "\\", "A\nB", "A\\B\\\\"}) {
    EXPECT_EQ(CreateRegistryKey(kHkeyCurrentUser, chemin, 0, kKeyAllAccess, &cle),
              kErrorInvalidParameter)
        << chemin;
  }
  // A third argument of 1 instead of 0 is rejected.
  EXPECT_EQ(CreateRegistryKey(kHkeyCurrentUser, "A", 1, kKeyAllAccess, &cle),
            kErrorInvalidParameter);
  // 0x1234 was never returned by an open, so every call made with it reports an invalid handle,
  // and none of them creates the hive file.
  EXPECT_EQ(OpenRegistryKey(0x1234, "A", kKeyRead, &cle), kErrorInvalidHandle);
  std::uint32_t taille = 0;
  EXPECT_EQ(QueryRegistryValue(0x1234, "A", nullptr, nullptr, &taille), kErrorInvalidHandle);
  EXPECT_EQ(SetRegistryValue(0x1234, "A", kRegSz, "", 1), kErrorInvalidHandle);
  EXPECT_FALSE(std::filesystem::exists(FRegistre.RucheUtilisateur()));
}

TEST_F(Registre, LaLectureRenvoieMoreDataAvecLaTailleNecessaire) {
  // The stored value is 6 bytes long, its trailing NUL included.
  ASSERT_EQ(EcritValeur(kHkeyCurrentUser, kCle, "NomServeur", kRegSz, std::string("SRV-A\0", 6)),
            kErrorSuccess);
  RegistryKey cle = 0;
  ASSERT_EQ(OpenRegistryKey(kHkeyCurrentUser, kCle, kKeyRead, &cle), kErrorSuccess);

  char tampon[8] = "xxxxxxx";
  std::uint32_t type = 99;
  // A size of 5 is one byte short: the call fails with more-data and writes the size it needs, 6,
  // back into taille.
  std::uint32_t taille = 5;
  // Value names are also looked up without regard to case.
  EXPECT_EQ(QueryRegistryValue(cle, "nomserveur", &type, tampon, &taille), kErrorMoreData);
  EXPECT_EQ(taille, 6u);
  taille = 6;
  EXPECT_EQ(QueryRegistryValue(cle, "NomServeur", &type, tampon, &taille), kErrorSuccess);
  EXPECT_EQ(taille, 6u);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(std::string(tampon, 6), std::string("SRV-A\0", 6));
  taille = 0;
  // A null buffer with a size pointer only asks for the size.
  EXPECT_EQ(QueryRegistryValue(cle, "NomServeur", nullptr, nullptr, &taille), kErrorSuccess);
  EXPECT_EQ(taille, 6u);
  // A buffer with no size pointer is rejected, since its length is unknown.
  EXPECT_EQ(QueryRegistryValue(cle, "NomServeur", nullptr, tampon, nullptr),
            kErrorInvalidParameter);
  EXPECT_EQ(QueryRegistryValue(cle, "Autre", nullptr, tampon, &taille), kErrorFileNotFound);
  // A key opened for reading cannot be written.
  EXPECT_EQ(SetRegistryValue(cle, "NomServeur", kRegSz, "B", 2), kErrorAccessDenied);
  CloseRegistryKey(cle);
  // A key opened only for setting values cannot be queried, so rights are checked for each kind of
  // access.
  ASSERT_EQ(OpenRegistryKey(kHkeyCurrentUser, kCle, kKeySetValue, &cle), kErrorSuccess);
  EXPECT_EQ(QueryRegistryValue(cle, "NomServeur", nullptr, nullptr, &taille), kErrorAccessDenied);
  CloseRegistryKey(cle);
}

// Every kind of value comes back byte for byte, through the file.
TEST_F(Registre, LesValeursFontLAllerRetourParLeFichier) {
  using namespace std::string_literals;
  struct Cas {
    std::string nom;
    std::uint32_t type;
    std::string data;
    std::string ligne; // how the value reads in the file, when it matters
  };
  // A string is written as quoted text, with quotes and backslashes escaped, only when it ends in
  // one NUL and holds no other NUL, CR or LF; any other REG_SZ falls back to hex(1). A 4-byte
  // DWORD is written as dword: with its little-endian bytes shown high first, so 2a,00,00,80 reads
  // 8000002a; a DWORD of another size uses hex(4). The empty name is written as @, while a value
  // actually named "@" stays quoted.
  const std::vector<Cas> cas = {
      {"NomServeur", kRegSz, "SRV-A\0"s, "\"NomServeur\"=\"SRV-A\""},
      {"Chemin", kRegSz, "\\\\SRV\\\"partage\"\0"s, R"("Chemin"="\\\\SRV\\\"partage\"")"},
      {"", kRegSz,
       "par d\xE9"
       "faut\0"s,
       "@=\"par d\xE9"
       "faut\""},
      {"@", kRegSz, "arobase\0"s, "\"@\"=\"arobase\""},
      {"Nom \"cit\xE9\" \\ ici", kRegSz, "x\0"s, "\"Nom \\\"cit\xE9\\\" \\\\ ici\"=\"x\""},
      {"Ansi", kRegSz, "caf\xE9 \x80\0"s, "\"Ansi\"=\"caf\xE9 \x80\""},
      {"Vide", kRegSz, "\0"s, "\"Vide\"=\"\""},
      {"SansFin", kRegSz, "abc"s, "\"SansFin\"=hex(1):61,62,63"},
      {"Lignes", kRegSz, "a\r\nb\0"s, "\"Lignes\"=hex(1):61,0d,0a,62,00"},
      {"NulDedans", kRegSz, "a\0b\0"s, "\"NulDedans\"=hex(1):61,00,62,00"},
      {"RienDuTout", kRegSz, ""s, "\"RienDuTout\"=hex(1):"},
      {"Compte", kRegDword, "\x2a\0\0\x80"s, "\"Compte\"=dword:8000002a"},
      {"DwordCourt", kRegDword, "\x01\x02"s, "\"DwordCourt\"=hex(4):01,02"},
      {"Octets", kRegBinary, std::string(100, '\xAB'), ""},
      {"Expand", kRegExpandSz, "%WINDIR%\0"s, "\"Expand\"=hex(2):25,57,49,4e,44,49,52,25,00"},
      {"Multi", kRegMultiSz, "a\0b\0\0"s, "\"Multi\"=hex(7):61,00,62,00,00"},
      {"Quad", kRegQword, "\1\0\0\0\0\0\0\0"s, "\"Quad\"=hex(b):01,00,00,00,00,00,00,00"},
      {"Aucun", kRegNone, ""s, "\"Aucun\"=hex(0):"},
  };
  for (const Cas& c : cas) {
    // Every value goes into the same key, and each goes through its own create, set and close.
    ASSERT_EQ(EcritValeur(kHkeyCurrentUser, kCle, c.nom, c.type, c.data), kErrorSuccess) << c.nom;
  }
  const std::string texte = RegistreTemporaire::Lit(FRegistre.RucheUtilisateur());
  for (const Cas& c : cas) {
    const Lecture lecture = LitChemin(kHkeyCurrentUser, kCle, c.nom);
    EXPECT_EQ(lecture.code, kErrorSuccess) << c.nom;
    EXPECT_EQ(lecture.type, c.type) << c.nom;
    EXPECT_EQ(lecture.data, c.data) << c.nom;
    if (!c.ligne.empty()) {
      // Searching with a newline on both sides matches a whole line, not the start of a longer
      // one.
      EXPECT_NE(texte.find("\n" + c.ligne + "\n"), std::string::npos) << c.ligne << "\n" << texte;
    }
  }
  // Long hex lists are cut into lines, as an export does.
  for (std::size_t debut = 0, fin; (fin = texte.find('\n', debut)) != std::string::npos;
       debut = fin + 1) {
    // Each line without its newline is at most 80 characters, so the 100-byte binary value only
    // passes if it is split over continuation lines.
    EXPECT_LE(fin - debut, 80u) << texte.substr(debut, fin - debut);
  }
}

TEST_F(Registre, UneEcritureGardeLesAutresClesValeursEtCommentaires) {
  // A hive written by hand, with CR LF ends, comments, an indented comment, a section named in
  // lower case and a hex value continued over two lines.
  const std::string avant = "REGEDIT4\r\n"
                            "\r\n"
                            "; Réglages posés à la main\r\n"
                            "[HKEY_CURRENT_USER\\SOFTWARE\\Autre]\r\n"
                            "\"Garde\"=\"oui\"\r\n"
                            "  ; chemin tapé sans doubler les barres\r\n"
                            "\"Chemin\"=\"C:\\Temp\"\r\n"
                            "\r\n"
                            "[hkey_current_user\\Software\\Varnesk\\Pelorin\\Sentivos]\r\n"
                            "\"NomServeur\"=\"ANCIEN\"\r\n"
                            "\"Octets\"=hex:01,02,\\\r\n"
                            "  03\r\n"
                            "; fin\r\n";
  RegistreTemporaire::Ecrit(FRegistre.RucheUtilisateur(), avant);
  // The value goes into the key whose section the file spells in lower case.
  ASSERT_EQ(EcritValeur(kHkeyCurrentUser, kCle, "NomServeur", kRegSz, std::string("NOUVEAU\0", 8)),
            kErrorSuccess);

  EXPECT_EQ(LitChemin(kHkeyCurrentUser, kCle, "NomServeur").data, std::string("NOUVEAU\0", 8));
  // Continuation lines are joined: 01,02 followed by 03 gives three bytes.
  EXPECT_EQ(LitChemin(kHkeyCurrentUser, kCle, "Octets").data, "\x01\x02\x03");
  EXPECT_EQ(LitChemin(kHkeyCurrentUser, "SOFTWARE\\Autre", "Garde").data, std::string("oui\0", 4));
  // The single backslash in C:\Temp, which is followed by neither a quote nor a backslash, is read
  // as a literal backslash.
  EXPECT_EQ(LitChemin(kHkeyCurrentUser, "SOFTWARE\\Autre", "Chemin").data,
            std::string("C:\\Temp\0", 8));
  const std::string apres = RegistreTemporaire::Lit(FRegistre.RucheUtilisateur());
  // Comments keep their place and their CR LF ends; the search starts at ';', so it passes whether
  // or not the indentation is kept.
  for (std::string_view commentaire :
       {"; Réglages posés à la main\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Autre]\r\n",
        "; chemin tapé sans doubler les barres\r\n\"Chemin\"=", "\r\n; fin\r\n"}) {
    EXPECT_NE(apres.find(commentaire), std::string::npos) << commentaire << "\n" << apres;
  }
  // No temporary file is left beside the hive.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(FRegistre.RucheUtilisateur().parent_path()),
                    std::filesystem::directory_iterator()),
      1);
}

TEST_F(Registre, UneRucheMalFormeeDonneUnCodeEtNEstJamaisReecrite) {
  // A section header with no closing bracket.
  const std::string malFormee = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\n\"A\"=\"B\"\n";
  RegistreTemporaire::Ecrit(FRegistre.RucheUtilisateur(), malFormee);
  RegistryKey cle = 0;
  // The corrupt code comes back from every call, whether it opens, creates, reads or writes, and
  // the file stays byte for byte as it was.
  EXPECT_EQ(OpenRegistryKey(kHkeyCurrentUser, kCle, kKeyRead, &cle), kErrorRegistryCorrupt);
  EXPECT_EQ(CreateRegistryKey(kHkeyCurrentUser, kCle, 0, kKeyAllAccess, &cle),
            kErrorRegistryCorrupt);
  EXPECT_EQ(LitChemin(kHkeyCurrentUser, "", "A").code, kErrorRegistryCorrupt);
  EXPECT_EQ(EcritValeur(kHkeyCurrentUser, "", "A", kRegSz, std::string("C\0", 2)),
            kErrorRegistryCorrupt);
  EXPECT_EQ(RegistreTemporaire::Lit(FRegistre.RucheUtilisateur()), malFormee);

  // A directory in place of the hive file.
  std::filesystem::remove(FRegistre.RucheUtilisateur());
  // With a directory in place of the hive file, both reading and writing must fail; the exact code
  // is not fixed here.
  std::filesystem::create_directory(FRegistre.RucheUtilisateur());
  EXPECT_NE(LitChemin(kHkeyCurrentUser, "", "A").code, kErrorSuccess);
  EXPECT_NE(EcritValeur(kHkeyCurrentUser, "", "A", kRegSz, std::string("C\0", 2)), kErrorSuccess);
}

TEST_F(Registre, UneEcritureQuiEchoueLaisseLAncienneRuche) {
  ASSERT_EQ(EcritValeur(kHkeyCurrentUser, kCle, "NomServeur", kRegSz, std::string("SRV\0", 4)),
            kErrorSuccess);
  const std::string avant = RegistreTemporaire::Lit(FRegistre.RucheUtilisateur());

  // A file size limit stands for a full disk: the temporary file cannot be written whole.
  const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit ancienneLimite{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &ancienneLimite), 0);
  rlimit limite = ancienneLimite;
  // 4096 bytes is less than the hex text of the 10000-byte value, so writing the new hive file is
  // cut short.
  limite.rlim_cur = 4096;
  // Because SIGXFSZ was ignored above, going past this limit makes the write fail with an error
  // instead of ending the process.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const std::int32_t code =
      EcritValeur(kHkeyCurrentUser, kCle, "Gros", kRegBinary, std::string(10000, 'x'));
  // The limit and the signal action are restored before any check, so a failed check cannot leave
  // them set for later tests.
  setrlimit(RLIMIT_FSIZE, &ancienneLimite);
  std::signal(SIGXFSZ, ancienSignal);

  // The file-size error is reported as the disk-full code.
  EXPECT_EQ(code, kErrorDiskFull);
  EXPECT_EQ(RegistreTemporaire::Lit(FRegistre.RucheUtilisateur()), avant);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(FRegistre.RucheUtilisateur().parent_path()),
                    std::filesystem::directory_iterator()),
      1);
}

// Without write rights on the folder of the machine hive, both creating a key and setting a value
// on the root give access-denied.
TEST_F(Registre, EcrireLaRucheMachineSansDroitDonneAccesRefuse) {
  if (geteuid() == 0) {
    // The administrator may write anywhere; a directory the kernel refuses stands in.
    if (!std::filesystem::exists("/sys/kernel")) {
      GTEST_SKIP() << "no directory refuses the administrator here";
    }
    ::setenv("XDG_CONFIG_DIRS", "/sys/kernel", 1);
  } else {
    // As a normal user, the etc folder under the fixture root is made read-and-search only for its
    // owner, so nothing can be created inside it.
    std::filesystem::create_directories(FRegistre.Racine() / "etc");
    std::filesystem::permissions(FRegistre.Racine() / "etc",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_exec);
  }
  RegistryKey cle = 0;
  EXPECT_EQ(CreateRegistryKey(kHkeyLocalMachine, kCle, 0, kKeyAllAccess, &cle), kErrorAccessDenied);
  // The root handle is used directly as the key here, with no open.
  EXPECT_EQ(SetRegistryValue(kHkeyLocalMachine, "NomServeur", kRegSz, "X", 2), kErrorAccessDenied);
}

// A machine's file with regedit's deletion lines: its server name is read, and a rewrite keeps
// the deletions without letting them remove a key written since.
TEST_F(Registre, UneRucheAvecDesSuppressionsSeLitEtLesGardeALaReecriture) {
  using namespace std::string_literals;
  // A version 5 header, a key deleted after it was written, and a value deleted in a later repeat
  // of its section.
  const std::string avant = "Windows Registry Editor Version 5.00\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnesk\\Ancien\\Sous]\r\n"
                            "\"Vieux\"=\"1\"\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnesk\\Pelorin\\Sentivos]\r\n"
                            "\"NomServeur\"=\"SRV-MACHINE\"\r\n"
                            "\"Perime\"=\"0\"\r\n"
                            "\r\n"
                            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnesk\\Ancien\\Sous]\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnesk\\Pelorin\\Sentivos]\r\n"
                            "\"Perime\"=-\r\n";
  constexpr std::string_view kSous = "SOFTWARE\\Varnesk\\Ancien\\Sous";
  RegistreTemporaire::Ecrit(FRegistre.RucheMachine(), avant);
  EXPECT_EQ(LitChemin(kHkeyLocalMachine, kCle, "NomServeur").data, "SRV-MACHINE\0"s);
  // The deletions take effect on reading: Perime and the whole Sous key are gone, even though the
  // file writes them earlier.
  EXPECT_EQ(LitChemin(kHkeyLocalMachine, kCle, "Perime").code, kErrorFileNotFound);
  EXPECT_EQ(LitChemin(kHkeyLocalMachine, kSous, "Vieux").code, kErrorFileNotFound);

  // The deleted key comes back, in a section that the hive writes before the server's key.
  ASSERT_EQ(EcritValeur(kHkeyLocalMachine, kSous, "Neuf", kRegSz, "2\0"s), kErrorSuccess);
  // The new value is found, so the earlier key deletion does not remove the section written after
  // it.
  EXPECT_EQ(LitChemin(kHkeyLocalMachine, kSous, "Neuf").data, "2\0"s);
  EXPECT_EQ(LitChemin(kHkeyLocalMachine, kCle, "NomServeur").data, "SRV-MACHINE\0"s);
  const std::string apres = RegistreTemporaire::Lit(FRegistre.RucheMachine());
  // The key deletion has moved to the front, ahead of every section, so on the next read it cannot
  // remove the new Sous section.
  EXPECT_TRUE(apres.starts_with("Windows Registry Editor Version 5.00\r\n\r\n"
                                "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnesk\\Ancien\\Sous]\r\n\r\n"))
      << apres;
  // The value deletion stays right after the server name, in the merged section.
  EXPECT_NE(apres.find("\"NomServeur\"=\"SRV-MACHINE\"\r\n\"Perime\"=-\r\n"), std::string::npos)
      << apres;
}

// The hive format by itself: what an administrator may write, and what is refused.
TEST(RucheTexte, AccepteLesFormesDUnExport) {
  struct Cas {
    std::string texte;
    std::string chemin; // key below the root, "" for the root
    std::string nom;
    std::uint32_t type;
    std::string data;
  };
  using namespace std::string_literals;
  // String data comes back as UTF-16LE with two NUL bytes at the end, so "r" is r,0,0,0. Spaces
  // are allowed around the name, the '=' and after the value, and dword digits are hex. The hex
  // type and the word HEX ignore case, and spaces may follow commas. A continuation line may start
  // with spaces or a tab. A name repeated in another case replaces the first value. Only the last
  // ']' closes a section, so "A]b" is one key. A later section spelled in another case reaches the
  // same key.
  const std::vector<Cas> cas = {
      {"REGEDIT4\n[HKEY_CURRENT_USER]\n@=\"r\"\n", "", "", kRegSz, "r\0\0\0"s},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"y\"\r\n", "A", "x", kRegSz, "y\0\0\0"s},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n  \"x\" = dword:1f \n", "A", "x", kRegDword,
       "\x1f\0\0\0"s},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=HEX(2):41, 00\n", "A", "x", kRegExpandSz,
       "A\0\0\0"s},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n  02,\\\n\t03\n", "A", "x", kRegBinary,
       "\1\2\3"s},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"X\"=\"2\"\n", "A", "x", kRegSz,
       "2\0\0\0"s},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]b]\n\"x\"=\"c:\\dos\"\n", "A]b", "x", kRegSz,
       "c\0:\0\\\0d\0o\0s\0\0\0"s},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\\B]\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"\"\n", "A", "x",
       kRegSz, "\0\0"s},
  };
  for (const Cas& c : cas) {
    RegistryHive ruche;
    ASSERT_EQ(ParseRegistryHive(c.texte, "HKEY_CURRENT_USER", ruche), kErrorSuccess) << c.texte;
    // The root is used directly; other keys are found with a single FindSubkey, which is enough
    // for the one-level paths of these cases.
    RegistryKeyNode* cle = c.chemin.empty() ? &ruche.root : ruche.root.FindSubkey(c.chemin);
    ASSERT_NE(cle, nullptr) << c.texte;
    const RegistryValueNode* valeur = cle->FindValue(c.nom);
    ASSERT_NE(valeur, nullptr) << c.texte;
    EXPECT_EQ(valeur->type, c.type) << c.texte;
    EXPECT_EQ(valeur->data, c.data) << c.texte;

    // Written out and read again, the hive is the same.
    RegistryHive relue;
    // Formatting, parsing and formatting again must give the same text; this checks that the
    // written form is stable, not that it equals the input.
    const std::string ecrite = FormatRegistryHive(ruche);
    ASSERT_EQ(ParseRegistryHive(ecrite, "HKEY_CURRENT_USER", relue), kErrorSuccess) << ecrite;
    EXPECT_EQ(FormatRegistryHive(relue), ecrite);
  }
}

TEST(RucheTexte, RefuseCeQuiNEstPasUneRuche) {
  using namespace std::string_literals;
  // Every text must fail with the corrupt code: a missing or misplaced header, bad input after a
  // byte-order mark, a value or deletion outside any section, another root or a root name with
  // extra letters, empty path parts, unclosed quotes or brackets, text after a value, a dword over
  // 32 bits or with bad digits, empty or over-long hex bytes, a bad hex type, an unquoted name and
  // a continuation at the end of the file.
  const std::vector<std::string> textes = {
      "",
      "Windows Registry Editor Version 4.00\n",
      "\nREGEDIT4\n",
      "\xEF\xBB\xBFREGEDIT4\n; \xE9t\xE9\n",                     // invalid after a UTF-8 mark
      "\xFF\xFER\0E\0G\0E\0D\0I\0T\0\x34\0\n"s,                  // odd size after a UTF-16 mark
      "\xFF\xFER\0E\0G\0E\0D\0I\0T\0\x34\0\n\0;\0\x00\xD8\n\0"s, // lone surrogate
      "REGEDIT4\n\"x\"=\"valeur hors section\"\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n",
      "REGEDIT4\n[HKEY_CURRENT_USERX\\A]\n",
      "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n",
      "REGEDIT4\n[-HKEY_CURRENT_USER\\A\\\\B]\n",
      "REGEDIT4\n[-]\n",
      "REGEDIT4\n\"x\"=-\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\]\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"sans fin\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x=\"y\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"y\" z\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=-1\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=- -\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12g\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:1,,2\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:123\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex(z):00\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex(2:00\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\nx=\"y\"\n",
  };
  for (const std::string& texte : textes) {
    RegistryHive ruche;
    EXPECT_EQ(ParseRegistryHive(texte, "HKEY_CURRENT_USER", ruche), kErrorRegistryCorrupt) << texte;
  }
}

// Deletion lines act where they stand, as an import reads them, and are written back: a key's
// deletion before every section, a value's deletion in its place among the key's values.
TEST(RucheTexte, LitLesSuppressionsCommeUneImportationEtLesGarde) {
  struct Cas {
    const char* titre;
    std::string texte;                            // after "REGEDIT4\n\n"
    std::vector<std::string> presentes, absentes; // "A\\B" keys, "A:x" values ("A:" default)
    std::string ecrite;                           // the hive written back, after "REGEDIT4\n\n"
  };
  // Deleting a key takes its subkeys with it, and the deletion line keeps the case it was written
  // in. Deleting the root is kept in the file but leaves the root in place. Values that follow a
  // key deletion belong to no key, yet are written back under it. A value deletion removes the
  // earlier values of that name in any case and keeps the comments that stood before them.
  const Cas cas[] = {
      {"a key and all below it",
       "[HKEY_CURRENT_USER\\A\\B]\n\"x\"=\"1\"\n[HKEY_CURRENT_USER\\C]\n"
       "[-HKEY_CURRENT_USER\\A]\n",
       {"C"},
       {"A", "A\\B"},
       "[-HKEY_CURRENT_USER\\A]\n\n[HKEY_CURRENT_USER\\C]\n\n"},
      {"a key written again after its deletion",
       "[HKEY_CURRENT_USER\\A\\B]\n[-hkey_current_user\\a]\n[HKEY_CURRENT_USER\\A]\n\"y\"=\"2\"\n",
       {"A:y"},
       {"A\\B"},
       "[-HKEY_CURRENT_USER\\a]\n\n[HKEY_CURRENT_USER\\A]\n\"y\"=\"2\"\n\n"},
      {"a key that the file does not hold, with its comment",
       "; ménage\n[-HKEY_CURRENT_USER\\Ancien\\Sous]\n[HKEY_CURRENT_USER\\A]\n",
       {"A"},
       {"Ancien"},
       "; ménage\n[-HKEY_CURRENT_USER\\Ancien\\Sous]\n\n[HKEY_CURRENT_USER\\A]\n\n"},
      {"the root stays",
       "[HKEY_CURRENT_USER\\A]\n[-HKEY_CURRENT_USER]\n",
       {"A"},
       {},
       "[-HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\n"},
      {"values after a key's deletion belong to no key",
       "[-HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=-\n[HKEY_CURRENT_USER\\B]\n",
       {"B"},
       {"A", "A:x", "B:x"},
       "[-HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=-\n\n[HKEY_CURRENT_USER\\B]\n\n"},
      {"a value",
       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"2\"\n\"X\" = - \n",
       {"A:y"},
       {"A:x"},
       "[HKEY_CURRENT_USER\\A]\n\"y\"=\"2\"\n\"X\"=-\n\n"},
      {"a value's comment goes with its deletion",
       "[HKEY_CURRENT_USER\\A]\n; vieux\n\"x\"=\"1\"\n; fini\n\"x\"=-\n",
       {"A"},
       {"A:x"},
       "[HKEY_CURRENT_USER\\A]\n; vieux\n; fini\n\"x\"=-\n\n"},
      {"a value given again after its deletion",
       "[HKEY_CURRENT_USER\\A]\n\"x\"=-\n\"x\"=\"3\"\n",
       {"A:x"},
       {},
       "[HKEY_CURRENT_USER\\A]\n\"x\"=-\n\"x\"=\"3\"\n\n"},
      {"the default value of the root",
       "[HKEY_CURRENT_USER]\n@=\"r\"\n@=-\n",
       {},
       {":"},
       "[HKEY_CURRENT_USER]\n@=-\n\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.titre);
    RegistryHive ruche;
    ASSERT_EQ(ParseRegistryHive("REGEDIT4\n\n" + c.texte, "HKEY_CURRENT_USER", ruche),
              kErrorSuccess);
    // Walks the backslash-separated keys from the root, one FindSubkey per part; with a ':', the
    // value named after it must also exist, so "A:" asks for A's default value and ":" for the
    // root's.
    const auto trouve = [&ruche](const std::string& chemin) {
      const std::size_t deuxPoints = chemin.find(':');
      RegistryKeyNode* cle = &ruche.root;
      const std::string cles = chemin.substr(0, deuxPoints);
      for (std::size_t debut = 0; cle != nullptr && debut < cles.size();) {
        // The min turns npos into the end of the string for the last part.
        const std::size_t fin = std::min(cles.find('\\', debut), cles.size());
        cle = cle->FindSubkey(cles.substr(debut, fin - debut));
        debut = fin + 1;
      }
      return cle != nullptr &&
             (deuxPoints == std::string::npos || cle->FindValue(chemin.substr(deuxPoints + 1)));
    };
    for (const std::string& chemin : c.presentes) {
      EXPECT_TRUE(trouve(chemin)) << chemin;
    }
    for (const std::string& chemin : c.absentes) {
      EXPECT_FALSE(trouve(chemin)) << chemin;
    }
    const std::string ecrite = FormatRegistryHive(ruche);
    // The written hive must match exactly, and then read back to the same text.
    EXPECT_EQ(ecrite, "REGEDIT4\n\n" + c.ecrite);
    RegistryHive relue;
    ASSERT_EQ(ParseRegistryHive(ecrite, "HKEY_CURRENT_USER", relue), kErrorSuccess);
    EXPECT_EQ(FormatRegistryHive(relue), ecrite);
  }
}

// The bytes of a text (UTF-8, characters of the Basic Multilingual Plane) in an encoding.
std::string Encode(std::string_view texte, RegistryFileEncoding encodage) {
  std::string octets;
  switch (encodage) {
  case RegistryFileEncoding::Ansi:
    return Utf8ToAnsi(texte);
  case RegistryFileEncoding::Utf8:
    return std::string(texte);
  case RegistryFileEncoding::Utf8Bom:
    return "\xEF\xBB\xBF" + std::string(texte);
  case RegistryFileEncoding::Utf16LeBom:
    octets = "\xFF\xFE";
    // Each decoded code point becomes two little-endian bytes; no surrogate pairs are made.
    for (std::size_t i = 0, n; i < texte.size(); i += n) {
      char32_t c = 0;
      // DecodeUtf8 returns the number of bytes it consumed at i, which the loop adds to reach the
      // next character.
      n = DecodeUtf8(texte, i, c);
      octets += static_cast<char>(c & 0xFF);
      octets += static_cast<char>(c >> 8);
    }
    return octets;
  }
  // Only reached for an enum value that none of the cases names, which returns empty.
  return octets;
}

// One row of kFichiers: the header style and the byte encoding in which a test hive is built.
struct CasFichier {
  const char* titre;
  RegistryFileFormat format;
  RegistryFileEncoding encodage;
};

// The formats and encodings that administrators write.
const CasFichier kFichiers[] = {
    {"REGEDIT4, Windows-1252", RegistryFileFormat::Regedit4, RegistryFileEncoding::Ansi},
    {"REGEDIT4, UTF-8", RegistryFileFormat::Regedit4, RegistryFileEncoding::Utf8},
    {"REGEDIT4, UTF-8 with mark", RegistryFileFormat::Regedit4, RegistryFileEncoding::Utf8Bom},
    {"version 5, UTF-8", RegistryFileFormat::Version5, RegistryFileEncoding::Utf8},
    {"version 5, UTF-8 with mark", RegistryFileFormat::Version5, RegistryFileEncoding::Utf8Bom},
    {"version 5, UTF-16LE with mark", RegistryFileFormat::Version5,
     RegistryFileEncoding::Utf16LeBom},
};

// A hive file of the given kind, with CR LF line ends, in its canonical form. The expandable
// text is "%A%\é", listed as ANSI bytes in REGEDIT4 and as UTF-16LE in version 5; in a
// Unicode file, a value holds characters that the ANSI code page lacks.
std::string FichierRuche(const CasFichier& c, std::string_view nomServeur) {
  const bool version5 = c.format == RegistryFileFormat::Version5;
  std::string texte =
      version5 ? "Windows Registry Editor Version 5.00\r\n\r\n" : "REGEDIT4\r\n\r\n";
  // The accented section name and the comment put non-ASCII text into a key name and a comment.
  texte += "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
           "; posé par l'administrateur\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Société]\r\n"
           "\"NomServeur\"=\"";
  texte += nomServeur;
  texte += "\"\r\n";
  if (c.encodage != RegistryFileEncoding::Ansi) {
    texte += "\"Autre\"=\"日本\"\r\n";
  }
  texte += version5 ? "\"Chemin\"=hex(2):25,00,41,00,25,00,5c,00,e9,00,00,00\r\n"
                    : "\"Chemin\"=hex(2):25,41,25,5c,e9,00\r\n";
  texte += "\r\n";
  // The whole text is built in UTF-8 and converted last, so the same source yields every encoding.
  return Encode(texte, c.encodage);
}

TEST(RucheTexte, LitLesFormatsEtEncodagesDesAdministrateursEtLesReecritTelsQuels) {
  using namespace std::string_literals;
  for (const CasFichier& c : kFichiers) {
    SCOPED_TRACE(c.titre);
    const std::string fichier = FichierRuche(c, "SRV-é");
    RegistryHive ruche;
    // The parse records the header style and the encoding it found, and the checks below expect
    // them to match the row.
    ASSERT_EQ(ParseRegistryHive(fichier, "HKEY_LOCAL_MACHINE", ruche), kErrorSuccess);
    EXPECT_EQ(ruche.format, c.format);
    EXPECT_EQ(ruche.encoding, c.encodage);
    RegistryKeyNode* logiciel = ruche.root.FindSubkey("software");
    ASSERT_NE(logiciel, nullptr);
    // Case folding covers the accented É, not only ASCII letters.
    RegistryKeyNode* cle = logiciel->FindSubkey("SOCIÉTÉ");
    ASSERT_NE(cle, nullptr);
    const RegistryValueNode* nom = cle->FindValue("NomServeur");
    ASSERT_NE(nom, nullptr);
    // RegistryDataToAnsi turns the stored UTF-16 data into ANSI bytes, so é comes back as the
    // single byte E9, followed by one NUL.
    EXPECT_EQ(RegistryDataToAnsi(nom->type, nom->data), "SRV-\xE9\0"s);
    const RegistryValueNode* chemin = cle->FindValue("Chemin");
    ASSERT_NE(chemin, nullptr);
    EXPECT_EQ(RegistryDataToAnsi(chemin->type, chemin->data), "%A%\\\xE9\0"s);
    // Formatting the untouched hive must give back the exact input bytes, in the same format and
    // encoding.
    EXPECT_EQ(FormatRegistryHive(ruche), fichier);
  }
}

// What an ANSI file would read back as UTF-8 is written in UTF-8, so that it reads back the same.
TEST(RucheTexte, UnFichierAnsiQuiSeLiraitEnUtf8EstEcritEnUtf8) {
  using namespace std::string_literals;
  RegistryHive ruche;
  ASSERT_EQ(ParseRegistryHive("REGEDIT4\n", "HKEY_CURRENT_USER", ruche), kErrorSuccess);
  RegistryValueNode& valeur = ruche.root.values.emplace_back();
  valeur.type = kRegSz;
  // In Windows-1252, the bytes C3 A9 are two characters, but written as plain ANSI bytes they
  // would read back as one UTF-8 character, so the writer has to choose UTF-8 to keep them.
  valeur.data = RegistryDataFromAnsi(kRegSz, "\xC3\xA9\0"s); // "Ã©"
  const std::string ecrite = FormatRegistryHive(ruche);
  RegistryHive relue;
  ASSERT_EQ(ParseRegistryHive(ecrite, "HKEY_CURRENT_USER", relue), kErrorSuccess);
  ASSERT_EQ(relue.root.values.size(), 1u);
  // Read back, the value gives the same two ANSI bytes and its NUL.
  EXPECT_EQ(RegistryDataToAnsi(kRegSz, relue.root.values[0].data), "\xC3\xA9\0"s);
}

// Through the registry: the machine's server name is read from every kind of file, and a
// rewrite keeps the file's format, encoding, line ends, comments and every other value.
TEST_F(Registre, UneRucheDeToutFormatSeLitEtSeReecritDansSonFormat) {
  using namespace std::string_literals;
  // The key path is given in ANSI bytes, while the file spells it in its own encoding; the lookup
  // has to match the two.
  constexpr std::string_view kSociete = "SOFTWARE\\Soci\xE9t\xE9";
  for (const CasFichier& c : kFichiers) {
    SCOPED_TRACE(c.titre);
    RegistreTemporaire::Ecrit(FRegistre.RucheMachine(), FichierRuche(c, "SRV-é"));
    // The server name comes back as ANSI bytes whatever the file's encoding.
    const Lecture lecture = LitChemin(kHkeyLocalMachine, kSociete, "NomServeur");
    EXPECT_EQ(lecture.code, kErrorSuccess);
    EXPECT_EQ(lecture.data, "SRV-\xE9\0"s);
    ASSERT_EQ(EcritValeur(kHkeyLocalMachine, kSociete, "NomServeur", kRegSz, "NOUVEAU-\xE9\0"s),
              kErrorSuccess);
    // Comparing against FichierRuche built with the new name checks the whole file byte for byte,
    // so any change outside that one value fails.
    EXPECT_EQ(RegistreTemporaire::Lit(FRegistre.RucheMachine()), FichierRuche(c, "NOUVEAU-é"));
  }
}

} // namespace
