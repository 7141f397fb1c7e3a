#pragma once

#include "trace/Recherche.h"

#include <cstring>
#include <string_view>

// Cuts the text of a trace file into lines and hands each one to the caller, first to last.
// The text ends at its first NUL byte. A line ends at CR LF, at a lone CR and at a lone LF:
// some writers never emit LF. A last line without a break counts; a break at the very end adds
// no empty line.
template <typename Action> void DecoupeLignes(std::string_view texte, Action&& action) {
  if (texte.empty()) {
    return;
  }
  const char* const lisible = texte.data();
  const char* debut = lisible;
  const char* fin = debut + texte.size();
  if (const void* nul = std::memchr(debut, 0, texte.size())) {
    fin = static_cast<const char*>(nul);
  }
  while (debut < fin) {
    const char* coupure = ChercheFinDeLigne(debut, fin, lisible);
    action(std::string_view(debut, static_cast<std::size_t>(coupure - debut)));
    if (coupure == fin) {
      break;
    }
    debut = coupure + 1;
    if (*coupure == '\r' && debut < fin && *debut == '\n') {
      ++debut;
    }
  }
}
