#pragma once

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte searches over the short spans of a trace line: sixteen bytes at a time where the
// processor allows, never reading outside [debut, fin).

/// The first byte equal to `c` in [debut, fin), or fin.
inline const char* ChercheOctet(const char* debut, const char* fin, char c) {
#if defined(__SSE2__)
  const __m128i motif = _mm_set1_epi8(c);
  for (; fin - debut >= 16; debut += 16) {
    const __m128i bloc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(debut));
    const auto masque = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bloc, motif)));
    if (masque != 0) {
      return debut + std::countr_zero(masque);
    }
  }
#endif
  for (; debut < fin; ++debut) {
    if (*debut == c) {
      return debut;
    }
  }
  return fin;
}

/// The first CR or LF in [debut, fin), or fin.
inline const char* ChercheFinDeLigne(const char* debut, const char* fin) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; fin - debut >= 16; debut += 16) {
    const __m128i bloc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(debut));
    const auto masque = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bloc, cr), _mm_cmpeq_epi8(bloc, lf))));
    if (masque != 0) {
      return debut + std::countr_zero(masque);
    }
  }
#endif
  for (; debut < fin; ++debut) {
    if (*debut == '\r' || *debut == '\n') {
      return debut;
    }
  }
  return fin;
}
