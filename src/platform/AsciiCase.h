#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

// Letter case of the 26 ASCII letters only, whatever the code page: file patterns, host names,
// variable names and the rows' text order fold case this way and no other.

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// True when both texts have the same bytes once their ASCII letters are folded.
constexpr bool SameAsciiCaseless(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

} // namespace platform
