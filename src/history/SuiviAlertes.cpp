#include "history/SuiviAlertes.h"

#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"

#include <algorithm>
#include <cstdint>
#include <optional>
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

using TIdentite = std::pair<std::uint64_t, std::uint64_t>;

// A file of the directory: its name (as the system gives it) and its size.
struct TEtatFichier {
  std::string Nom;
  std::uint64_t Taille = 0;
};

// The trace files of the directory (as the system names it) by identity; nothing when the
// directory cannot be listed.
std::map<TIdentite, TEtatFichier> EtatsFichiers(const std::string& repertoire, const char* motif) {
  std::map<TIdentite, TEtatFichier> etats;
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
      etats.emplace(TIdentite(etat.Volume, etat.Index), TEtatFichier{trouve.SystemName, etat.Size});
    }
  } while (platform::FindNext(recherche, trouve));
  platform::FindClose(recherche);
  return etats;
}

constexpr const char* kMotifTraces = "Alertes*.log";

// How far before the first byte not surely read an end of file starts: the rows of the alerts
// sent just before a rotation, thousands of them.
constexpr std::uint64_t kAvantLu = 1 << 20;

// How many of the last bytes surely read of a file tell a copy of it.
constexpr std::uint64_t kOctetsEmpreinte = 64;

// The `n` bytes of the file that end at `fin`: "" when the file is shorter, nothing when it
// cannot be read.
std::optional<std::string> Octets(const std::string& chemin, std::uint64_t fin, std::uint64_t n) {
  std::string octets;
  platform::FileBuffer tampon;
  platform::FileState etat;
  const std::int32_t code =
      platform::ReadFileInPieces(chemin, fin - n, static_cast<std::size_t>(n), tampon, etat,
                                 [&](std::string_view lus, bool) -> std::size_t {
                                   if (lus.size() < n) {
                                     return 0;
                                   }
                                   octets = lus.substr(0, static_cast<std::size_t>(n));
                                   return SIZE_MAX;
                                 });
  if (code != 0) {
    return std::nullopt;
  }
  return octets;
}

// The file whole, its events from a line well before `lu`, the first byte that a refresh may not
// have read: a line read twice is not reported twice, and the rows of the last alerts come with
// it. Nothing when it cannot be read or is no longer the file `identite`.
std::optional<TFichierLache> LitLache(const std::string& chemin, const TIdentite& identite,
                                      std::uint64_t lu) {
  platform::FileBuffer octets;
  platform::FileState lue;
  if (platform::ReadFileFrom(chemin, 0, octets, lue) != 0 ||
      TIdentite(lue.Volume, lue.Index) != identite) {
    return std::nullopt;
  }
  const std::string_view texte = octets.view();
  // The last line without its break may be cut: it is not taken.
  const std::size_t fin = texte.find_last_of(std::string_view("\r\n", 2));
  TFichierLache lache;
  lache.Texte = texte.substr(0, fin == std::string_view::npos ? 0 : fin + 1);
  lu = std::min<std::uint64_t>(lu, lache.Texte.size());
  const std::uint64_t debut =
      std::min(lu, lache.Texte.size() - std::min<std::uint64_t>(lache.Texte.size(), kAvantLu));
  // From the start of the line that holds it.
  const std::size_t coupure =
      debut == 0 ? std::string::npos
                 : lache.Texte.find_last_of(std::string_view("\r\n\0", 3), debut - 1);
  lache.Debut = coupure == std::string::npos ? 0 : coupure + 1;
  return lache;
}

} // namespace

void TFichiersSuivis::Avant(const std::string& repertoire) {
  FAvant.clear();
  for (const auto& [identite, etat] : EtatsFichiers(repertoire, kMotifTraces)) {
    FAvant.emplace(identite, etat.Taille);
  }
}

std::vector<TFichierLache> TFichiersSuivis::Apres(const std::string& repertoire) {
  const auto apres = EtatsFichiers(repertoire, kMotifTraces);
  const std::string prefixe = repertoire + platform::kPathSeparator;
  std::vector<TFichierLache> textes;
  std::vector<TIdentite> partis;
  // The files followed that are shorter than what was surely read of them, or whose last bytes
  // read changed: cut short, perhaps after a copy (a rotation by copy and truncation).
  std::vector<TIdentite> coupes;
  for (const auto& [identite, lu] : FLus) {
    const auto trouve = apres.find(identite);
    if (trouve == apres.end()) {
      partis.push_back(identite);
    } else if (!lu.Empreinte.empty()) {
      const auto octets = Octets(prefixe + trouve->second.Nom, lu.Lu, lu.Empreinte.size());
      if (trouve->second.Taille < lu.Lu || (octets && *octets != lu.Empreinte)) {
        coupes.push_back(identite);
      }
    }
  }
  const std::vector<TIdentite> coupesTous = coupes;
  if (!partis.empty() || !coupes.empty()) {
    platform::FindData trouve;
    platform::SearchHandle recherche = platform::FindFirst(prefixe + "*", trouve);
    while (recherche && (!partis.empty() || !coupes.empty())) {
      platform::FileState etat;
      if ((trouve.Attributes & platform::kFileAttributeDirectory) == 0 &&
          platform::GetFileState(prefixe + trouve.SystemName, etat) == 0) {
        const TIdentite identite(etat.Volume, etat.Index);
        const std::string chemin = prefixe + trouve.SystemName;
        // Where a file that left went: any file of the directory with the same identity. The
        // whole file: the sent lines of its alerts still count.
        if (const auto parti = std::find(partis.begin(), partis.end(), identite);
            parti != partis.end()) {
          if (auto lache = LitLache(chemin, identite, FLus[identite].Lu)) {
            textes.push_back(std::move(*lache));
          }
          partis.erase(parti);
        } else if (!apres.contains(identite)) {
          // The copy of a file cut short: a file out of the trace files whose name starts with
          // its name ("Alertes.log.1", "Alertes.log-20261218") and that holds the last bytes
          // read of it at the same place.
          const auto copie = std::find_if(coupes.begin(), coupes.end(), [&](const TIdentite& c) {
            const TLu& lu = FLus[c];
            return trouve.SystemName.size() > lu.Nom.size() &&
                   trouve.SystemName.starts_with(lu.Nom) && etat.Size >= lu.Lu &&
                   Octets(chemin, lu.Lu, lu.Empreinte.size()) == lu.Empreinte;
          });
          if (copie != coupes.end()) {
            if (auto lache = LitLache(chemin, identite, FLus[*copie].Lu)) {
              textes.push_back(std::move(*lache));
              coupes.erase(copie);
            }
          }
        }
      }
      if (!platform::FindNext(recherche, trouve)) {
        break;
      }
    }
  }
  // What a refresh surely read: the size before it of each file that it found there, and the
  // last bytes of that.
  std::map<TIdentite, TLu> lus;
  for (const auto& [identite, etat] : apres) {
    const auto avant = FAvant.find(identite);
    TLu lu;
    lu.Nom = etat.Nom;
    // A file cut short during the refresh was read again from its start.
    lu.Lu = avant != FAvant.end() && avant->second <= etat.Taille ? avant->second : 0;
    if (const auto ancien = FLus.find(identite);
        ancien != FLus.end() && ancien->second.Lu == lu.Lu &&
        std::find(coupesTous.begin(), coupesTous.end(), identite) == coupesTous.end() &&
        ancien->second.Nom == lu.Nom) {
      lu.Empreinte = std::move(ancien->second.Empreinte);
    } else if (lu.Lu > 0) {
      lu.Empreinte =
          Octets(prefixe + etat.Nom, lu.Lu, std::min(lu.Lu, kOctetsEmpreinte)).value_or("");
    }
    lus.emplace(identite, std::move(lu));
  }
  FLus = std::move(lus);
  return textes;
}
