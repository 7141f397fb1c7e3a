#include "Version.h"
#include "app/LigneFenetre.h"
#include "history/qt/FListeClientsAlerte.h"
#include "platform/Environment.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/QtMessagePump.h"

#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kAide = R"(Usage : historique-alertes [options] [RÉPERTOIRE]

Montre l'historique des alertes envoyées, lu dans les fichiers de traces Alertes*.log de
RÉPERTOIRE, et teste le serveur d'alertes (« Tester... »). Sans RÉPERTOIRE : $WINDIR/Alertes,
ou /var/log/Alertes quand WINDIR n'est pas défini.

Options :
  --capture FICHIER  enregistre une image PNG de la fenêtre dès qu'elle est affichée, puis
                     quitte sans rien enregistrer d'autre ; un message (répertoire des traces
                     absent...) va sur la sortie d'erreur au lieu d'une boîte
  --sans-cache       lit toutes les traces au départ, sans lire ni écrire le cache des traces
  --help             affiche cette aide
  --version          affiche la version

Le cache des traces garde ce que la fenêtre a lu, pour qu'au démarrage suivant elle ne lise
que ce qui a changé : un fichier par répertoire de traces dans $XDG_CACHE_HOME/alertes/
(~/.cache/alertes/ sans XDG_CACHE_HOME), lisible par l'utilisateur seul, écrit après la
première lecture et à la fermeture. Un cache coupé, abîmé ou d'une autre version est ignoré.

Les options de Qt s'écrivent avec un seul tiret (-platform offscreen, -style fusion...).
Codes de sortie : 0 fenêtre fermée ; 1 avec --capture, message au démarrage ou image impossible
à enregistrer ; 2 arguments incorrects.
)";

// One line on stderr for a wrong command line; the status of a usage error.
int ErreurUsage(const std::string& erreur) {
  std::fprintf(stderr, "historique-alertes : %s ; voir « historique-alertes --help »\n",
               erreur.c_str());
  return 2;
}

} // namespace

// The history window; the program ends when it closes.
int main(int argc, char** argv) {
  TLigneFenetre ligne = LitLigneFenetre(argc, argv);
  switch (ligne.Action) {
  case TLigneFenetre::TAction::Aide:
    std::fputs(kAide.data(), stdout);
    return 0;
  case TLigneFenetre::TAction::Version:
    std::printf("%s\n", LigneVersion("historique-alertes").c_str());
    return 0;
  case TLigneFenetre::TAction::Usage:
    return ErreurUsage(ligne.Erreur);
  case TLigneFenetre::TAction::Fenetre:
    break;
  }

  int nombre = static_cast<int>(ligne.PourBoiteAOutils.size()) - 1;
  platform::Application application(nombre, ligne.PourBoiteAOutils.data());
  // The installed menu entry and icon stand for the program's windows on the desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("historique-alertes"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("historique-alertes")));
  // Windows stay alive while a frame of the connection test is being written.
  platform::InstallQtMessagePump();
  // Taken after the toolkit has removed its own options, so that none becomes the directory.
  std::vector<std::string> arguments;
  std::string erreur;
  if (!ArgumentsFenetre(nombre, ligne.PourBoiteAOutils.data(), arguments, erreur)) {
    return ErreurUsage(erreur);
  }
  platform::SetCommandLine(std::move(arguments));
  const std::string& capture = ligne.Capture;

  bool message = false;
  if (!capture.empty()) {
    // Nobody is there to close a box: its text goes to the error output instead.
    platform::InstallMessageBox(
        [&message](QWidget*, platform::MessageBoxKind, const QString& texte) {
          std::fprintf(stderr, "historique-alertes : %s\n", texte.toUtf8().constData());
          message = true;
        });
  }
  TReglagesChargement reglages;
  reglages.Cache = ligne.SansCache ? TUsageCache::Aucun : TUsageCache::LectureEcriture;
  TFormListeClientsAlerte fenetre(platform::CommandLineArguments(),
                                  TReglagesTest{PortServeur, DelaiLectureTest},
                                  RafraichissementIncremental(reglages));
  fenetre.show();
  if (!capture.empty()) {
    // Once the window is up: its picture, then the end without a close, so nothing is saved.
    QTimer::singleShot(0, &fenetre, [&fenetre, &capture, &message] {
      const bool ecrite = fenetre.grab().save(QFile::decodeName(capture.c_str()), "PNG");
      if (!ecrite) {
        std::fprintf(stderr, "historique-alertes : image impossible à enregistrer : %s\n",
                     capture.c_str());
      }
      QCoreApplication::exit(ecrite && !message ? 0 : 1);
    });
  }
  return application.exec();
}
