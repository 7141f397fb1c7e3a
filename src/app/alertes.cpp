#include "app/CommandeHistorique.h"
#include "app/CommandeSuivre.h"
#include "app/CommandeTeste.h"
#include "platform/Environment.h"

#include <iostream>
#include <string>
#include <vector>

// The command line: "teste" runs the connection test, everything else reads the history.
int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args.front() == "suivre") {
    return CommandeSuivre({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  if (!args.empty() && args.front() == "teste") {
    return CommandeTeste({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  return CommandeHistorique(args, std::cout, std::cerr);
}
