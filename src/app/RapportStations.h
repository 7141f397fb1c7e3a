#pragma once

#include "history/GroupesAlertes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which stations see the alerts: one line per station over the alerts of a range of send days,
// with the groups of the date list as the alerts.

struct TStatistiquesStation {
  std::string_view Station; ///< the Station text as written; case counts, as in the grouping
  std::int64_t Recues = 0;  ///< alerts in which the station has at least one row
  std::int64_t Vues = 0;    ///< of those, alerts in which one of its rows has a seen date
  /// Over the alerts it saw with a readable seen date: seconds from the send date to its
  /// earliest seen date there (0 when negative); median and 90th percentile, nearest rank.
  std::optional<std::int64_t> DelaiMedian;
  std::optional<std::int64_t> DelaiP90;
  std::string_view DerniereAlerte; ///< send date text of the newest alert received
  std::string_view DerniereVue;    ///< send date text of the newest alert seen; empty if none
  std::string_view AdresseIP;      ///< from its last row in the newest alert received
  std::string_view Utilisateurs;   ///< likewise

  double PartVues() const { return static_cast<double>(Vues) / static_cast<double>(Recues); }
};

/// The range of send days, inclusive, as day counts; a bound left out takes everything.
struct TPeriode {
  std::optional<std::int64_t> Depuis;
  std::optional<std::int64_t> JusquA;
};

/// What the walk of RapportStations tells, alert by alert, to a report that shows more than the
/// stations' lines. groupe is the index of the alert in the groups.
class TObservateurStations {
public:
  virtual ~TObservateurStations() = default;
  /// A station met for the first time in the alert.
  virtual void Station(std::size_t groupe) = 0;
  /// The station's delay in an alert that it saw with a readable seen date, in seconds (the
  /// delay that goes into its median); called once the walk has left that station's rows.
  virtual void Delai(std::size_t groupe, std::int64_t secondes) = 0;
};

/// True when the send day of the group (its first entry's) falls in the range; an empty group
/// never does.
bool DansPeriode(const GroupeAlerte& groupe, const TPeriode& periode);

/// The lines of the report over the groups (in the order of the date list) whose send day falls
/// in the range. Ordered by share seen ascending, then alerts received descending, then station
/// in byte order: the stations whose alerts go unseen come first. The lines point into the
/// groups' texts. The groups before premier are left out.
std::vector<TStatistiquesStation> RapportStations(const TGroupesAlertes& groupes,
                                                  const TPeriode& periode = {},
                                                  TObservateurStations* observateur = nullptr,
                                                  std::size_t premier = 0);

/// The nearest-rank percentile (1..100) of values sorted ascending; nothing when empty.
std::optional<std::int64_t> Percentile(const std::vector<std::int64_t>& tries, int centieme);
