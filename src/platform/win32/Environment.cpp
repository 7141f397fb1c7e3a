#include "platform/Environment.h"

#include "platform/SystemError.h"

#include <cstring>
#include <windows.h>

namespace platform {

// The runtime gives the arguments in the ANSI code page: they are kept as they come.
std::string SystemTextToAnsi(std::string_view text) {
  return std::string(text);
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
