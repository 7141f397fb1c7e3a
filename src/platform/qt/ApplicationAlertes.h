#pragma once

#include <QApplication>

namespace platform {

// The application object of the programs with windows: a failure that an event handler leaves
// unhandled is shown in an error box instead of ending the program.
class ApplicationAlertes : public QApplication {
  Q_OBJECT

public:
  ApplicationAlertes(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace platform
