/*
 * Holds the program's arguments in one process-wide list guarded by a mutex: either SetCommandLine
 * overload replaces the whole list, and CommandLineArguments returns a copy taken under the lock.
 */
#include "platform/Environment.h"

#include <mutex>

namespace platform {
namespace {

std::mutex gLock;
std::vector<std::string> gArguments;

} // namespace

void SetCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Skips argv[0], the program's path, and stops at the first null entry even when argc claims
  // more.
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
  SetCommandLine(std::move(arguments));
}

void SetCommandLine(std::vector<std::string> arguments) {
  std::lock_guard lock(gLock);
  gArguments = std::move(arguments);
}

std::vector<std::string> CommandLineArguments() {
  std::lock_guard lock(gLock);
  return gArguments;
}

} // namespace platform
