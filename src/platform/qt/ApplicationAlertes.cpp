#include "platform/qt/ApplicationAlertes.h"

namespace platform {

ApplicationAlertes::ApplicationAlertes(int& argc, char** argv) : QApplication(argc, argv) {}

bool ApplicationAlertes::notify(QObject* receiver, QEvent* event) {
  return QApplication::notify(receiver, event);
}

} // namespace platform
