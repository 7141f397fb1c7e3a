#include "app/RapportStations.h"

#include "trace/AnalyseLigneAlerte.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// A date-time in whole seconds since 30/12/1899; the dates of the traces have no fraction of a
// second, so rounding gives back the written second.
std::int64_t EnSecondes(double dateHeure) {
  return std::llround(dateHeure * 86400.0);
}

// A station while the groups are walked: its figures, and the alert in progress.
struct TCumul {
  TStatistiquesStation Ligne;
  std::vector<std::int64_t> Delais;
  std::size_t Groupe = std::numeric_limits<std::size_t>::max(); // the alert in progress
  bool VueDansGroupe = false;
  std::optional<double> PremiereVue; // earliest readable seen date in the alert in progress
  double Envoi = 0;                  // send date of the alert in progress

  // Closes the alert in progress: its delay, when the station saw it with a readable date.
  void TermineGroupe(TObservateurStations* observateur) {
    if (PremiereVue) {
      const std::int64_t delai =
          std::max<std::int64_t>(0, EnSecondes(*PremiereVue) - EnSecondes(Envoi));
      Delais.push_back(delai);
      if (observateur) {
        observateur->Delai(Groupe, delai);
      }
    }
    PremiereVue.reset();
  }
};

} // namespace

bool DansPeriode(const GroupeAlerte& groupe, const TPeriode& periode) {
  if (groupe.Lignes == 0) {
    return false;
  }
  const auto jour = static_cast<std::int64_t>(std::floor(groupe.DateEnvoi));
  return (!periode.Depuis || jour >= *periode.Depuis) &&
         (!periode.JusquA || jour <= *periode.JusquA);
}

std::optional<std::int64_t> Percentile(const std::vector<std::int64_t>& tries, int centieme) {
  if (tries.empty()) {
    return std::nullopt;
  }
  const std::size_t rang = (static_cast<std::size_t>(centieme) * tries.size() + 99) / 100;
  return tries[std::max<std::size_t>(rang, 1) - 1];
}

std::vector<TStatistiquesStation> RapportStations(const TGroupesAlertes& groupes,
                                                  const TPeriode& periode,
                                                  TObservateurStations* observateur,
                                                  std::size_t premier) {
  std::vector<TCumul> cumuls;
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t g = premier; g < groupes.size(); ++g) {
    const GroupeAlerte& groupe = *groupes[g];
    if (!DansPeriode(groupe, periode)) {
      continue;
    }
    const double envoi = groupe.DateEnvoi;
    const TEntreesGroupe entrees = groupe.Entrees();
    for (const TUneAlerte& entree : entrees) {
      const TUneAlerte* a = &entree;
      const auto [it, nouveau] = index.try_emplace(a->Station, cumuls.size());
      if (nouveau) {
        cumuls.emplace_back().Ligne.Station = a->Station;
      }
      TCumul& c = cumuls[it->second];
      if (c.Groupe != g) {
        c.TermineGroupe(observateur);
        c.Groupe = g;
        c.VueDansGroupe = false;
        c.Envoi = envoi;
        ++c.Ligne.Recues;
        c.Ligne.DerniereAlerte = groupe.DateTexte;
        if (observateur) {
          observateur->Station(g);
        }
      }
      c.Ligne.AdresseIP = a->AdresseIP;
      c.Ligne.Utilisateurs = a->Utilisateurs;
      if (a->DateVue.empty()) {
        continue;
      }
      if (!c.VueDansGroupe) {
        c.VueDansGroupe = true;
        ++c.Ligne.Vues;
        c.Ligne.DerniereVue = groupe.DateTexte;
      }
      // A seen date that the date reader rejects counts as seen, without a delay.
      double vue = 0;
      if (TexteVersDateHeure(a->DateVue, vue) && (!c.PremiereVue || vue < *c.PremiereVue)) {
        c.PremiereVue = vue;
      }
    }
  }

  std::vector<TStatistiquesStation> lignes;
  lignes.reserve(cumuls.size());
  for (TCumul& c : cumuls) {
    c.TermineGroupe(observateur);
    std::sort(c.Delais.begin(), c.Delais.end());
    c.Ligne.DelaiMedian = Percentile(c.Delais, 50);
    c.Ligne.DelaiP90 = Percentile(c.Delais, 90);
    lignes.push_back(c.Ligne);
  }
  std::sort(lignes.begin(), lignes.end(),
            [](const TStatistiquesStation& a, const TStatistiquesStation& b) {
              // vues/recues compared without rounding.
              const std::int64_t partA = a.Vues * b.Recues;
              const std::int64_t partB = b.Vues * a.Recues;
              if (partA != partB) {
                return partA < partB;
              }
              if (a.Recues != b.Recues) {
                return a.Recues > b.Recues;
              }
              return a.Station < b.Station;
            });
  return lignes;
}
