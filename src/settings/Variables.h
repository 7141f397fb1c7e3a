#pragma once

#include "settings/Environnement.h"

#include <string>
#include <vector>

// The two settings of the process: the trace directory and the alert server's name. Decided
// once by ChargeVariables when the main window is created; NomServeur is written back to the
// per-user registry key whenever the main window closes.

/// Directory of the trace files, exactly as decided (no separator added or removed), as the system
/// names it (see platform::SystemPath): a directory given on the command line reaches the system
/// as it was given.
std::string& RepertoireAlertes();

/// Name of the alert server; not trimmed here.
std::string& NomServeur();

/// Decides RepertoireAlertes (first non-empty argument, else the Windows directory followed by
/// "/Alertes") and NomServeur (per-user key, machine-wide key, the server of a network trace
/// directory, the computer name, in that order). The arguments are as the system gave them
/// (platform::CommandLineArguments, platform::PathArgument). The computer name is asked for only
/// when it is needed.
void ChargeVariables(const std::vector<std::string>& arguments,
                     DemandeNomOrdinateur demandeNomOrdinateur = platform::ComputerName);

/// ChargeVariables on the process's own command line, as the window does at its start.
void ChargeVariables(DemandeNomOrdinateur demandeNomOrdinateur = platform::ComputerName);

/// Writes NomServeur, even empty, to the per-user key, creating the key when it is missing.
bool SauveNomServeur();

/// Empties both settings, the kept Windows directory and the last registry error, as at the
/// start of the process (for tests).
void ReinitialiseVariables();
