#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The process's command line, environment and computer name as the ANSI entry points give
// them: every text in and out is in the ANSI code page (see Ansi.h).

/// Keeps the program's arguments; every executable calls it first thing in main().
void SetCommandLine(int argc, char** argv);
/// Keeps the arguments, the program's path not among them.
void SetCommandLine(std::vector<std::string> arguments);

/// The arguments, without the program's own path, as the system gave them: the first one names
/// the trace directory, and goes to the system as it came (on Windows the ANSI code page, on
/// POSIX the bytes given).
std::vector<std::string> CommandLineArguments();

/// Keeps the arguments that the system holds for the process, for an entry point that receives
/// none (the Windows window program's): on Windows read from its wide command line and converted
/// to the program's code page (see Ansi.h), elsewhere the bytes given. False, with no argument
/// kept, when the system gives none.
bool SetCommandLineFromSystem();

/// A text as the system gives it (an argument, a path), in the ANSI code page: decoded from UTF-8
/// on POSIX, as it stands on Windows. For display: a path is opened by its own bytes.
std::string SystemTextToAnsi(std::string_view text);

/// Expands every %NAME% of the source with the value of that environment variable
/// (ExpandEnvironmentStrings). Returns the size of the whole result, terminator included, or 0
/// on failure (last error set). A variable that is not defined stays in the text as written.
/// When the result does not fit in bufferSize characters the size it needs is returned and the
/// buffer holds no part of it (an empty text when bufferSize is above 0).
std::uint32_t ExpandEnvironment(std::string_view source, char* buffer, std::uint32_t bufferSize);

/// The local computer name (GetComputerName). size gives the buffer's size in characters; on
/// success the name and its terminator are in the buffer, size is the name's length and the
/// result is true. When the name does not fit, the result is false, the last error is
/// kErrorBufferOverflow and size is the size needed, terminator included. On POSIX the name
/// is ComputerNameFromHostName of the host name.
bool ComputerName(char* buffer, std::uint32_t& size);

inline constexpr std::int32_t kErrorBufferOverflow = 111; // ERROR_BUFFER_OVERFLOW

/// The longest computer name, in characters (MAX_COMPUTERNAME_LENGTH).
inline constexpr std::size_t kMaxComputerNameLength = 15;

/// The computer name that a host name (UTF-8) gives, as Windows derives the NetBIOS name from
/// the host name: its first label, in the ANSI code page, cut at kMaxComputerNameLength
/// characters. The letters keep their case.
std::string ComputerNameFromHostName(std::string_view hostName);

} // namespace platform
