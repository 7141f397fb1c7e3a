#pragma once

#include "app/RapportStations.h"
#include "history/GroupesAlertes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The figures of the HTML report over a range of send days: those of `liste` for each alert and
// of `stations` for each station, and what they give month by month and over time.

/// The instants after the sending at which the reading curves are measured, in seconds: round
/// durations from one minute to one day, roughly even on a logarithmic scale.
inline constexpr std::array<std::int64_t, 22> kInstantsCourbe = {
    60,   120,  180,  240,   300,   420,   600,   900,   1200,  1800,  2700,
    3600, 5400, 7200, 10800, 14400, 21600, 28800, 43200, 57600, 72000, 86400};
inline constexpr std::size_t kNombreInstants = kInstantsCourbe.size();

/// The bands of the stations' distribution by share seen: 0 %, then ten bands of ten points
/// ([0, 10[ without 0, [10, 20[ ... [90, 100[), then 100 %.
inline constexpr std::size_t kNombreTranches = 12;

/// One alert as `liste` shows it.
struct TLigneRapportAlerte {
  std::string_view DateTexte;
  double DateEnvoi = 0;
  std::int64_t Lignes = 0;     ///< rows of details
  std::int64_t LignesVues = 0; ///< of those, rows with a seen date
  std::int64_t Stations = 0;   ///< distinct stations among its rows
};

/// The alerts sent in one calendar month of their send dates.
struct TMoisRapport {
  int Annee = 0;
  int Mois = 0; ///< 1 to 12
  std::int64_t Alertes = 0;
  std::int64_t Lignes = 0;
  std::int64_t LignesVues = 0;
  /// Over the month's alerts: the delays of `stations` (each station's first readable seen date
  /// in each alert it saw), median by nearest rank.
  std::optional<std::int64_t> DelaiMedian;
};

struct TRapportAlertes {
  std::vector<TLigneRapportAlerte> Alertes;   ///< in the order of `liste`, oldest first
  std::vector<TStatistiquesStation> Stations; ///< the lines of `stations`, in its order
  std::int64_t Lignes = 0;
  std::int64_t LignesVues = 0;
  /// Over every delay of the period (the delays behind the stations' medians, pooled).
  std::optional<std::int64_t> DelaiMedian;
  std::optional<std::int64_t> DelaiP90;
  std::vector<TMoisRapport> Mois; ///< oldest first, only months that have alerts
  /// At each instant of kInstantsCourbe, in hundredths of a percent: the median over the alerts
  /// of the share of each alert's stations that saw it by then, and the newest alert's share.
  std::array<std::int64_t, kNombreInstants> CourbeMediane{};
  std::array<std::int64_t, kNombreInstants> CourbeDerniere{};
  std::array<std::int64_t, kNombreTranches> Tranches{}; ///< stations per band of share seen
};

/// The band of the distribution for a station that saw vues of its recues alerts (recues > 0).
std::size_t TrancheVues(std::int64_t vues, std::int64_t recues);

/// The report's figures over the groups (in the order of the date list) whose send day falls in
/// the range, from the group premier on. The texts point into the groups.
TRapportAlertes AnalyseRapport(const TGroupesAlertes& groupes, const TPeriode& periode = {},
                               std::size_t premier = 0);
