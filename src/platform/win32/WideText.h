#pragma once

#include "platform/Ansi.h"

#include <cstddef>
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

// A folder that the system gives (the one for temporary files, the user's local application
// data) may be named with characters that Windows-1252 lacks (C:\Users\Łukasz\...). Its path
// keeps them in the program's text: each such UTF-16 unit is written as kWidePathEscape and
// four hexadecimal digits. The escape is a control character, which no Windows file name holds,
// so it never stands for itself in a path that names a file.
inline constexpr char kWidePathEscape = '\x01';

/// A path as the program holds it, as the wide entry points take it: as Wide, with the escaped
/// units given back.
inline std::wstring WidePath(std::string_view path) {
  std::wstring result;
  result.reserve(path.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != kWidePathEscape || path.size() - i < 5) {
      continue;
    }
    unsigned unit = 0;
    bool hexadecimal = true;
    for (std::size_t j = i + 1; j < i + 5 && hexadecimal; ++j) {
      const char c = path[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      hexadecimal = digit >= 0;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    if (hexadecimal) {
      result += Wide(path.substr(start, i - start));
      result += static_cast<wchar_t>(unit);
      start = i + 5;
      i += 4;
    }
  }
  result += Wide(path.substr(start));
  return result;
}

/// A path that the system gives, in the program's text without loss (see kWidePathEscape).
inline std::string NarrowPath(std::wstring_view wideText) {
  std::string result;
  for (const wchar_t unit : wideText) {
    const std::u16string one(1, static_cast<char16_t>(unit));
    const std::string ansi = AnsiFromUtf16(one);
    if (unit != static_cast<wchar_t>(kWidePathEscape) && Utf16FromAnsi(ansi) == one) {
      result += ansi;
      continue;
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    result += kWidePathEscape;
    for (int shift = 12; shift >= 0; shift -= 4) {
      result += kDigits[(static_cast<unsigned>(unit) >> shift) & 0xF];
    }
  }
  return result;
}

} // namespace platform
