#include "platform/qt/Application.h"

#include "platform/qt/MessageBox.h"
#include "platform/qt/QtAnsi.h"

#include <stdexcept>

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
  ++FDepth;
  bool result = false;
  try {
    result = QApplication::notify(receiver, event);
  } catch (...) {
    ReportFailure(std::current_exception());
  }
  --FDepth;
  // Shown by the delivery that was running when the failure occurred, not by an event
  // delivered inside the handler after it (a repaint must not open a box).
  if (FPending && FPendingDepth > FDepth) {
    const std::exception_ptr failure = std::exchange(FPending, nullptr);
    ShowErrorBox(activeWindow(), FailureText(failure));
  }
  return result;
}

void Application::ReportFailure(std::exception_ptr failure) {
  if (FDepth == 0) {
    ShowErrorBox(activeWindow(), FailureText(failure));
    return;
  }
  if (!FPending) {
    FPending = std::move(failure);
    FPendingDepth = FDepth;
  }
}

QString FailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return QStringFromAnsi(e.what());
  } catch (...) {
    return QStringLiteral("Erreur inconnue");
  }
}

void ReportUnhandledFailure(std::exception_ptr failure) {
  if (auto* application = qobject_cast<Application*>(QCoreApplication::instance())) {
    application->ReportFailure(std::move(failure));
    return;
  }
  ShowErrorBox(QApplication::activeWindow(), FailureText(failure));
}

} // namespace platform
