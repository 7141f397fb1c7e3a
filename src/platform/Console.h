#pragma once

#include <string>
#include <vector>

namespace platform {

// The command line's side of a console program: its arguments and its output streams in UTF-8,
// whatever the system's own encoding of them.

/// The program's arguments, without its own path, in UTF-8. On Windows they are read again
/// from the system's wide command line, so that a name with accents survives whatever the code
/// page; elsewhere they are the bytes that the system gave.
std::vector<std::string> ProgramArgumentsUtf8(int argc, char** argv);

/// Makes std::cout and std::cerr take UTF-8 text; call it after std::ios::sync_with_stdio.
/// On a Windows console the text is written as wide characters, so that accents show right;
/// redirected to a file or a pipe the bytes go out unchanged, with no carriage return added.
/// Elsewhere there is nothing to do.
void PrepareConsoleOutput();

} // namespace platform
