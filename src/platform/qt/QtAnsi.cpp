/*
 * Converts between ANSI text and QString by way of UTF-8, leaving the code-page conversion to
 * AnsiToUtf8 and Utf8ToAnsi.
 */
#include "platform/qt/QtAnsi.h"

#include "platform/Ansi.h"

namespace platform {

QString QStringFromAnsi(std::string_view ansi) {
  const std::string utf8 = AnsiToUtf8(ansi);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string AnsiFromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace platform
