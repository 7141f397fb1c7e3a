#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

namespace platform {

// The application object of the programs with windows. A failure that an event handler does
// not handle is shown in the error box, with the failure's text, once the event that started
// the handler has been delivered; the program and its windows go on as they were.
//
// The widgets are built without exception support, so a failure must not unwind through them:
// handlers run their body through RunHandler, which hands the failure over here. A failure that
// reaches notify() all the same is caught there and shown in the same way.
class Application : public QApplication {
  Q_OBJECT

public:
  Application(int& argc, char** argv);
  ~Application() override;

  bool notify(QObject* receiver, QEvent* event) override;

  /// Keeps failure to be shown when the event being delivered has been handled; shown at once
  /// when no event is being delivered.
  void ReportFailure(std::exception_ptr failure);

private:
  int FDepth = 0; // events being delivered, nested
  std::exception_ptr FPending;
  int FPendingDepth = 0;
};

/// The text of the error box for a failure: the failure's own text (ANSI).
QString FailureText(std::exception_ptr failure);

/// Hands a failure that an event handler leaves unhandled to the application object, or shows
/// it at once when the application is not an Application.
void ReportUnhandledFailure(std::exception_ptr failure);

/// Runs the body of an event handler; a failure it lets through goes to
/// ReportUnhandledFailure instead of unwinding through the toolkit.
template <class Body> void RunHandler(Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    ReportUnhandledFailure(std::current_exception());
  }
}

} // namespace platform
