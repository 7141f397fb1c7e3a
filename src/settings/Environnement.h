#pragma once

#include <string>

// The Windows environment that the settings fall back on when the command line and the
// registry say nothing.

/// The Windows directory without a trailing separator. The first one found is kept for the
/// rest of the process; when "%WINDIR%" cannot be expanded the stand-in directory is returned
/// (and not kept, so the next call tries again).
std::string RepertoireWindows();

/// The local computer name, or empty when the system gives none that fits.
std::string NomOrdinateur();

/// Forgets the kept Windows directory (for tests).
void OublieRepertoireWindows();
