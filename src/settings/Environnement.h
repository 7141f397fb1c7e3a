#pragma once

#include "platform/Environment.h"

#include <cstdint>
#include <string>

// The Windows environment that the settings fall back on when the command line and the
// registry say nothing.

/// The Windows directory without a trailing separator. The first one found is kept for the
/// rest of the process; when "%WINDIR%" cannot be expanded the stand-in directory is returned
/// (and not kept, so the next call tries again).
std::string RepertoireWindows();

/// Asks for the computer name in the manner of GetComputerName (see platform::ComputerName):
/// the system's by default, another one in tests.
using DemandeNomOrdinateur = bool (*)(char* buffer, std::uint32_t& size);

/// The local computer name, or empty when the system gives none that fits.
std::string NomOrdinateur(DemandeNomOrdinateur demande = platform::ComputerName);

/// Forgets the kept Windows directory (for tests).
void OublieRepertoireWindows();
