#pragma once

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
  const char* debut = texte.data();
  const char* fin = debut + texte.size();
  if (const void* nul = std::memchr(debut, 0, texte.size())) {
    fin = static_cast<const char*>(nul);
  }
  // The next CR and the next LF are searched once each and kept while they lie ahead, so that
  // a file with only one kind of break is still read in one pass.
  auto cherche = [fin](const char* depuis, char c) {
    const void* trouve = std::memchr(depuis, c, static_cast<std::size_t>(fin - depuis));
    return trouve != nullptr ? static_cast<const char*>(trouve) : fin;
  };
  const char* prochainCR = cherche(debut, '\r');
  const char* prochainLF = cherche(debut, '\n');
  while (debut < fin) {
    if (prochainCR < debut) {
      prochainCR = cherche(debut, '\r');
    }
    if (prochainLF < debut) {
      prochainLF = cherche(debut, '\n');
    }
    const char* coupure = prochainCR < prochainLF ? prochainCR : prochainLF;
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
