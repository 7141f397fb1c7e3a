#pragma once

#include <string_view>

namespace platform {

// The process's standard output and error, as the command-line program writes them.

enum class StandardStream { Output, Error };

/// Writes UTF-8 text to the standard output or error, whole. Returns false when it could not all
/// be written (a full disk, a pipe whose reader has gone): the failure never ends the process.
bool WriteStandardStream(StandardStream stream, std::string_view utf8);

} // namespace platform
