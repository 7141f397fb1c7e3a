#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// The program's message boxes go through one replaceable function, so that tests can read
// what would have been shown instead of waiting on a modal box.

enum class MessageBoxKind {
  Message, // a simple modal box with an OK button
  Error,   // the error box for a failure that an event handler left unhandled
};

using MessageBoxFunction =
    std::function<void(QWidget* parent, MessageBoxKind kind, const QString& text)>;

/// Shows text in a simple modal box with an OK button, captioned with the application's name.
void ShowMessage(QWidget* parent, const QString& text);
/// Shows the text of an unhandled failure in a modal error box.
void ShowErrorBox(QWidget* parent, const QString& text);

/// Installs the function that shows the boxes (an empty one restores the real boxes); returns
/// the one it replaces.
MessageBoxFunction InstallMessageBox(MessageBoxFunction show);

} // namespace platform
