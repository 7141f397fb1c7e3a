#pragma once

#include <string>
#include <vector>

namespace platform {

/// The arguments of a Windows command line as the window program's entry point takes them: split
/// as CommandLineToArgvW splits it, the program's path first, each converted to the program's
/// code page (what the code page lacks becomes "?"). Empty when the system cannot split it.
std::vector<std::string> ArgumentsFromCommandLine(const wchar_t* commandLine);

} // namespace platform
