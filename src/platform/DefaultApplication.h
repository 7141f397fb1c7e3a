#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Opens the file (path as the system names it, see PathArgument) in the program that the user's
/// desktop opens it with, as a double click would: the shell's "open" verb on Windows, xdg-open
/// elsewhere. Returns once that program has taken the file: 0, or the Windows code of the failure
/// (kErrorNoAssociation when nothing opens such a file, or the opener failed).
std::int32_t OpenWithDefaultApplication(const std::string& path);

} // namespace platform
