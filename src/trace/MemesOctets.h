#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

/// Whether the two texts hold the same bytes. The short texts of trace entries (dates, station
/// names, users) are compared in a few words without a library call, and a text is equal to
/// itself at once, however long: entries of one load often share their date text.
inline bool MemesOctets(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) {
    return false;
  }
  const char* const x = a.data();
  const char* const y = b.data();
  if (x == y || n == 0) {
    return true;
  }
  const auto mot = [](const char* p) {
    std::uint64_t valeur;
    std::memcpy(&valeur, p, sizeof valeur);
    return valeur;
  };
  if (n >= 8 && n <= 16) {
    return ((mot(x) ^ mot(y)) | (mot(x + n - 8) ^ mot(y + n - 8))) == 0;
  }
  if (n > 16 && n <= 32) {
    return ((mot(x) ^ mot(y)) | (mot(x + 8) ^ mot(y + 8)) | (mot(x + n - 16) ^ mot(y + n - 16)) |
            (mot(x + n - 8) ^ mot(y + n - 8))) == 0;
  }
  return std::memcmp(x, y, n) == 0;
}
