/*
 * Shows failures that escape an event's delivery in an error box, but only after the delivery that
 * was running when the failure arrived has returned. notify counts nested deliveries in depth_,
 * and ReportFailure records the depth at which a failure was kept. A failure reported at depth 2,
 * for example, is shown when that delivery returns and leaves depth_ at 1.
 */
#include "platform/qt/ApplicationAlertes.h"

#include "platform/qt/MessageBox.h"
#include "platform/qt/QtAnsi.h"

#include <stdexcept>

namespace platform {

ApplicationAlertes::ApplicationAlertes(int& argc, char** argv) : QApplication(argc, argv) {}

ApplicationAlertes::~ApplicationAlertes() = default;

bool ApplicationAlertes::notify(QObject* receiver, QEvent* event) {
  ++depth_;
  bool result = false;
  try {
    result = QApplication::notify(receiver, event);
  } catch (...) {
    ReportFailure(std::current_exception());
  }
  --depth_;
  // Shown by the delivery that was running when the failure occurred, not by an event
  // delivered inside the handler after it (a repaint must not open a box).
  if (pending_ && pendingDepth_ > depth_) {
    const std::exception_ptr failure = std::exchange(pending_, nullptr);
    ShowErrorBox(activeWindow(), FailureText(failure));
  }
  return result;
}

void ApplicationAlertes::ReportFailure(std::exception_ptr failure) {
  if (depth_ == 0) {
    ShowErrorBox(activeWindow(), FailureText(failure));
    return;
  }
  // While one failure is waiting, any later one is dropped, so a single delivery shows at most one
  // box.
  if (!pending_) {
    pending_ = std::move(failure);
    pendingDepth_ = depth_;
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
  if (auto* application = qobject_cast<ApplicationAlertes*>(QCoreApplication::instance())) {
    application->ReportFailure(std::move(failure));
    return;
  }
  ShowErrorBox(QApplication::activeWindow(), FailureText(failure));
}

} // namespace platform
