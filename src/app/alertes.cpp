#include "app/CommandeHistorique.h"
#include "app/CommandeTeste.h"
#include "platform/Console.h"
#include "platform/Environment.h"

#include <iostream>
#include <string>
#include <vector>

// The command line: "teste" runs the connection test, everything else reads the history.
int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  std::ios::sync_with_stdio(false);
  platform::PrepareConsoleOutput();
  const std::vector<std::string> args = platform::ProgramArgumentsUtf8(argc, argv);
  if (!args.empty() && args.front() == "teste") {
    return CommandeTeste({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  return CommandeHistorique(args, std::cout, std::cerr);
}
