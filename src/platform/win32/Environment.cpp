#include "platform/Environment.h"

#include "platform/SystemError.h"

#include <cstring>
#include <mutex>
#include <windows.h>

namespace platform {
namespace {

std::mutex gVerrou;
std::vector<std::string> gArguments;

} // namespace

// The runtime splits the command line by the system's rules and gives it in the ANSI code
// page: the arguments are kept as they come.
void SetCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
  std::lock_guard verrou(gVerrou);
  gArguments = std::move(arguments);
}

std::vector<std::string> CommandLineArguments() {
  std::lock_guard verrou(gVerrou);
  return gArguments;
}

std::uint32_t ExpandEnvironment(std::string_view source, char* buffer, std::uint32_t bufferSize) {
  if (buffer == nullptr && bufferSize > 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  const std::string texte(source);
  const DWORD taille = ::ExpandEnvironmentStringsA(texte.c_str(), buffer, bufferSize);
  // A result that does not fit leaves no part of it behind.
  if (taille > bufferSize && bufferSize > 0) {
    buffer[0] = '\0';
  }
  return taille;
}

bool ComputerName(char* buffer, std::uint32_t& size) {
  DWORD taille = size;
  const bool reussi = ::GetComputerNameA(buffer, &taille) != 0;
  size = taille;
  return reussi;
}

} // namespace platform
