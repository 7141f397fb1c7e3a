#pragma once

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte searches over the short spans of a trace line: sixteen bytes at a time where the
// processor allows, never reading outside the readable bytes.

namespace recherche_detail {

#if defined(__SSE2__)
// Bit i set when byte i of the sixteen at p is one of those sought.
template <typename... Octets> inline unsigned Masque(const char* p, Octets... octets) {
  const __m128i bloc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i egaux = _mm_setzero_si128();
  ((egaux = _mm_or_si128(egaux, _mm_cmpeq_epi8(bloc, _mm_set1_epi8(octets)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(egaux));
}
#endif

template <typename... Octets>
inline const char* Cherche(const char* debut, const char* fin, const char* lisible,
                           Octets... octets) {
#if defined(__SSE2__)
  for (; fin - debut >= 16; debut += 16) {
    if (const unsigned masque = Masque(debut, octets...); masque != 0) {
      return debut + std::countr_zero(masque);
    }
  }
  if (debut < fin && lisible != nullptr && fin - lisible >= 16) {
    // The last sixteen readable bytes, of which those before debut are left out.
    const unsigned masque = Masque(fin - 16, octets...) >> (16 - (fin - debut));
    return masque != 0 ? debut + std::countr_zero(masque) : fin;
  }
#endif
  for (; debut < fin; ++debut) {
    if (((*debut == octets) || ...)) {
      return debut;
    }
  }
  return fin;
}

} // namespace recherche_detail

/// The first byte equal to `c` in [debut, fin), or fin. The bytes from `lisible` (at or before
/// debut) may be read too, which spares a byte-by-byte end.
inline const char* ChercheOctet(const char* debut, const char* fin, char c,
                                const char* lisible = nullptr) {
  return recherche_detail::Cherche(debut, fin, lisible, c);
}

/// The first CR, LF or NUL (which ends a trace line too) in [debut, fin), or fin; `lisible` as for
/// ChercheOctet.
inline const char* ChercheFinDeLigne(const char* debut, const char* fin,
                                     const char* lisible = nullptr) {
  return recherche_detail::Cherche(debut, fin, lisible, '\r', '\n', '\0');
}
