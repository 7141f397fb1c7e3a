/*
 * Routes both kinds of box through one function-local hook. When a function is installed, Show
 * hands it the parent, kind and text. When the hook is empty, Show builds a modal QMessageBox
 * captioned with the application's display name and runs it.
 */
#include "platform/qt/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace platform {

namespace {

MessageBoxFunction& InstalledBox() {
  static MessageBoxFunction box;
  return box;
}

void Show(QWidget* parent, MessageBoxKind kind, const QString& text) {
  if (const MessageBoxFunction& box = InstalledBox()) {
    box(parent, kind, text);
    return;
  }
  QMessageBox messageBox(kind == MessageBoxKind::Error ? QMessageBox::Critical
                                                       : QMessageBox::NoIcon,
                         QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  // Texts from outside (a server's reply, a trace) are shown as they are, never as markup.
  messageBox.setTextFormat(Qt::PlainText);
  messageBox.exec();
}

} // namespace

void ShowMessage(QWidget* parent, const QString& text) {
  Show(parent, MessageBoxKind::Message, text);
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  Show(parent, MessageBoxKind::Error, text);
}

MessageBoxFunction InstallMessageBox(MessageBoxFunction show) {
  // Returns the previous hook so that a test can put it back afterwards.
  return std::exchange(InstalledBox(), std::move(show));
}

} // namespace platform
