#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// The windows show Unicode; the program's texts are ANSI (Windows-1252). These two are the only
// crossings between them.

/// An ANSI text as the widgets show it.
QString QStringFromAnsi(std::string_view ansi);
/// What the user typed, as an ANSI text ("?" for a character the code page lacks).
std::string AnsiFromQString(const QString& text);

} // namespace platform
