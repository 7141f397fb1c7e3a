#include "history/win32/FListeClientsAlerte.h"
#include "platform/Environment.h"
#include "platform/win32ui/Controls.h"

// The history window; the program ends when it closes.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int commandeAffichage) {
  INITCOMMONCONTROLSEX controles = {sizeof controles, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controles);
  platform::SetCommandLineFromSystem();

  TFormListeClientsAlerte fenetre(platform::CommandLineArguments(),
                                  TReglagesTest{PortServeur, DelaiLectureTest});
  fenetre.TermineLeProgrammeALaFermeture();
  fenetre.Montre(commandeAffichage);
  return platform::RunMessageLoop();
}
