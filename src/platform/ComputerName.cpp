/*
 * Keeps the host name up to its first dot or NUL, converts it to ANSI, then cuts the converted
 * text to kMaxComputerNameLength bytes.
 */
#include "platform/Ansi.h"
#include "platform/Environment.h"

namespace platform {

std::string ComputerNameFromHostName(std::string_view hostName) {
  std::string name =
      Utf8ToAnsi(hostName.substr(0, hostName.find_first_of(std::string_view(".\0", 2))));
  if (name.size() > kMaxComputerNameLength) {
    name.resize(kMaxComputerNameLength);
  }
  return name;
}

} // namespace platform
