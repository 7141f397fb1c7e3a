// The settings over the real Windows system: its %WINDIR%, its registry (in a registry of the
// test's own) and its computer name.

#include "../../platform/RegistreTemporaire.h"
#include "platform/AsciiCase.h"
#include "platform/Environment.h"
#include "settings/Registre.h"
#include "settings/Variables.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace {

void Arguments(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "alertes.exe");
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  platform::SetCommandLine(static_cast<int>(arguments.size()), argv.data());
}

// The value as the system's registry holds it, read without the program's own routines.
std::string ValeurSysteme(HKEY racine, const char* nom) {
  char tampon[256] = {};
  DWORD taille = sizeof tampon;
  DWORD type = 0;
  if (::RegGetValueA(racine, "SOFTWARE\\Varnesk\\Pelorin\\Sentivos", nom, RRF_RT_ANY, &type, tampon,
                     &taille) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return "(absente)";
  }
  return std::string(tampon);
}

class ReglagesWindows : public ::testing::Test {
protected:
  void SetUp() override {
    Arguments({});
    ReinitialiseVariables();
  }
  void TearDown() override {
    Arguments({});
    ReinitialiseVariables();
  }
  RegistreTemporaire FRegistre;
};

TEST_F(ReglagesWindows, SansArgumentLeRepertoireDeWindowsDuSysteme) {
  char windir[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableA("WINDIR", windir, sizeof windir), 0u);
  ChargeVariables();
  EXPECT_EQ(RepertoireAlertes(), std::string(windir) + "\\Alertes");
  // C:\windows under Wine, C:\WINDOWS on most Windows systems.
  EXPECT_TRUE(platform::SameAsciiCaseless(RepertoireAlertes(), "C:\\windows\\Alertes"))
      << RepertoireAlertes();
}

TEST_F(ReglagesWindows, UnPartageReseauDonneSonServeur) {
  Arguments({"\\\\SERVEUR\\partage\\Alertes"});
  ChargeVariables();
  EXPECT_EQ(RepertoireAlertes(), "\\\\SERVEUR\\partage\\Alertes");
  EXPECT_EQ(NomServeur(), "SERVEUR");
}

TEST_F(ReglagesWindows, SansValeurNiPartageLeNomDeLOrdinateur) {
  Arguments({"D:\\Traces"});
  ChargeVariables();
  char nom[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD taille = sizeof nom;
  ASSERT_TRUE(::GetComputerNameA(nom, &taille));
  EXPECT_EQ(NomServeur(), nom);
}

TEST_F(ReglagesWindows, LesReplisDuRegistreEtLaSauvegarde) {
  FRegistre.EcritMachine(kCleSentivos, kValeurNomServeur, "SRV-MACHINE");
  Arguments({"\\\\SERVEUR\\partage"});
  ChargeVariables();
  EXPECT_EQ(NomServeur(), "SRV-MACHINE");

  // The close writes the per-user value, which the next start reads first.
  NomServeur() = "SRV-\xC9T\xC9";
  ASSERT_TRUE(SauveNomServeur());
  EXPECT_EQ(ValeurSysteme(HKEY_CURRENT_USER, "NomServeur"), "SRV-\xC9T\xC9");
  EXPECT_EQ(ValeurSysteme(HKEY_LOCAL_MACHINE, "NomServeur"), "SRV-MACHINE");
  ReinitialiseVariables();
  ChargeVariables();
  EXPECT_EQ(NomServeur(), "SRV-\xC9T\xC9");

  // An empty per-user value falls back to the machine's.
  NomServeur().clear();
  ASSERT_TRUE(SauveNomServeur());
  EXPECT_EQ(ValeurSysteme(HKEY_CURRENT_USER, "NomServeur"), "");
  ReinitialiseVariables();
  ChargeVariables();
  EXPECT_EQ(NomServeur(), "SRV-MACHINE");
}

} // namespace
