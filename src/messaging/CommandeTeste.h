#pragma once

#include <ostream>
#include <string>
#include <vector>

/// "alertes teste [SERVEUR] [options]": the connection test from the command line. args are the
/// arguments after "teste"; returns the process's exit status.
int CommandeTeste(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
