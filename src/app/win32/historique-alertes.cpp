#include "Version.h"
#include "app/LigneFenetre.h"
#include "history/win32/FListeClientsAlerte.h"
#include "platform/Ansi.h"
#include "platform/Console.h"
#include "platform/Environment.h"
#include "platform/win32/WideCommandLine.h"
#include "platform/win32ui/Controls.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kAide = R"(Usage : historique-alertes.exe [options] [RÉPERTOIRE]

Montre l'historique des alertes envoyées, lu dans les fichiers de traces Alertes*.log de
RÉPERTOIRE, et teste le serveur d'alertes (« Tester... »). Sans RÉPERTOIRE : le répertoire
Windows suivi de \Alertes (%WINDIR%\Alertes).

Options :
  --sans-cache  lit toutes les traces au départ, sans lire ni écrire le cache des traces
  --help        affiche cette aide
  --version     affiche la version

Le cache des traces garde ce que la fenêtre a lu, pour qu'au démarrage suivant elle ne lise
que ce qui a changé : un fichier par répertoire de traces dans %LOCALAPPDATA%\alertes\, écrit
après la première lecture et à la fermeture. Un cache coupé, abîmé ou d'une autre version est
ignoré.

Codes de sortie : 0 fenêtre fermée ou aide affichée ; 2 arguments incorrects.
)";

// A text for the user (UTF-8): on the standard output when the program was started with one (a
// redirection), otherwise in a box, since a window program has no console.
void Montre(std::string_view texte, bool erreur) {
  if (platform::WriteStandardStream(
          erreur ? platform::StandardStream::Error : platform::StandardStream::Output, texte)) {
    return;
  }
  const std::string ansi = platform::Utf8ToAnsi(texte);
  if (erreur) {
    platform::ShowErrorBox(nullptr, ansi);
  } else {
    platform::ShowMessage(nullptr, ansi);
  }
}

// The status of a usage error, after its one line (erreur in the program's code page).
int ErreurUsage(const std::string& erreur) {
  Montre("historique-alertes : " + platform::AnsiToUtf8(erreur) +
             " ; voir « historique-alertes --help »\n",
         true);
  return 2;
}

} // namespace

// The history window; the program ends when it closes.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int commandeAffichage) {
  INITCOMMONCONTROLSEX controles = {sizeof controles, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controles);
  // The command line whole, the program's path first, read as the Linux window reads its own.
  std::vector<std::string> arguments;
  const TLigneFenetre ligne = LitLigneFenetreSansBoiteAOutils(
      platform::ArgumentsFromCommandLine(::GetCommandLineW()), arguments);
  switch (ligne.Action) {
  case TLigneFenetre::TAction::Aide:
    Montre(kAide, false);
    return 0;
  case TLigneFenetre::TAction::Version:
    Montre(LigneVersion("historique-alertes") + "\n", false);
    return 0;
  case TLigneFenetre::TAction::Usage:
    return ErreurUsage(ligne.Erreur);
  case TLigneFenetre::TAction::Fenetre:
    break;
  }
  // The picture of the window is the Linux window's; the native window makes none.
  if (!ligne.Capture.empty()) {
    return ErreurUsage(platform::Ansi("--capture n'existe pas sous Windows"));
  }
  platform::SetCommandLine(std::move(arguments));

  TReglagesChargement reglages;
  reglages.Cache = ligne.SansCache ? TUsageCache::Aucun : TUsageCache::LectureEcriture;
  TFormListeClientsAlerte fenetre(platform::CommandLineArguments(),
                                  TReglagesTest{PortServeur, DelaiLectureTest},
                                  RafraichissementIncremental(reglages));
  fenetre.TermineLeProgrammeALaFermeture();
  fenetre.Montre(commandeAffichage);
  return platform::RunMessageLoop();
}
