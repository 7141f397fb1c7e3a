/*
 * Converts text between a single-byte code page and Unicode (UTF-8 and UTF-16). Bytes below 0x80
 * and from 0xA0 to 0xFF stand for the code point of the same value, while bytes 0x80 to 0x9F are
 * looked up in kHighHalf. Going back, ToAnsi searches that table and gives '?' for anything it
 * cannot map. AnsiToUtf8 builds on AppendUtf8, while Utf8ToAnsi and IsWellFormedUtf8 build on
 * DecodeUtf8, which accepts only strict UTF-8.
 */
#include "platform/Ansi.h"

#include <array>

namespace platform {
namespace {

// Code points of the bytes 80 to 9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ToAnsi(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    return static_cast<char>(c);
  }
  // Linear search over the 32 entries; the index found is the byte's offset from 0x80.
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == c) {
      return static_cast<char>(0x80 + i);
    }
  }
  // Anything outside the code page, such as U+4E2D, becomes '?'.
  return '?';
}

} // namespace

char32_t AnsiCodePoint(unsigned char byte) {
  // For example, 0x41 gives U+0041 and 0xE9 gives U+00E9 unchanged.
  return byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : byte;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  // A guess only: each byte from 0x80 up takes two or three UTF-8 bytes, so the string may still
  // grow.
  out.reserve(ansi.size() + ansi.size() / 8);
  for (char c : ansi) {
    AppendUtf8(out, AnsiCodePoint(static_cast<unsigned char>(c)));
  }
  return out;
}

std::u16string Utf16FromAnsi(std::string_view ansi) {
  // One unit per byte is enough, since every code point of the page is below 0x10000.
  std::u16string out(ansi.size(), u'\0');
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    out[i] = static_cast<char16_t>(AnsiCodePoint(static_cast<unsigned char>(ansi[i])));
  }
  return out;
}

std::string AnsiFromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    // A valid surrogate pair is a character outside the page: it gives a single '?' and its low
    // half is skipped.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      ++i;
      out += '?';
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += '?';
    } else {
      out += ToAnsi(c);
    }
  }
  return out;
}

// U+00E9 gives 0xC0|3 = C3 and 0x80|0x29 = A9; code points from AnsiCodePoint never need the
// four-byte form.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Returns the number of bytes decoded, or 0 at the end of text, on a bad byte or on a truncated
// sequence; codePoint is only written on success.
std::size_t DecodeUtf8(std::string_view text, std::size_t position, char32_t& codePoint) {
  if (position >= text.size()) {
    return 0;
  }
  const auto b = static_cast<unsigned char>(text[position]);
  if (b < 0x80) {
    codePoint = b;
    return 1;
  }
  // The lead byte gives the length and the range allowed to the second byte, which is what
  // rules out overlong forms (C0, C1, E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and code
  // points above U+10FFFF (F4 90-BF, F5-FF).
  std::size_t textLength = 0;
  unsigned char bottomEdge = 0x80;
  unsigned char topEdge = 0xBF;
  char32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    textLength = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    textLength = 3;
    c = b & 0x0F;
    bottomEdge = b == 0xE0 ? 0xA0 : 0x80;
    topEdge = b == 0xED ? 0x9F : 0xBF;
  } else if (b >= 0xF0 && b <= 0xF4) {
    textLength = 4;
    c = b & 0x07;
    bottomEdge = b == 0xF0 ? 0x90 : 0x80;
    topEdge = b == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // A sequence cut off by the end of text is refused rather than read past it.
  if (text.size() - position < textLength) {
    return 0;
  }
  for (std::size_t k = 1; k < textLength; ++k) {
    const auto rest = static_cast<unsigned char>(text[position + k]);
    if (rest < bottomEdge || rest > topEdge) {
      return 0;
    }
    // Only the second byte has a narrowed range; the third and fourth take any continuation byte.
    bottomEdge = 0x80;
    topEdge = 0xBF;
    // E4 B8 AD builds 4, then 0x138, then 0x4E2D.
    c = (c << 6) | (rest & 0x3F);
  }
  codePoint = c;
  return textLength;
}

// Empty text counts as well formed.
bool IsWellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  char32_t c = 0;
  while (i < text.size()) {
    const std::size_t n = DecodeUtf8(text, i, c);
    if (n == 0) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(utf8, i, c);
    if (n == 0) {
      out += '?';
      // One '?' per refused byte: E2 28 gives '?' for E2, then '(' for 0x28.
      ++i;
      continue;
    }
    out += ToAnsi(c);
    i += n;
  }
  return out;
}

} // namespace platform
