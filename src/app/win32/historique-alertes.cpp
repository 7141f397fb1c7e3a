#include "app/LigneFenetre.h"
#include "history/win32/FListeClientsAlerte.h"
#include "platform/Environment.h"
#include "platform/win32ui/Controls.h"

#include <string>
#include <utility>
#include <vector>

// The history window; the program ends when it closes.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int commandeAffichage) {
  INITCOMMONCONTROLSEX controles = {sizeof controles, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controles);
  platform::SetCommandLineFromSystem();
  // The one option, --sans-cache, goes before the directory.
  std::vector<std::string> arguments = platform::CommandLineArguments();
  TReglagesChargement reglages;
  reglages.Cache = RetireSansCache(arguments) ? TUsageCache::Aucun : TUsageCache::LectureEcriture;
  platform::SetCommandLine(std::move(arguments));

  TFormListeClientsAlerte fenetre(platform::CommandLineArguments(),
                                  TReglagesTest{PortServeur, DelaiLectureTest},
                                  RafraichissementIncremental(reglages));
  fenetre.TermineLeProgrammeALaFermeture();
  fenetre.Montre(commandeAffichage);
  return platform::RunMessageLoop();
}
