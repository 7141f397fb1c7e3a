#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Puts n values in the order of the sorted keys, the low bits of each key (under masque) being
// the position of its value before the sort. The values are copied first into the scratch room
// (at least n * sizeof(Valeur) bytes, any alignment), packed at their own size: a pointer takes
// four bytes on a 32-bit target and eight on a 64-bit one.
template <typename Valeur>
void ReordonneSelonCles(Valeur* valeurs, std::size_t n, const std::uint64_t* cles,
                        std::uint64_t masque, void* brouillon) {
  static_assert(sizeof(Valeur) <= sizeof(std::uint64_t));
  std::memcpy(brouillon, valeurs, n * sizeof(Valeur));
  const char* const copie = static_cast<const char*>(brouillon);
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(&valeurs[i], copie + (cles[i] & masque) * sizeof(Valeur), sizeof(Valeur));
  }
}
