#include "history/win32/FListeClientsAlerte.h"
#include "platform/Environment.h"
#include "platform/win32ui/Controls.h"

#include <shellapi.h>
#include <string>
#include <vector>

// The history window; the program ends when it closes.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int commandeAffichage) {
  INITCOMMONCONTROLSEX controles = {sizeof controles, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controles);
  // The arguments in the program's code page, Windows-1252, whatever the system's.
  int nombre = 0;
  LPWSTR* larges = ::CommandLineToArgvW(::GetCommandLineW(), &nombre);
  std::vector<std::string> arguments;
  for (int i = 0; i < nombre; ++i) {
    arguments.push_back(platform::AnsiFromWide(larges[i]));
  }
  ::LocalFree(larges);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  platform::SetCommandLine(static_cast<int>(arguments.size()), argv.data());

  TFormListeClientsAlerte fenetre(platform::CommandLineArguments(),
                                  TReglagesTest{PortServeur, DelaiLectureTest});
  fenetre.TermineLeProgrammeALaFermeture();
  fenetre.Montre(commandeAffichage);
  return platform::RunMessageLoop();
}
