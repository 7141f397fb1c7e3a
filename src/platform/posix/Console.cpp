/*
 * POSIX versions of the console and argument routines: text goes to standard output or error as
 * raw UTF-8 bytes, and arguments and paths pass through unchanged.
 */
#include "platform/Console.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace platform {

bool WriteStandardStream(StandardStream stream, std::string_view utf8) {
  // A write to a pipe whose reader has gone must fail with EPIPE, not kill the process.
  static const bool sigpipeIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)sigpipeIgnored;
  const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  // Loops over short writes; a write that returns 0, or fails with anything but EINTR, gives false
  // with the rest unwritten.
  while (!utf8.empty()) {
    const ssize_t n = ::write(fd, utf8.data(), utf8.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    utf8.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::vector<std::string> ProgramArgumentsUtf8(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Index 0, the program's own name, is skipped; a null argv or an early null entry ends the list.
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

std::string PathArgument(std::string_view argument) {
  return std::string(argument);
}

std::string PathToUtf8(std::string_view path) {
  return std::string(path);
}

} // namespace platform
