#include "platform/qt/QtMessagePump.h"

#include "platform/MessagePump.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

namespace platform {
namespace {

bool EstClavier(const QEvent* event) {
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
bool EstSouris(const QEvent* event) {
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
class FiltrePompe : public QObject {
public:
  explicit FiltrePompe(std::uint8_t filtres) : filtres_(filtres) {}

  bool eventFilter(QObject* cible, QEvent* event) override {
    if (event->type() == QEvent::Quit && cible == QCoreApplication::instance()) {
      quitte = true;
      return true;
    }
    if ((filtres_ & kPumpDropKeyboard) && EstClavier(event))
      return true;
    if ((filtres_ & kPumpDropMouse) && EstSouris(event))
      return true;
    return false;
  }

  bool quitte = false;

private:
  std::uint8_t filtres_;
};

// Posted behind the pending events, it ends the probe loop of the pump when it is reached.
class FinDeFile : public QObject {
public:
  explicit FinDeFile(QEventLoop& boucle) : boucle_(boucle) {}

  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  bool event(QEvent* event) override {
    if (event->type() != Type())
      return QObject::event(event);
    // An exit() asked by a handler of the same batch has already stopped the loop.
    atteinte = boucle_.isRunning();
    boucle_.exit(0);
    return true;
  }

  bool atteinte = false;

private:
  QEventLoop& boucle_;
};

} // namespace

std::int32_t PumpQtMessages(std::uint8_t filters) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr)
    return 0;
  FiltrePompe filtre(filters);
  application->installEventFilter(&filtre);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  bool sortieDemandee = false;
  if (!filtre.quitte) {
    // A QCoreApplication::exit() asked by a handler flags the running loops without an event;
    // it shows to a loop that starts now, which then returns at once instead of reaching the
    // marker posted for it. (Only a loop that does run drops pending quit events, and the
    // filter has taken those already.)
    QEventLoop sonde;
    FinDeFile fin(sonde);
    QCoreApplication::postEvent(&fin, new QEvent(FinDeFile::Type()), Qt::LowEventPriority);
    sonde.exec();
    sortieDemandee = !fin.atteinte;
  }
  application->removeEventFilter(&filtre);
  if (filtre.quitte) {
    // Held back during the pump, handed on to the main loop.
    QCoreApplication::postEvent(application, new QEvent(QEvent::Quit));
    return kPumpQuit;
  }
  return sortieDemandee ? kPumpQuit : 0;
}

void InstallQtMessagePump() {
  InstallMessagePump(PumpQtMessages);
}

} // namespace platform
