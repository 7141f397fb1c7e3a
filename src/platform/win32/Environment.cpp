#include "platform/Environment.h"

#include "platform/SystemError.h"
#include "platform/win32/WideCommandLine.h"
#include "platform/win32/WideText.h"

#include <cstring>
#include <string>
#include <utility>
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

std::vector<std::string> ArgumentsFromCommandLine(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(commandLine, &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    return arguments;
  }
  for (int i = 0; i < count; ++i) {
    arguments.push_back(Narrow(wide[i]));
  }
  ::LocalFree(wide);
  return arguments;
}

bool SetCommandLineFromSystem() {
  std::vector<std::string> arguments = ArgumentsFromCommandLine(::GetCommandLineW());
  if (arguments.empty()) {
    SetCommandLine(0, nullptr);
    return false;
  }
  arguments.erase(arguments.begin());
  SetCommandLine(std::move(arguments));
  return true;
}

std::uint32_t ExpandEnvironment(std::string_view source, char* buffer, std::uint32_t bufferSize) {
  if (buffer == nullptr && bufferSize > 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  // One character of Windows-1252 a UTF-16 unit: the sizes are the same in both.
  std::wstring wideText(bufferSize, L'\0');
  const DWORD length = ::ExpandEnvironmentStringsW(
      Wide(source).c_str(), bufferSize > 0 ? wideText.data() : nullptr, bufferSize);
  if (length == 0) {
    return 0;
  }
  // A result that does not fit leaves no part of it behind.
  if (length > bufferSize) {
    if (bufferSize > 0) {
      buffer[0] = '\0';
    }
    return length;
  }
  const std::string text = Narrow(std::wstring_view(wideText.data(), length - 1));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return length;
}

bool ComputerName(char* buffer, std::uint32_t& size) {
  std::wstring wideText(size, L'\0');
  DWORD length = size;
  const bool succeeded = ::GetComputerNameW(size > 0 ? wideText.data() : nullptr, &length) != 0;
  if (succeeded) {
    const std::string text = Narrow(std::wstring_view(wideText.data(), length));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  size = length;
  return succeeded;
}

} // namespace platform
