#include "platform/Console.h"

namespace platform {

std::vector<std::string> ProgramArgumentsUtf8(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

// Terminals, files and pipes take UTF-8 as it stands.
void PrepareConsoleOutput() {}

} // namespace platform
