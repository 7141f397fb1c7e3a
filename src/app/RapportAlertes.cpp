#include "app/RapportAlertes.h"

#include "app/Sortie.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::size_t kAucune = std::numeric_limits<std::size_t>::max();

// What the walk of the stations' report leaves for each alert: its station count, its delays
// by instant of the curve, and its delays kept for the month's median.
class TCollecteDelais : public TObservateurStations {
public:
  TCollecteDelais(TRapportAlertes& rapport, std::vector<std::size_t> positions,
                  std::vector<std::size_t> moisAlertes, std::size_t nombreMois)
      : FRapport(rapport), FPositions(std::move(positions)), FMoisAlertes(std::move(moisAlertes)),
        FParInstant(FRapport.Alertes.size() * (kNombreInstants + 1), 0), FDelaisMois(nombreMois) {}

  void Station(std::size_t groupe) override { ++FRapport.Alertes[FPositions[groupe]].Stations; }

  void Delai(std::size_t groupe, std::int64_t secondes) override {
    const std::size_t alerte = FPositions[groupe];
    // The first instant at or after the delay: the station has seen the alert by then.
    const auto it = std::lower_bound(kInstantsCourbe.begin(), kInstantsCourbe.end(), secondes);
    ++FParInstant[alerte * (kNombreInstants + 1) +
                  static_cast<std::size_t>(it - kInstantsCourbe.begin())];
    FDelaisMois[FMoisAlertes[alerte]].push_back(secondes);
  }

  // The share of the alert's stations that had seen it at each instant, in hundredths of a
  // percent.
  std::array<std::int64_t, kNombreInstants> Courbe(std::size_t alerte) const {
    std::array<std::int64_t, kNombreInstants> courbe{};
    const std::int64_t stations = FRapport.Alertes[alerte].Stations;
    std::int64_t vues = 0;
    for (std::size_t i = 0; i < kNombreInstants; ++i) {
      vues += FParInstant[alerte * (kNombreInstants + 1) + i];
      courbe[i] = stations > 0 ? vues * 10000 / stations : 0;
    }
    return courbe;
  }

  std::vector<std::vector<std::int64_t>>& DelaisMois() { return FDelaisMois; }

private:
  TRapportAlertes& FRapport;
  std::vector<std::size_t> FPositions;   // by group: its place among the report's alerts
  std::vector<std::size_t> FMoisAlertes; // by alert: its month
  std::vector<std::int64_t> FParInstant; // by alert, kNombreInstants + 1 counts (the last: later)
  std::vector<std::vector<std::int64_t>> FDelaisMois;
};

} // namespace

std::size_t TrancheVues(std::int64_t vues, std::int64_t recues) {
  if (vues <= 0) {
    return 0;
  }
  if (vues >= recues) {
    return kNombreTranches - 1;
  }
  // Compared in whole numbers: vues / recues in [k / 10, (k + 1) / 10[ gives band k + 1.
  return static_cast<std::size_t>(vues * 10 / recues) + 1;
}

TRapportAlertes AnalyseRapport(const TGroupesAlertes& groupes, const TPeriode& periode,
                               std::size_t premier) {
  TRapportAlertes rapport;
  std::vector<std::size_t> positions(groupes.size(), kAucune);
  std::vector<std::size_t> moisAlertes;
  for (std::size_t g = premier; g < groupes.size(); ++g) {
    const GroupeAlerte& groupe = *groupes[g];
    if (!DansPeriode(groupe, periode)) {
      continue;
    }
    positions[g] = rapport.Alertes.size();
    TLigneRapportAlerte& ligne = rapport.Alertes.emplace_back();
    ligne.DateTexte = groupe.DateTexte;
    ligne.DateEnvoi = groupe.DateEnvoi;
    ligne.Lignes = static_cast<std::int64_t>(groupe.Lignes);
    ligne.LignesVues = static_cast<std::int64_t>(groupe.Vues);
    rapport.Lignes += ligne.Lignes;
    rapport.LignesVues += ligne.LignesVues;

    // The groups follow the send dates, so a month's alerts come together; a month that
    // comes back (dates out of order in the traces) is counted where it is met again.
    const TDateCivile date = DateCivile(static_cast<std::int64_t>(std::floor(ligne.DateEnvoi)));
    const auto mois = std::find_if(rapport.Mois.begin(), rapport.Mois.end(), [&](auto& m) {
      return m.Annee == date.Annee && m.Mois == date.Mois;
    });
    TMoisRapport& m = mois != rapport.Mois.end() ? *mois : rapport.Mois.emplace_back();
    m.Annee = static_cast<int>(date.Annee);
    m.Mois = static_cast<int>(date.Mois);
    ++m.Alertes;
    m.Lignes += ligne.Lignes;
    m.LignesVues += ligne.LignesVues;
    moisAlertes.push_back(static_cast<std::size_t>(&m - rapport.Mois.data()));
  }

  TCollecteDelais collecte(rapport, std::move(positions), std::move(moisAlertes),
                           rapport.Mois.size());
  rapport.Stations = RapportStations(groupes, periode, &collecte, premier);
  for (const TStatistiquesStation& s : rapport.Stations) {
    ++rapport.Tranches[TrancheVues(s.Vues, s.Recues)];
  }

  // The medians of each month, then of the whole period over the months' delays together.
  std::vector<std::vector<std::int64_t>>& delaisMois = collecte.DelaisMois();
  std::vector<std::int64_t> tous;
  for (std::size_t i = 0; i < rapport.Mois.size(); ++i) {
    std::sort(delaisMois[i].begin(), delaisMois[i].end());
    rapport.Mois[i].DelaiMedian = Percentile(delaisMois[i], 50);
    tous.insert(tous.end(), delaisMois[i].begin(), delaisMois[i].end());
    std::vector<std::int64_t>().swap(delaisMois[i]);
  }
  std::sort(tous.begin(), tous.end());
  rapport.DelaiMedian = Percentile(tous, 50);
  rapport.DelaiP90 = Percentile(tous, 90);

  // The median curve over the alerts that reached at least one station.
  std::vector<std::array<std::int64_t, kNombreInstants>> courbes;
  for (std::size_t a = 0; a < rapport.Alertes.size(); ++a) {
    if (rapport.Alertes[a].Stations > 0) {
      courbes.push_back(collecte.Courbe(a));
    }
  }
  std::vector<std::int64_t> parts(courbes.size());
  for (std::size_t i = 0; i < kNombreInstants; ++i) {
    for (std::size_t a = 0; a < courbes.size(); ++a) {
      parts[a] = courbes[a][i];
    }
    std::sort(parts.begin(), parts.end());
    rapport.CourbeMediane[i] = Percentile(parts, 50).value_or(0);
  }
  if (!rapport.Alertes.empty()) {
    rapport.CourbeDerniere = collecte.Courbe(rapport.Alertes.size() - 1);
  }
  return rapport;
}
