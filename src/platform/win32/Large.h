#pragma once

#include "platform/Ansi.h"

#include <string>
#include <string_view>

namespace platform {

// The program's texts are Windows-1252 whatever the system's ANSI code page: every call to the
// system goes through its wide entry point, with the text converted here, never through an
// "A" entry point, which would use the system's code page instead.

inline std::wstring Large(std::string_view ansi) {
  const std::u16string texte = Utf16FromAnsi(ansi);
  return std::wstring(texte.begin(), texte.end());
}

inline std::string Etroit(std::wstring_view large) {
  return AnsiFromUtf16(std::u16string(large.begin(), large.end()));
}

} // namespace platform
