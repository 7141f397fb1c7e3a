#pragma once

#include <string>
#include <string_view>

namespace platform {

// Texts inside the program are 8-bit texts in the ANSI code page, Windows-1252, as the trace
// files are, on every system. The platform layer converts at each boundary with the system:
// from and to UTF-8 here (file names, arguments, terminals), from and to UTF-16 on Windows,
// through the wide entry points, never through the "A" ones, which would use the system's own
// ANSI code page.

/// Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined (81, 8D, 8F,
/// 90, 9D) become the C1 control of the same number, so every byte survives a round trip.
std::string AnsiToUtf8(std::string_view ansi);

/// UTF-8 to Windows-1252. A character that the code page lacks, and every byte that is not part
/// of a well-formed sequence (DecodeUtf8), becomes "?". Meant for display: a name that the
/// system gave is used by its own bytes, never by a decoded and re-encoded copy.
std::string Utf8ToAnsi(std::string_view utf8);

/// Windows-1252 bytes to UTF-16, one code unit a byte, decoded as AnsiToUtf8 decodes them.
std::u16string Utf16FromAnsi(std::string_view ansi);

/// UTF-16 to Windows-1252. A character that the code page lacks becomes "?", one for a
/// surrogate pair, one for a lone surrogate.
std::string AnsiFromUtf16(std::u16string_view utf16);

/// Decodes the UTF-8 sequence that starts at text[position]. Only well-formed sequences are
/// taken, as the Unicode standard defines them: no overlong form, no surrogate, nothing above
/// U+10FFFF, no sequence cut short. Returns the sequence's length in bytes with its code point,
/// or 0 when the bytes there are not such a sequence (or position is at the end).
std::size_t DecodeUtf8(std::string_view text, std::size_t position, char32_t& codePoint);

/// True when the whole text is well-formed UTF-8 (DecodeUtf8).
bool IsWellFormedUtf8(std::string_view text);

/// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

/// Shorthand for the program's own literal texts, written in UTF-8 in the sources.
inline std::string Ansi(std::string_view utf8) {
  return Utf8ToAnsi(utf8);
}

/// The Unicode code point of one Windows-1252 byte.
char32_t AnsiCodePoint(unsigned char byte);

} // namespace platform
