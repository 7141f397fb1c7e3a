/*
 * The command-line test only prints that it is unavailable and returns 1.
 */
#include "messaging/CommandeTeste.h"

int CommandeTeste(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "teste : pas encore disponible\n";
  return 1;
}
