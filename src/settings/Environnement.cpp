/*
 * Finds the Windows directory by expanding "%WINDIR%" and keeps the first usable answer in a
 * function-local static for later calls, while the platform's default directory is returned
 * without being kept. Reads the computer name through a function the caller passes, and lets tests
 * forget the kept directory.
 */
#include "settings/Environnement.h"

#include "platform/Environment.h"
#include "platform/Paths.h"

#include <cstdint>

namespace {

constexpr std::uint32_t kTailleRepertoireWindows = 261;
constexpr std::uint32_t kTailleNomOrdinateur = 16;

std::string& RepertoireWindowsConnu() {
  static std::string repertoire;
  return repertoire;
}

} // namespace

std::string RepertoireWindows() {
  std::string& connu = RepertoireWindowsConnu();
  if (!connu.empty()) {
    return connu;
  }
  const std::string parDefaut(platform::kDefaultWindowsDirectory);
  char tampon[kTailleRepertoireWindows];
  const std::uint32_t taille =
      platform::ExpandEnvironment("%WINDIR%", tampon, kTailleRepertoireWindows);
  // A result that did not fit left no text in the buffer: it counts as a failure too.
  if (taille == 0 || taille > kTailleRepertoireWindows) {
    return parDefaut;
  }
  std::string repertoire(tampon);
  if (repertoire.empty() || repertoire.find('%') != std::string::npos) {
    return parDefaut;
  }
  // One trailing separator is dropped, so callers such as ChargeVariables can append a separator
  // and a name themselves.
  if (repertoire.back() == platform::kPathSeparator) {
    repertoire.pop_back();
  }
  connu = repertoire;
  return repertoire;
}

std::string NomOrdinateur(DemandeNomOrdinateur demande) {
  char tampon[kTailleNomOrdinateur];
  std::uint32_t taille = kTailleNomOrdinateur;
  if (!demande(tampon, taille)) {
    return {};
  }
  return std::string(tampon, taille);
}

void OublieRepertoireWindows() {
  RepertoireWindowsConnu().clear();
}
