/*
 * Matches file names against "*" and "?" patterns, folding the case of ASCII letters only.
 */
#include "platform/FileSearch.h"

#include "platform/AsciiCase.h"

namespace platform {

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy matching with one back-track point: the last "*" seen.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star swallows one more character: "a*c" against "abbc" retries c at
      // each b, then matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  // Leftover stars match nothing, so "ab*" takes "ab".
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

} // namespace platform
