#include "settings/Variables.h"

#include "platform/Environment.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"
#include "settings/Environnement.h"
#include "settings/Registre.h"
#include "support/RegistreTemporaire.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A path written with "/" in the cases, with the system's separator.
std::string Chemin(std::string chemin) {
  // Lets the cases be written once with "/". Where the separator is already '/', the string comes
  // back unchanged.
  std::replace(chemin.begin(), chemin.end(), '/', platform::kPathSeparator);
  return chemin;
}

// The default trace directory below the system's fallback Windows directory.
std::string RepliAlertes() {
  return std::string(platform::kDefaultWindowsDirectory) + Chemin("/Alertes");
}

constexpr const char* kNomOrdinateur = "POSTE-LOCAL";

// The computer names that the tests give in place of the system's, as GetComputerName would.
bool NomPosteLocal(char* tampon, std::uint32_t& taille) {
  const std::string_view nom = kNomOrdinateur;
  // The buffer must also hold the terminator. With the 11-character name, a size of 11 fails and
  // asks for 12.
  if (taille <= nom.size()) {
    taille = static_cast<std::uint32_t>(nom.size() + 1);
    platform::SetLastError(platform::kErrorBufferOverflow);
    return false;
  }
  nom.copy(tampon, nom.size());
  tampon[nom.size()] = '\0';
  // On success the size given back leaves out the terminator: 11, not 12.
  taille = static_cast<std::uint32_t>(nom.size());
  return true;
}

// Fails every time, so NomOrdinateur has no name to return.
bool NomIntrouvable(char*, std::uint32_t&) {
  platform::SetLastError(platform::kErrorInvalidParameter);
  return false;
}

// A process as it starts: temporary hives, a chosen %WINDIR%, no argument; the computer name is
// given to ChargeVariables.
class Reglages : public ::testing::Test {
protected:
  void SetUp() override {
    // Saves the caller's %WINDIR% so that TearDown can put it back. The next line unsets it so
    // that each test chooses its own.
    FAncienWindir = portable::Variable("WINDIR");
    portable::DefinitVariable("WINDIR", std::nullopt);
    Arguments({});
    // Clears any state that an earlier test left behind.
    ReinitialiseVariables();
  }
  void TearDown() override {
    portable::DefinitVariable("WINDIR", FAncienWindir);
    Arguments({});
    ReinitialiseVariables();
  }

  static void Windir(const std::optional<std::string>& valeur) {
    // std::nullopt unsets the variable; an empty string sets it to empty.
    portable::DefinitVariable("WINDIR", valeur ? std::optional(Chemin(*valeur)) : std::nullopt);
  }

  static void Arguments(std::vector<std::string> arguments) {
    // The program name goes first, as argv[0], and the list ends with a null pointer, as main
    // receives it.
    arguments.insert(arguments.begin(), "alertes");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    platform::SetCommandLine(static_cast<int>(arguments.size()), argv.data());
  }

  // The machine-wide value is written as an administrator would.
  void ValeurMachine(const std::string& nomServeur) {
    // Goes through RegistreTemporaire, not through the code under test.
    FRegistre.EcritMachine(kCleSentivos, kValeurNomServeur, nomServeur);
  }

  RegistreTemporaire FRegistre;
  std::optional<std::string> FAncienWindir;
};

TEST_F(Reglages, LeRepertoireVientDuPremierArgumentNonVideSinonDuRepertoireWindows) {
  struct Cas {
    std::vector<std::string> arguments;
    std::optional<std::string> windir;
    std::string attendu;
  };
  // An empty, unset or odd %WINDIR% ("%AUTRE%", a stray '%', 300 characters) gives the fallback.
  // "/" gives the system drive. Empty arguments are skipped.
  const std::vector<Cas> cas = {
      {{}, "/srv/windows", "/srv/windows/Alertes"},
      {{}, "/srv/windows/", "/srv/windows/Alertes"},
      {{}, "/srv/windows//", "/srv/windows//Alertes"}, // only one separator is removed
      {{}, std::nullopt, RepliAlertes()},
      {{}, "", RepliAlertes()},
      {{}, "%AUTRE%", RepliAlertes()},
      {{}, "/srv/50%", RepliAlertes()},
      {{}, std::string(300, 'w'), RepliAlertes()},
      {{}, "/", std::string(platform::kSystemDrive) + "/Alertes"},
      {{"", "/data/traces"}, "/srv/windows", "/data/traces"},
      {{"/data/traces/", "/ignore"}, "/srv/windows", "/data/traces/"},
      {{"", ""}, "/srv/windows", "/srv/windows/Alertes"},
      // The directory reaches the system as it was given.
      {{portable::kWindows ? "caf\xE9" : "caf\xC3\xA9"},
       std::nullopt,
       portable::kWindows ? "caf\xE9" : "caf\xC3\xA9"},
  };
  for (const Cas& c : cas) {
    // Without this reset, the Windows directory found in one case would stay in place for the
    // next.
    ReinitialiseVariables();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(Chemin(argument));
    }
    Arguments(arguments);
    Windir(c.windir);
    ChargeVariables(NomPosteLocal);
    // The message shows which %WINDIR% failed.
    EXPECT_EQ(RepertoireAlertes(), Chemin(c.attendu)) << (c.windir ? *c.windir : "(sans WINDIR)");
  }
}

// The command line passes its own arguments: the process's command line is neither read
// nor changed.
TEST_F(Reglages, LesArgumentsDonnesPassentAvantLaLigneDeCommandeDuProcessus) {
  Arguments({"/depuis/le/processus"});
  Windir("/srv/windows");
  // The given list wins over the process's argument. The path is kept as given, without
  // conversion.
  ChargeVariables({"", "/data/traces"});
  EXPECT_EQ(RepertoireAlertes(), "/data/traces");
  // An empty list falls back to %WINDIR% even though the process has an argument.
  ChargeVariables(std::vector<std::string>{});
  EXPECT_EQ(RepertoireAlertes(), Chemin("/srv/windows/Alertes"));
  // Only the call with no list reads the process's command line.
  ChargeVariables();
  EXPECT_EQ(RepertoireAlertes(), "/depuis/le/processus");
}

TEST_F(Reglages, LeRepertoireWindowsTrouveEstGardeMaisPasLeRepli) {
  Windir(std::nullopt);
  // The fallback is not kept: the next call looks at %WINDIR% again.
  EXPECT_EQ(RepertoireWindows(), platform::kDefaultWindowsDirectory);
  Windir("/srv/premier/");
  // The trailing separator is removed, and this first value found is kept.
  EXPECT_EQ(RepertoireWindows(), Chemin("/srv/premier"));
  Windir("/srv/second");
  // A later change to %WINDIR% has no effect until OublieRepertoireWindows drops the kept value.
  EXPECT_EQ(RepertoireWindows(), Chemin("/srv/premier"));
  OublieRepertoireWindows();
  EXPECT_EQ(RepertoireWindows(), Chemin("/srv/second"));
}

// The fallback order is a non-empty per-user value, then a non-empty machine-wide value, then the
// server of a "//server/..." path, then the computer name. "//abc/" gives "abc" but "//ab/" gives
// the computer name, and "//SRV-C" alone gives an empty name.
TEST_F(Reglages, LeNomDuServeurSuitLOrdreDesReplis) {
  struct Cas {
    const char* titre;
    std::optional<std::string> utilisateur; // per-user value, when present
    std::optional<std::string> machine;     // machine-wide value, when present
    std::vector<std::string> arguments;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {"utilisateur d'abord", "SRV-A", "SRV-B", {"/data/traces"}, "SRV-A"},
      {"utilisateur vide", "", "SRV-B", {"/data/traces"}, "SRV-B"},
      {"utilisateur absent", std::nullopt, "SRV-B", {"//SRV-C/partage"}, "SRV-B"},
      {"chemin réseau", std::nullopt, std::nullopt, {"//SRV-C/partage/traces"}, "SRV-C"},
      {"machine vide", std::nullopt, "", {"//SRV-C/partage"}, "SRV-C"},
      {"serveur seul", std::nullopt, std::nullopt, {"//SRV-C"}, ""},
      {"six caractères", std::nullopt, std::nullopt, {"//abc/"}, "abc"},
      {"cinq caractères", std::nullopt, std::nullopt, {"//ab/"}, kNomOrdinateur},
      {"chemin local", std::nullopt, std::nullopt, {"/data/traces"}, kNomOrdinateur},
      {"une barre", std::nullopt, std::nullopt, {"/SRV-C/partage"}, kNomOrdinateur},
      {"répertoire par défaut", std::nullopt, std::nullopt, {}, kNomOrdinateur},
  };
  for (const Cas& c : cas) {
    // Empties both hives so that values from one case do not leak into the next.
    FRegistre.Vide();
    if (c.utilisateur) {
      // The per-user value is written with the create flag, so the key is made if it is missing.
      ASSERT_TRUE(EcritChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, true,
                                      kValeurNomServeur, *c.utilisateur, false));
    }
    if (c.machine) {
      ValeurMachine(*c.machine);
    }
    ReinitialiseVariables();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(Chemin(argument));
    }
    Arguments(arguments);
    ChargeVariables(NomPosteLocal);
    EXPECT_EQ(NomServeur(), c.attendu) << c.titre;
  }
}

// An unreadable per-user hive counts as no value: the machine-wide value is used, and the last
// registry error stays at success.
TEST_F(Reglages, UneRucheUtilisateurIllisibleRetombeSurLaMachine) {
  if (portable::kWindows) {
    GTEST_SKIP() << "the hive files stand in for the registry on POSIX only";
  }
  RegistreTemporaire::Ecrit(FRegistre.RucheUtilisateur(), "pas une ruche\n");
  ValeurMachine("SRV-B");
  ChargeVariables(NomPosteLocal);
  EXPECT_EQ(NomServeur(), "SRV-B");
  EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorSuccess);
}

TEST_F(Reglages, SauverUnNomVideCreeLaCleEtLeDemarrageSuivantPrendLaMachine) {
  // Saving an empty name still creates the key and writes the value.
  NomServeur().clear();
  ASSERT_TRUE(SauveNomServeur());
  EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorSuccess);

  platform::RegistryKey cle = 0;
  ASSERT_EQ(
      platform::OpenRegistryKey(platform::kHkeyCurrentUser, kCleSentivos, platform::kKeyRead, &cle),
      platform::kErrorSuccess);
  std::uint32_t type = 0;
  // The buffer is filled with 'x' so that the size returned shows exactly how many bytes were
  // stored.
  char donnee[4] = {'x', 'x', 'x', 'x'};
  std::uint32_t taille = sizeof donnee;
  EXPECT_EQ(platform::QueryRegistryValue(cle, "NomServeur", &type, donnee, &taille),
            platform::kErrorSuccess);
  platform::CloseRegistryKey(cle);
  EXPECT_EQ(type, platform::kRegSz);
  // An empty name is stored as REG_SZ with a single NUL byte. The next load treats it as empty and
  // takes the machine-wide value.
  EXPECT_EQ(std::string(donnee, taille), "\0"s);

  ValeurMachine("SRV-B");
  ReinitialiseVariables();
  ChargeVariables(NomPosteLocal);
  EXPECT_EQ(NomServeur(), "SRV-B");
}

TEST_F(Reglages, LeNomSauveEstReluTelQuelAuDemarrageSuivant) {
  // Quotes, backslashes and the byte 0xE9 must come back unchanged after a save and a load.
  for (const std::string& nom : {"SRV-A"s, "serveur \"principal\" \\\\SRV\\"s, "caf\xE9"s}) {
    NomServeur() = nom;
    ASSERT_TRUE(SauveNomServeur()) << nom;
    ReinitialiseVariables();
    ChargeVariables(NomPosteLocal);
    EXPECT_EQ(NomServeur(), nom);
  }
}

// Whatever the type, the value's last byte is dropped. The lengths around 512 and the 700-byte
// value check reads that go beyond a fixed-size first attempt.
TEST_F(Reglages, LitValeurChaineLitToutesLesLongueursEtEnleveLeDernierOctet) {
  platform::RegistryKey cle = 0;
  ASSERT_EQ(platform::CreateRegistryKey(platform::kHkeyCurrentUser, kCleSentivos, 0,
                                        platform::kKeyAllAccess, &cle),
            platform::kErrorSuccess);
  struct Cas {
    std::uint32_t type;
    std::string donnee;
    std::string texte;
  };
  const std::vector<Cas> cas = {
      {platform::kRegSz, "\0"s, ""},
      {platform::kRegSz, "A\0"s, "A"},
      {platform::kRegSz, std::string(511, 'a') + '\0', std::string(511, 'a')},
      {platform::kRegSz, std::string(512, 'b') + '\0', std::string(512, 'b')},
      {platform::kRegSz, std::string(700, 'c') + '\0', std::string(700, 'c')},
      // Windows' ANSI calls give a string value that lacks its terminator one more.
      {platform::kRegSz, "sans terminateur"s,
       portable::kWindows ? "sans terminateur" : "sans terminateu"},
      {platform::kRegDword, "\x2a\0\0\0"s, "\x2a\0\0"s},
      {platform::kRegBinary, ""s, ""},
      {platform::kRegBinary, std::string(600, '\xFF'), std::string(599, '\xFF')},
  };
  for (const Cas& c : cas) {
    ASSERT_EQ(platform::SetRegistryValue(cle, "Valeur", c.type, c.donnee.data(),
                                         static_cast<std::uint32_t>(c.donnee.size())),
              platform::kErrorSuccess);
    // Starting from "ancien" shows that the output is overwritten, not appended to.
    std::string texte = "ancien";
    EXPECT_EQ(LitValeurChaine(cle, "Valeur", texte), platform::kErrorSuccess) << c.donnee.size();
    EXPECT_EQ(texte, c.texte) << c.donnee.size();

    texte = "ancien";
    // LitChaineRegistre opens the key by root and path and must give the same text.
    EXPECT_TRUE(LitChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, "Valeur", texte, true));
    EXPECT_EQ(texte, c.texte) << c.donnee.size();
  }
  std::string texte = "ancien";
  // A missing value returns file-not-found and leaves the output empty.
  EXPECT_EQ(LitValeurChaine(cle, "Absente", texte), platform::kErrorFileNotFound);
  EXPECT_EQ(texte, "");
  platform::CloseRegistryKey(cle);
}

TEST_F(Reglages, LesEchecsDuRegistreLaissentLeurCode) {
  std::string texte = "ancien";
  // A failed read empties the output and keeps its error code for DerniereErreurRegistre.
  EXPECT_FALSE(
      LitChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, "NomServeur", texte, false));
  EXPECT_EQ(texte, "");
  EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorFileNotFound);

  // Without "create" a missing key is not made.
  EXPECT_FALSE(EcritChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, false, "NomServeur",
                                   "SRV", false));
  EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorFileNotFound);
  // A failed write without the create flag makes no hive file at all.
  EXPECT_FALSE(std::filesystem::exists(FRegistre.RucheUtilisateur()));

  ASSERT_TRUE(EcritChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, true, "NomServeur",
                                  "SRV", true));
  EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorSuccess);
  texte = "ancien";
  EXPECT_FALSE(LitChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, "Autre", texte, false));
  EXPECT_EQ(texte, "");
  EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorFileNotFound);

  // Only on POSIX, where the hive is a file that the test can spoil.
  if (!portable::kWindows) {
    // A hive file that does not parse is never written over.
    RegistreTemporaire::Ecrit(FRegistre.RucheUtilisateur(), "REGEDIT4\n[HKEY_CURRENT_USER\n");
    // A corrupt hive file is left as it is, and the save reports registry-corrupt.
    EXPECT_FALSE(SauveNomServeur());
    EXPECT_EQ(DerniereErreurRegistre(), platform::kErrorRegistryCorrupt);
  }
}

TEST_F(Reglages, NomOrdinateurEstVideQuandLeSystemeNEnDonnePas) {
  EXPECT_EQ(NomOrdinateur(NomPosteLocal), kNomOrdinateur);
  EXPECT_EQ(NomOrdinateur(NomIntrouvable), "");
  // With no computer name and no other source, the server name stays empty.
  ChargeVariables(NomIntrouvable);
  EXPECT_EQ(NomServeur(), "");
  // The system's own name always fits, however long the host name.
  EXPECT_FALSE(NomOrdinateur().empty());
}

} // namespace
