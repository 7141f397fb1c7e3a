#include "history/SuiviAlertes.h"

#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"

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

// What tells the rows of one alert apart: the station's texts, which its sent line and its
// seen line share.
std::uint64_t EmpreintePoste(const TUneAlerte& e) {
  TUneAlerte poste = e;
  poste.DateVue = {};
  return Empreinte(poste);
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
    // The confirmations of this group, in the group's order. The same texts twice (a copy of
    // a file beside it) are one confirmation.
    std::size_t vues = 0;
    // The rows: a sent line still being written is left out; a seen one stands in the place
    // of its sent line, which counts.
    std::size_t lignes = 0;
    std::vector<const TUneAlerte*> confirmations;
    const TEntreesGroupe entrees = groupe.Entrees();
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      const TUneAlerte* e = &entrees[i];
      const std::uint32_t ligne = entrees.Lignes()[i];
      if (std::find(provisoires.begin(), provisoires.end(), ligne) != provisoires.end()) {
        lignes += e->DateVue.empty() ? 0 : 1;
        continue;
      }
      ++lignes;
      if (!e->DateVue.empty()) {
        ++vues;
        confirmations.push_back(e);
      }
    }
    std::string date(groupe.DateTexte);
    if (const auto lachees = FLachees.find(date); lachees != FLachees.end()) {
      // Rows on both sides of a rotation: each station once.
      std::unordered_set<std::uint64_t> postes = lachees->second;
      for (std::size_t i = 0; i < entrees.size(); ++i) {
        const bool provisoire = std::find(provisoires.begin(), provisoires.end(),
                                          entrees.Lignes()[i]) != provisoires.end();
        if (!provisoire || !entrees[i].DateVue.empty()) {
          postes.insert(EmpreintePoste(entrees[i]));
        }
      }
      lignes = std::max(lignes, postes.size());
    }
    Rapporte(date, lignes, vues, confirmations, signale, evenements);
  }
  return evenements;
}

std::vector<TEvenementAlerte>
TSuiviAlertes::Evenements(const std::vector<TFichierLache>& fichiers) {
  std::vector<TEvenementAlerte> evenements;
  if (fichiers.empty()) {
    return evenements;
  }
  FLachees.clear();
  for (const TFichierLache& fichier : fichiers) {
    const std::string_view texte = fichier.Texte;
    // The sent lines of every alert of the file, and from Debut on the entries by send date, in
    // the order the dates first appear (their texts point into the file's text).
    std::unordered_map<std::string_view, std::size_t> envois;
    std::vector<std::pair<std::string_view, std::vector<TUneAlerte>>> alertes;
    std::size_t debut = 0;
    while (debut < texte.size()) {
      // A line ends at CR, LF or a NUL byte; the NUL bytes that a writer leaves are no text.
      std::size_t fin = texte.find_first_of(std::string_view("\r\n\0", 3), debut);
      fin = fin == std::string_view::npos ? texte.size() : fin;
      TUneAlerte entree;
      if (fin > debut && AnalyseLigneAlerte(entree, texte.substr(debut, fin - debut))) {
        if (entree.DateVue.empty()) {
          ++envois[entree.DateTexte];
        }
        if (debut >= fichier.Debut) {
          auto place = std::find_if(alertes.rbegin(), alertes.rend(),
                                    [&](const auto& a) { return a.first == entree.DateTexte; });
          if (place == alertes.rend()) {
            alertes.emplace_back(entree.DateTexte, std::vector<TUneAlerte>());
            place = alertes.rbegin();
          }
          place->second.push_back(entree);
        }
      }
      debut = fin + 1;
    }
    for (const auto& [date, nombre] : envois) {
      if (const auto suivie = FAlertes.find(std::string(date)); suivie != FAlertes.end()) {
        suivie->second.Lachees = std::max(suivie->second.Lachees, nombre);
      }
    }
    for (const auto& [dateTexte, entrees] : alertes) {
      const std::string date(dateTexte);
      // One row a station: its seen line stands in the place of its sent line.
      std::unordered_set<std::uint64_t>& postes = FLachees[date];
      std::vector<const TUneAlerte*> confirmations;
      for (const TUneAlerte& e : entrees) {
        postes.insert(EmpreintePoste(e));
        if (!e.DateVue.empty()) {
          confirmations.push_back(&e);
        }
      }
      Rapporte(date, std::max(postes.size(), envois[dateTexte]), confirmations.size(),
               confirmations, !FPremier || FDepuisDebut, evenements);
      FAlertes[date].Lachees = std::max(FAlertes[date].Lachees, envois[dateTexte]);
    }
  }
  return evenements;
}

void TSuiviAlertes::Rapporte(const std::string& date, std::size_t lignes, std::size_t vues,
                             const std::vector<const TUneAlerte*>& confirmations, bool signale,
                             std::vector<TEvenementAlerte>& evenements) {
  auto [place, nouvelle] = FAlertes.try_emplace(date);
  if (nouvelle && lignes == 0) {
    // Only a line still being written: the alert appears once it is complete.
    FAlertes.erase(place);
    return;
  }
  TAlerteSuivie& suivie = place->second;
  std::vector<const TUneAlerte*> nouvelles;
  for (const TUneAlerte* e : confirmations) {
    if (suivie.Vues.insert(Empreinte(*e)).second) {
      nouvelles.push_back(e);
    }
  }
  // The sent lines that left with a file let go still count.
  const std::size_t stations = std::max(lignes, suivie.Lachees);
  if (!signale) {
    return;
  }
  if (nouvelle) {
    TEvenementAlerte envoi;
    envoi.DateTexte = date;
    envoi.Stations = stations;
    evenements.push_back(std::move(envoi));
  }
  // The confirmations that went out of the files with their alert's sent lines still count.
  std::size_t compte = std::max(vues, suivie.Vues.size()) - nouvelles.size();
  for (const TUneAlerte* e : nouvelles) {
    TEvenementAlerte vue;
    vue.Vue = true;
    vue.DateTexte = date;
    vue.Station = e->Station;
    vue.AdresseIP = e->AdresseIP;
    vue.Utilisateurs = e->Utilisateurs;
    vue.DateVue = e->DateVue;
    vue.Vues = ++compte;
    vue.Stations = stations;
    evenements.push_back(std::move(vue));
  }
}

void TSuiviAlertes::NoteEchec(std::int32_t code) {
  if (code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound) {
    FPremier = false;
  }
}

namespace {

// The trace files of the directory (as the system names it) by identity, with their size;
// nothing when the directory cannot be listed.
std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t>
EtatsFichiers(const std::string& repertoire, const char* motif) {
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> etats;
  const std::string prefixe = repertoire + platform::kPathSeparator;
  platform::FindData trouve;
  platform::SearchHandle recherche = platform::FindFirst(prefixe + motif, trouve);
  if (!recherche) {
    return etats;
  }
  do {
    platform::FileState etat;
    if ((trouve.Attributes & platform::kFileAttributeDirectory) == 0 &&
        platform::GetFileState(prefixe + trouve.SystemName, etat) == 0) {
      etats.emplace(std::pair(etat.Volume, etat.Index), etat.Size);
    }
  } while (platform::FindNext(recherche, trouve));
  platform::FindClose(recherche);
  return etats;
}

constexpr const char* kMotifTraces = "Alertes*.log";

// How far before the first byte not surely read an end of file starts: the rows of the alerts
// sent just before a rotation, thousands of them.
constexpr std::uint64_t kAvantLu = 1 << 20;

} // namespace

void TFichiersSuivis::Avant(const std::string& repertoire) {
  FAvant = EtatsFichiers(repertoire, kMotifTraces);
}

std::vector<TFichierLache> TFichiersSuivis::Apres(const std::string& repertoire) {
  const auto apres = EtatsFichiers(repertoire, kMotifTraces);
  std::vector<TFichierLache> textes;
  std::vector<TIdentite> partis;
  for (const auto& [identite, lu] : FLus) {
    if (!apres.contains(identite)) {
      partis.push_back(identite);
    }
  }
  if (!partis.empty()) {
    // Where each one went: any file of the directory with the same identity.
    const std::string prefixe = repertoire + platform::kPathSeparator;
    platform::FindData trouve;
    platform::SearchHandle recherche = platform::FindFirst(prefixe + "*", trouve);
    while (recherche && !partis.empty()) {
      platform::FileState etat;
      auto parti = partis.end();
      if ((trouve.Attributes & platform::kFileAttributeDirectory) == 0 &&
          platform::GetFileState(prefixe + trouve.SystemName, etat) == 0) {
        parti = std::find(partis.begin(), partis.end(), TIdentite(etat.Volume, etat.Index));
      }
      if (parti != partis.end()) {
        // The whole file: the sent lines of its alerts still count. Its events are looked for
        // from a line well before the first byte that a refresh may not have read: a line read
        // twice is not reported twice, and the rows of the last alerts come with it.
        platform::FileBuffer octets;
        platform::FileState lue;
        if (platform::ReadFileFrom(prefixe + trouve.SystemName, 0, octets, lue) == 0 &&
            lue.SameFile(etat)) {
          const std::string_view texte = octets.view();
          // The last line without its break may be cut: it is not taken.
          const std::size_t fin = texte.find_last_of(std::string_view("\r\n", 2));
          TFichierLache lache;
          lache.Texte = texte.substr(0, fin == std::string_view::npos ? 0 : fin + 1);
          const std::uint64_t lu = std::min<std::uint64_t>(FLus[*parti], lache.Texte.size());
          const std::uint64_t debut = std::min(
              lu, lache.Texte.size() - std::min<std::uint64_t>(lache.Texte.size(), kAvantLu));
          // From the start of the line that holds it.
          const std::size_t coupure =
              debut == 0 ? std::string::npos
                         : lache.Texte.find_last_of(std::string_view("\r\n\0", 3), debut - 1);
          lache.Debut = coupure == std::string::npos ? 0 : coupure + 1;
          textes.push_back(std::move(lache));
        }
        partis.erase(parti);
      }
      if (!platform::FindNext(recherche, trouve)) {
        break;
      }
    }
  }
  // What a refresh surely read: the size before it of each file that it found there.
  std::map<TIdentite, std::uint64_t> lus;
  for (const auto& [identite, taille] : apres) {
    const auto avant = FAvant.find(identite);
    lus.emplace(identite, avant != FAvant.end() ? avant->second : 0);
  }
  FLus = std::move(lus);
  return textes;
}
