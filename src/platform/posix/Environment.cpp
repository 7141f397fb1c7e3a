/*
 * POSIX versions of the environment routines, keeping the Windows conventions of the rest of the
 * program. ExpandEnvironment replaces %NAME% with values from VariableValue, which tries an exact
 * getenv match before a caseless scan of environ, converting between the program's code page and
 * UTF-8. The command line is rebuilt from /proc/self/cmdline, and ComputerName derives its name
 * from the host name.
 */
#include "platform/Environment.h"

#include "platform/Ansi.h"
#include "platform/AsciiCase.h"
#include "platform/SystemError.h"
#include "platform/posix/ErrnoCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// Variable names are matched without regard to case, as on Windows; an exact match wins.
std::optional<std::string> VariableValue(std::string_view ansiName) {
  // An empty name, or one holding '=' or NUL, cannot name a variable: it is reported as unknown,
  // so its %...% text stays in place.
  if (ansiName.empty() || ansiName.find('=') != std::string_view::npos ||
      ansiName.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string name = AnsiToUtf8(ansiName);
  if (const char* value = std::getenv(name.c_str())) {
    return Utf8ToAnsi(value);
  }
  // Without an exact match, the first entry of environ whose name matches in ASCII caseless
  // comparison wins.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos && SameAsciiCaseless(text.substr(0, equals), name)) {
      return Utf8ToAnsi(text.substr(equals + 1));
    }
  }
  return std::nullopt;
}

} // namespace

std::string SystemTextToAnsi(std::string_view text) {
  return Utf8ToAnsi(text);
}

// Linux keeps the arguments of the process, each ended by a NUL, in /proc/self/cmdline.
bool SetCommandLineFromSystem() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file || all.empty()) {
    SetCommandLine(0, nullptr);
    return false;
  }
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < all.size();) {
    // The last argument may lack its NUL, and min keeps end within the text; example: "a\0bc\0"
    // gives "a" (start 0, end 1), then "bc" (start 2, end 4), then start 5 stops the loop.
    const std::size_t end = std::min(all.find('\0', start), all.size());
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  SetCommandLine(static_cast<int>(arguments.size()), argv.data());
  return true;
}

std::uint32_t ExpandEnvironment(std::string_view source, char* buffer, std::uint32_t bufferSize) {
  // Only a null buffer with a nonzero size is refused; a null buffer with size 0 just asks for the
  // length needed.
  if (buffer == nullptr && bufferSize > 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string result;
  std::size_t i = 0;
  while (i < source.size()) {
    const std::size_t begin = source.find('%', i);
    if (begin == std::string_view::npos) {
      result.append(source.substr(i));
      break;
    }
    result.append(source.substr(i, begin - i));
    const std::size_t end = source.find('%', begin + 1);
    if (end == std::string_view::npos) {
      result.append(source.substr(begin));
      break;
    }
    if (const auto value = VariableValue(source.substr(begin + 1, end - begin - 1))) {
      result.append(*value);
      i = end + 1;
    } else {
      // An unknown name is kept with its opening "%"; its closing one may open the next name.
      result.append(source.substr(begin, end - begin));
      // Example: "%X%Y%" with X unknown appends "%X", then restarts at the second '%', so "%Y%" is
      // taken as a name and Y's value follows.
      i = end;
    }
  }
  // The result stops at an embedded NUL, as a C text would.
  result.resize(std::strlen(result.c_str()));
  // A length that would not fit a 32-bit count together with its NUL is reported as lack of
  // memory.
  if (result.size() >= std::numeric_limits<std::uint32_t>::max()) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
  const auto length = static_cast<std::uint32_t>(result.size() + 1);
  // A buffer too small gets an empty text, and the return, counting the NUL, is the size to ask
  // for.
  if (length > bufferSize) {
    if (bufferSize > 0) {
      buffer[0] = '\0';
    }
    return length;
  }
  std::memcpy(buffer, result.c_str(), length);
  return length;
}

bool ComputerName(char* buffer, std::uint32_t& size) {
  char host[256] = {};
  // One byte is held back so the name ends with a NUL even when gethostname truncates it.
  if (gethostname(host, sizeof host - 1) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  const std::string name = ComputerNameFromHostName(host);
  const auto needed = static_cast<std::uint32_t>(name.size() + 1);
  // On overflow size becomes the bytes needed with the NUL; on success it becomes the length
  // without it.
  if (buffer == nullptr || needed > size) {
    size = needed;
    SetLastError(kErrorBufferOverflow);
    return false;
  }
  std::memcpy(buffer, name.c_str(), needed);
  size = needed - 1;
  return true;
}

} // namespace platform
