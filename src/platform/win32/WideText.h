#pragma once

#include "platform/Ansi.h"

#include <string>
#include <string_view>

namespace platform {

// The program's texts are Windows-1252 whatever the system's ANSI code page: every call to the
// system goes through its wide entry point, with the text converted here, never through an
// "A" entry point, which would use the system's code page instead.

inline std::wstring Wide(std::string_view ansi) {
  const std::u16string text = Utf16FromAnsi(ansi);
  return std::wstring(text.begin(), text.end());
}

inline std::string Narrow(std::wstring_view wideText) {
  return AnsiFromUtf16(std::u16string(wideText.begin(), wideText.end()));
}

} // namespace platform
