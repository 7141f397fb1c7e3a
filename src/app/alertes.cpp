/*
 * Dispatches the command line: a first argument "suivre" or "teste" runs that command on the
 * remaining arguments, and anything else goes whole to the history command, with every write going
 * through out and err.
 */
#include "app/CommandeHistorique.h"
#include "app/CommandeSuivre.h"
#include "app/CommandeTeste.h"
#include "app/Sortie.h"
#include "platform/Console.h"

#include <string>
#include <vector>

// The command line: "teste" runs the connection test, everything else reads the history.
int main(int argc, char** argv) {
  TFluxStandard out(platform::StandardStream::Output);
  TFluxStandard err(platform::StandardStream::Error);
  const std::vector<std::string> args = platform::ProgramArgumentsUtf8(argc, argv);
  // An empty command line skips both tests and reaches the history command.
  if (!args.empty() && args.front() == "suivre") {
    return CommandeSuivre({args.begin() + 1, args.end()}, out, err);
  }
  if (!args.empty() && args.front() == "teste") {
    return CommandeTeste({args.begin() + 1, args.end()}, out, err);
  }
  return CommandeHistorique(args, out, err);
}
