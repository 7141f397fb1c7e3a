#pragma once

#include <string>
#include <string_view>

namespace platform {

// Texts inside the program are 8-bit texts in the ANSI code page, Windows-1252, as the trace
// files are. The operating system here speaks UTF-8 (file names, arguments, terminals), so the
// platform layer converts at that boundary, as the Win32 "A" entry points do.

/// Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined (81, 8D, 8F,
/// 90, 9D) become the C1 control of the same number, so every byte survives a round trip.
std::string AnsiToUtf8(std::string_view ansi);

/// UTF-8 to Windows-1252. A character that the code page lacks, and every byte of an invalid
/// UTF-8 sequence, becomes "?".
std::string Utf8ToAnsi(std::string_view utf8);

/// Shorthand for the program's own literal texts, written in UTF-8 in the sources.
inline std::string Ansi(std::string_view utf8) {
  return Utf8ToAnsi(utf8);
}

/// The Unicode code point of one Windows-1252 byte.
char32_t AnsiCodePoint(unsigned char byte);

} // namespace platform
