#include "platform/Environment.h"

#include "platform/SystemError.h"
#include "platform/win32/Large.h"

#include <cstring>
#include <string>
#include <vector>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace platform {

// The window program hands over its arguments already in the program's code page (from the
// wide command line): they are kept as they come.
std::string SystemTextToAnsi(std::string_view text) {
  return std::string(text);
}

bool SetCommandLineFromSystem() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    SetCommandLine(0, nullptr);
    return false;
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(Etroit(wide[i]));
  }
  ::LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  SetCommandLine(count, argv.data());
  return true;
}

std::uint32_t ExpandEnvironment(std::string_view source, char* buffer, std::uint32_t bufferSize) {
  if (buffer == nullptr && bufferSize > 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  // One character of Windows-1252 a UTF-16 unit: the sizes are the same in both.
  std::wstring large(bufferSize, L'\0');
  const DWORD taille = ::ExpandEnvironmentStringsW(
      Large(source).c_str(), bufferSize > 0 ? large.data() : nullptr, bufferSize);
  if (taille == 0) {
    return 0;
  }
  // A result that does not fit leaves no part of it behind.
  if (taille > bufferSize) {
    if (bufferSize > 0) {
      buffer[0] = '\0';
    }
    return taille;
  }
  const std::string texte = Etroit(std::wstring_view(large.data(), taille - 1));
  std::memcpy(buffer, texte.c_str(), texte.size() + 1);
  return taille;
}

bool ComputerName(char* buffer, std::uint32_t& size) {
  std::wstring large(size, L'\0');
  DWORD taille = size;
  const bool reussi = ::GetComputerNameW(size > 0 ? large.data() : nullptr, &taille) != 0;
  if (reussi) {
    const std::string texte = Etroit(std::wstring_view(large.data(), taille));
    std::memcpy(buffer, texte.c_str(), texte.size() + 1);
  }
  size = taille;
  return reussi;
}

} // namespace platform
