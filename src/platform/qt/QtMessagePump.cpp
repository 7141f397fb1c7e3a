#include "platform/qt/QtMessagePump.h"

#include "platform/MessagePump.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

namespace platform {
namespace {

bool IsKeyboard(const QEvent* event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::InputMethod:
    return true;
  case QEvent::ContextMenu:
    return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
  default:
    return false;
  }
}

// Mouse input to the client areas only: the NonClientArea events of the window frames (title
// bar, borders, close box) are not in this list and go through.
bool IsMouse(const QEvent* event) {
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
    return true;
  case QEvent::ContextMenu:
    return static_cast<const QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard;
  default:
    return false;
  }
}

// Installed on the application object for the length of one pump: drops the input that the
// filters name and holds back a quit request.
class PumpFilter : public QObject {
public:
  explicit PumpFilter(std::uint8_t filterFlags) : FFilters(filterFlags) {}

  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Quit && target == QCoreApplication::instance()) {
      quit = true;
      return true;
    }
    if ((FFilters & kPumpDropKeyboard) && IsKeyboard(event))
      return true;
    if ((FFilters & kPumpDropMouse) && IsMouse(event))
      return true;
    return false;
  }

  bool quit = false;

private:
  std::uint8_t FFilters;
};

// Posted behind the pending events, it ends the probe loop of the pump when it is reached.
class QueueEnd : public QObject {
public:
  explicit QueueEnd(QEventLoop& loop) : FLoop(loop) {}

  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  bool event(QEvent* event) override {
    if (event->type() != Type())
      return QObject::event(event);
    // An exit() asked by a handler of the same batch has already stopped the loop.
    reached = FLoop.isRunning();
    FLoop.exit(0);
    return true;
  }

  bool reached = false;

private:
  QEventLoop& FLoop;
};

} // namespace

std::int32_t PumpQtMessages(std::uint8_t filters) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr)
    return 0;
  PumpFilter filter(filters);
  application->installEventFilter(&filter);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  bool quitRequested = false;
  if (!filter.quit) {
    // A QCoreApplication::exit() asked by a handler flags the running loops without an event;
    // it shows to a loop that starts now, which then returns at once instead of reaching the
    // marker posted for it. (Only a loop that does run drops pending quit events, and the
    // filter has taken those already.)
    QEventLoop probe;
    QueueEnd end(probe);
    QCoreApplication::postEvent(&end, new QEvent(QueueEnd::Type()), Qt::LowEventPriority);
    probe.exec();
    quitRequested = !end.reached;
  }
  application->removeEventFilter(&filter);
  if (filter.quit) {
    // Held back during the pump, handed on to the main loop.
    QCoreApplication::postEvent(application, new QEvent(QEvent::Quit));
    return kPumpQuit;
  }
  return quitRequested ? kPumpQuit : 0;
}

void InstallQtMessagePump() {
  InstallMessagePump(PumpQtMessages);
}

} // namespace platform
