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
  // The arguments in the program's code page, Windows-1252, whatever the system's. The one
  // option, --sans-cache, goes before the directory.
  int nombre = 0;
  LPWSTR* larges = ::CommandLineToArgvW(::GetCommandLineW(), &nombre);
  std::vector<std::string> arguments;
  TReglagesChargement reglages;
  reglages.Cache = TUsageCache::LectureEcriture;
  for (int i = 0; i < nombre; ++i) {
    const std::string argument = platform::AnsiFromWide(larges[i]);
    if (i > 0 && arguments.size() == 1 && argument == "--sans-cache") {
      reglages.Cache = TUsageCache::Aucun;
    } else {
      arguments.push_back(argument);
    }
  }
  ::LocalFree(larges);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  platform::SetCommandLine(static_cast<int>(arguments.size()), argv.data());

  TFormListeClientsAlerte fenetre(platform::CommandLineArguments(),
                                  TReglagesTest{PortServeur, DelaiLectureTest},
                                  RafraichissementIncremental(reglages));
  fenetre.TermineLeProgrammeALaFermeture();
  fenetre.Montre(commandeAffichage);
  return platform::RunMessageLoop();
}
