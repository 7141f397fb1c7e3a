#pragma once

#include "trace/Recherche.h"

#include <cstring>
#include <string_view>

// Cuts the text of a trace file into lines and hands each one to the caller, first to last.
// The text ends at its first NUL byte. A line ends at CR LF, at a lone CR and at a lone LF:
// some writers never emit LF. A last line without a break counts; a break at the very end adds
// no empty line. Returns the length of the text, up to its NUL or whole.
template <typename Action> std::size_t DecoupeLignes(std::string_view texte, Action&& action) {
  const char* const lisible = texte.data();
  const char* debut = lisible;
  const char* const fin = debut + texte.size();
  // The NUL is sought with the breaks, in the same pass over the bytes.
  while (debut < fin) {
    const char* const coupure = ChercheFinDeLigne(debut, fin, lisible);
    if (coupure != fin && *coupure == '\0') {
      if (coupure > debut) {
        action(std::string_view(debut, static_cast<std::size_t>(coupure - debut)));
      }
      return static_cast<std::size_t>(coupure - lisible);
    }
    action(std::string_view(debut, static_cast<std::size_t>(coupure - debut)));
    if (coupure == fin) {
      break;
    }
    debut = coupure + 1;
    if (*coupure == '\r' && debut < fin && *debut == '\n') {
      ++debut;
    }
  }
  return texte.size();
}
