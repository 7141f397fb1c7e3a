#pragma once

#include <cstdint>
#include <string>

// Writes a trace directory that looks like the one the alert side keeps: alerts sent to many
// stations, some of them seen later, spread over monthly files in time order. The same
// parameters always give the same bytes.
struct TParametresTraces {
  std::string Repertoire;     ///< created when missing (UTF-8, as given on the command line)
  std::int64_t Alertes = 30;  ///< sent alerts; ignored when Lignes is set
  std::int32_t Stations = 25; ///< computers of the network
  double PartVues = 0.6;      ///< share of the computers reached whose user confirms
  std::int32_t Fichiers = 3;  ///< months, one file each; the last one is Alertes.log
  std::int64_t Lignes = 0;    ///< when not 0: exactly this many lines in all
  std::uint64_t Graine = 1;   ///< seed of the pseudo-random choices
  bool Rejets = true;         ///< a header, a truncated line and a bad date in every file
  bool Courtes = false;       ///< short names, addresses and logins: some 58 bytes a line
  bool Ecrase = false;        ///< write even where Alertes*.log files already are
  std::int32_t AnneeDebut = 2024;
  std::int32_t MoisDebut = 1;
};

// What was written.
struct TBilanTraces {
  std::int64_t Lignes = 0; ///< every line written
  std::int64_t Rejets = 0; ///< lines that the parser must refuse
  std::int64_t Vues = 0;   ///< seen lines
  std::int64_t Octets = 0;
  std::int32_t Fichiers = 0; ///< files written (a month without any line gives none)
};

/// Writes the files; false with a French message when the directory or a file cannot be written,
/// or when the directory already holds trace files and Ecrase is not set (nothing is written).
bool GenereTraces(const TParametresTraces& parametres, TBilanTraces& bilan, std::string& erreur);
