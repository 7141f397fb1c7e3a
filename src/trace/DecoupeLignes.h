#pragma once

#include "trace/Recherche.h"

#include <cstdint>
#include <cstring>
#include <string_view>

// Cuts the text of a trace file into lines and hands each one to the caller, first to last.
// A line ends at CR LF, at a lone CR and at a lone LF: some writers never emit LF. A run of NUL
// bytes is no text: it ends the line before it, and the lines after it are read (a writer that
// kept its offset after its file was truncated leaves such a run where the old text was). A
// last line without a break counts; a break at the very end adds no empty line. Returns the
// length of the text: up to the run of NUL bytes that ends it (a tail not written yet), or
// whole. `trou`, when given, is set when a run of NUL bytes stands before other bytes.
template <typename Action>
std::size_t DecoupeLignes(std::string_view texte, Action&& action, bool* trou = nullptr) {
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
      // A run may be long (a truncated file written on at its writer's old offset): eight
      // bytes at a time.
      const char* suite = coupure + 1;
      std::uint64_t mot = 0;
      while (fin - suite >= 8 && (std::memcpy(&mot, suite, 8), mot == 0)) {
        suite += 8;
      }
      while (suite < fin && *suite == '\0') {
        ++suite;
      }
      if (suite == fin) {
        return static_cast<std::size_t>(coupure - lisible);
      }
      if (trou != nullptr) {
        *trou = true;
      }
      debut = suite;
      continue;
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
