#pragma once

#include "trace/TracesAlertes.h"

#include <ostream>
#include <string>
#include <vector>

/// "alertes liste|details|stations [options] [RÉPERTOIRE]", "--help" and "--version": the
/// history on the command line. args are the arguments after the program's name, in UTF-8; the
/// output is UTF-8. Returns the exit status: 0; 1 when the trace directory cannot be read, the
/// date is unknown or the output cannot be written; 2 for bad arguments, with one line on err.
int CommandeHistorique(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The usage text of the whole command line, teste included, in UTF-8; the manual page says the
/// same.
std::string UsageAlertes();

/// The warning line, in UTF-8, for a trace file that a load passed over or found with a gap of
/// NUL bytes.
std::string AvertissementFichier(const TFichierIgnore& fichier);
