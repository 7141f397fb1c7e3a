#include "history/gui/FListeClientsAlerte.h"
#include "platform/Environment.h"
#include "platform/qt/ApplicationAlertes.h"
#include "platform/qt/QtMessagePump.h"

// The history window; the program ends when it closes.
int main(int argc, char** argv) {
  platform::ApplicationAlertes application(argc, argv);
  // Windows stay alive while a frame of the connection test is being written.
  platform::InstallQtMessagePump();
  // Taken after the toolkit has removed its own options, so that none becomes the directory.
  platform::SetCommandLine(argc, argv);
  TFormListeClientsAlerte fenetre(TReglagesTest{PortServeur, DelaiLectureTest});
  fenetre.show();
  return application.exec();
}
