#pragma once

#include "app/Supervision.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses of "alertes teste" (1: the output could not be written).
inline constexpr int TesteReussi = 0;
inline constexpr int TesteArgumentsInvalides = 2;
inline constexpr int TesteNomManquant = 3;
inline constexpr int TesteErreurConnexion = 4;
inline constexpr int TesteErreurRequete = 5;
inline constexpr int TesteEchecReseau = 6;
inline constexpr int TesteMinimumNonAtteint = 7;

/// "alertes teste [options] [SERVEUR]": the connection test of the dialog on the command line.
/// args are the arguments after "teste", in UTF-8; the messages are written in UTF-8, the
/// success to out and the failures to err; with --supervision, one plugin line to out. The
/// whole test is limited by -t (10 s by default with --supervision, no limit otherwise).
/// Returns the exit status.
int CommandeTeste(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
