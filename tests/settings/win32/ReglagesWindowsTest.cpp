// The settings over the real Windows system: its %WINDIR%, its registry (in a registry of the
// test's own) and its computer name.

#include "platform/AsciiCase.h"
#include "platform/Environment.h"
#include "settings/Registre.h"
#include "settings/Variables.h"
#include "support/RegistreTemporaire.h"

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

// Runs the system's own registry tool, reg.exe, with these arguments; its exit code.
DWORD Reg(std::string arguments) {
  std::string ligne = "reg.exe " + arguments;
  STARTUPINFOA demarrage{};
  demarrage.cb = sizeof demarrage;
  PROCESS_INFORMATION processus{};
  if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &demarrage, &processus)) {
    return ::GetLastError();
  }
  ::WaitForSingleObject(processus.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(processus.hProcess, &code);
  ::CloseHandle(processus.hThread);
  ::CloseHandle(processus.hProcess);
  return code;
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

// The machine's value as a 32-bit installer writes it, in the 32-bit view of the machine's keys
// (written here by reg.exe, in the test prefix's registry): a 64-bit build reads it there, and
// the close stores it for the user instead of the computer's name.
TEST_F(ReglagesWindows, LaValeurMachineEstCelleDeLaVue32Bits) {
  // The machine's own keys for this test; the user's stay the test's.
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  const std::string cle = "HKLM\\SOFTWARE\\Varnesk\\Pelorin\\Sentivos";
  if (Reg("add " + cle + " /v NomServeur /d SRV-32 /reg:32 /f") != 0) {
    GTEST_SKIP() << "reg.exe cannot write the machine's keys here (an administrator's right)";
  }
  Arguments({"D:\\Traces"});
  ChargeVariables();
  const std::string lu = NomServeur();
  const bool sauve = SauveNomServeur();
  Reg("delete " + cle + " /v NomServeur /reg:32 /f");
  EXPECT_EQ(lu, "SRV-32");
  EXPECT_TRUE(sauve);
  EXPECT_EQ(ValeurSysteme(HKEY_CURRENT_USER, "NomServeur"), "SRV-32");
}

} // namespace
