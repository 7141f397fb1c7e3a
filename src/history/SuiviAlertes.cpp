#include "history/SuiviAlertes.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <string_view>

namespace {

// FNV-1a over the texts that tell two confirmations of one alert apart, each closed by a byte
// that no text holds at that place.
std::uint64_t Empreinte(const TUneAlerte& e) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (std::string_view texte : {e.Station, e.AdresseIP, e.Utilisateurs, e.DateVue}) {
    for (char c : texte) {
      h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    h = (h ^ 0x100) * 0x100000001B3ULL;
  }
  return h;
}

} // namespace

std::vector<TEvenementAlerte> TSuiviAlertes::Evenements(const THistoriqueAlertes& historique) {
  std::vector<TEvenementAlerte> evenements;
  const bool signale = !FPremier || FDepuisDebut;
  const TGroupesAlertes& groupes = historique.Groupes();
  const auto& provisoires = historique.Provisoires();
  // Only the groups made again can hold something new; the first time, all of them.
  const std::size_t premier = FPremier ? 0 : historique.PremierGroupeChange();
  FPremier = false;
  for (std::size_t g = premier; g < groupes.size(); ++g) {
    const GroupeAlerte& groupe = *groupes[g];
    const std::string date(groupe.DateTexte);
    auto [place, nouvelle] = FAlertes.try_emplace(date);
    TAlerteSuivie& suivie = place->second;
    // The confirmations of this group not reported yet, in the group's order. The same texts
    // twice (a copy of a file beside it) are one confirmation.
    std::size_t vues = 0;
    // The rows: a sent line still being written is left out; a seen one stands in the place
    // of its sent line, which counts.
    std::size_t lignes = 0;
    std::vector<const TUneAlerte*> nouvelles;
    const TEntreesGroupe entrees = groupe.Entrees();
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      const TUneAlerte* e = &entrees[i];
      const std::uint32_t ligne = entrees.Lignes()[i];
      if (std::find(provisoires.begin(), provisoires.end(), ligne) != provisoires.end()) {
        lignes += e->DateVue.empty() ? 0 : 1;
        continue;
      }
      ++lignes;
      if (e->DateVue.empty()) {
        continue;
      }
      ++vues;
      if (suivie.Vues.insert(Empreinte(*e)).second) {
        nouvelles.push_back(e);
      }
    }
    if (nouvelle && lignes == 0) {
      // Only a line still being written: the alert appears once it is complete.
      FAlertes.erase(place);
      continue;
    }
    if (!signale) {
      continue;
    }
    if (nouvelle) {
      TEvenementAlerte envoi;
      envoi.DateTexte = date;
      envoi.Stations = lignes;
      evenements.push_back(std::move(envoi));
    }
    std::size_t compte = vues - nouvelles.size();
    for (const TUneAlerte* e : nouvelles) {
      TEvenementAlerte vue;
      vue.Vue = true;
      vue.DateTexte = date;
      vue.Station = e->Station;
      vue.AdresseIP = e->AdresseIP;
      vue.Utilisateurs = e->Utilisateurs;
      vue.DateVue = e->DateVue;
      vue.Vues = ++compte;
      vue.Stations = lignes;
      evenements.push_back(std::move(vue));
    }
  }
  return evenements;
}

void TSuiviAlertes::NoteEchec(std::int32_t code) {
  if (code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound) {
    FPremier = false;
  }
}
