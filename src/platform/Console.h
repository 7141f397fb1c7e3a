#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The process's standard output and error, as the command-line program writes them.

enum class StandardStream { Output, Error };

/// Writes UTF-8 text to the standard output or error, whole. Returns false when it could not all
/// be written (a full disk, a pipe whose reader has gone): the failure never ends the process.
/// On a Windows console the text is written as wide characters, so that accents show right;
/// redirected to a file or a pipe the bytes go out unchanged, with no carriage return added.
bool WriteStandardStream(StandardStream stream, std::string_view utf8);

/// The program's arguments, without its own path, in UTF-8. On Windows they are read again
/// from the system's wide command line, so that a name with accents survives whatever the code
/// page; elsewhere they are the bytes that the system gave.
std::vector<std::string> ProgramArgumentsUtf8(int argc, char** argv);

/// An argument of ProgramArgumentsUtf8 that names a file or a directory, as the system names it:
/// on POSIX the very bytes that were given, so that any name reaches the system unchanged; on
/// Windows in the program's code page, Windows-1252, which the platform layer hands to the wide
/// entry points (what the code page lacks becomes "?", as for the window's arguments).
std::string PathArgument(std::string_view argument);

/// A path as the system names it (PathArgument, WriteTemporaryFile), in UTF-8 to be shown.
std::string PathToUtf8(std::string_view path);

} // namespace platform
