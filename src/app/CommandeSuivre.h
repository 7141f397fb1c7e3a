#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

/// The wait between two reads of the traces; true when the user asked to stop.
using TAttenteSuivi = std::function<bool(std::int32_t millisecondes)>;

/// "alertes suivre [--intervalle SECONDES] [--depuis-debut] [--json] [RÉPERTOIRE]": follows the
/// traces as they grow and prints each alert sent and each confirmation as it lands, until
/// Ctrl-C. args are the arguments after "suivre", in UTF-8; the output is UTF-8. Returns the
/// exit status: 0 when stopped by the user, 1 when the output cannot be written, 2 for bad
/// arguments.
int CommandeSuivre(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The same with the wait given, so that a caller decides when to stop.
int CommandeSuivre(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const TAttenteSuivi& attente);

/// The usage text of "alertes suivre", in UTF-8.
std::string UsageSuivre();
