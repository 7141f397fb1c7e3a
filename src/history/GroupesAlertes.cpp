#include "history/GroupesAlertes.h"

#include "platform/SystemError.h"
#include "trace/CacheTraces.h"
#include "trace/ChargeurTraces.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// The rows of the places [premier, premier + places) of the order once each seen row has taken
// the place of the sent row nearest the end with the same station and users (exact bytes); the
// sent row then goes. A group holds one send date, so the order keeps its stations in byte
// order and one station's rows together: the search from the end stops at the first other
// station, before which none can match. Gives the seen rows.
std::size_t Fusionne(const TLignesTraces& lignes, std::size_t premier, std::size_t places,
                     std::vector<std::uint32_t>& sortie) {
  sortie.clear();
  std::size_t vues = 0;
  for (std::size_t i = premier; i < premier + places; ++i) {
    const std::uint32_t ligne = lignes.Ordre[i];
    const TLigneTrace& l = lignes.Lignes[ligne];
    if (l.Vue == kVueVide) {
      sortie.push_back(ligne);
      continue;
    }
    ++vues;
    const TPoste& poste = lignes.Postes[l.Poste];
    bool remplace = false;
    for (std::size_t place = sortie.size(); place > 0; --place) {
      const TLigneTrace& envoi = lignes.Lignes[sortie[place - 1]];
      const TPoste& autre = lignes.Postes[envoi.Poste];
      if (autre.Station != poste.Station) {
        break;
      }
      if (envoi.Vue == kVueVide && autre.Utilisateurs == poste.Utilisateurs) {
        sortie[place - 1] = ligne;
        remplace = true;
        break;
      }
    }
    if (!remplace) {
      sortie.push_back(ligne);
    }
  }
  return vues;
}

} // namespace

TEntreesGroupe GroupeAlerte::Entrees() const {
  TEntreesGroupe entrees;
  if (Source == nullptr) {
    return entrees;
  }
  Fusionne(*Source, Premier, Places, entrees.FLignes);
  const std::size_t n = entrees.FLignes.size();
  entrees.FEntrees.reserve(n);
  entrees.FDates = std::make_unique_for_overwrite<char[]>(19 * std::max<std::size_t>(n, 1));
  for (std::size_t i = 0; i < n; ++i) {
    char(&tampon)[19] = *reinterpret_cast<char(*)[19]>(entrees.FDates.get() + 19 * i);
    entrees.FEntrees.push_back(Source->Entree(entrees.FLignes[i], tampon));
  }
  return entrees;
}

void GroupeOrdre(const TLignesTraces& lignes, std::size_t debut, TGroupesAlertes& groupes) {
  const std::size_t fin = lignes.Ordre.size();
  std::vector<std::uint32_t> fusion;
  std::size_t i = debut;
  while (i < fin) {
    const std::uint32_t envoi = lignes.Lignes[lignes.Ordre[i]].Envoi;
    std::size_t j = i + 1;
    while (j < fin && lignes.Lignes[lignes.Ordre[j]].Envoi == envoi) {
      ++j;
    }
    GroupeAlerte groupe;
    groupe.DateTexte = lignes.Textes[lignes.Envois[envoi].Texte];
    groupe.DateEnvoi = lignes.Envois[envoi].Date;
    groupe.Premier = i;
    groupe.Places = j - i;
    groupe.Vues = Fusionne(lignes, i, j - i, fusion);
    groupe.Lignes = fusion.size();
    groupe.Source = &lignes;
    groupes.Liste.push_back(groupe);
    i = j;
  }
}

std::string EcritGroupes(const TLignesTraces& lignes, const std::vector<GroupeAlerte>& groupes) {
  TEcrivainCache e;
  e.Ecrit(static_cast<std::uint64_t>(groupes.size()));
  for (const GroupeAlerte& g : groupes) {
    e.Ecrit(lignes.Lignes[lignes.Ordre[g.Premier]].Envoi);
    e.Ecrit(static_cast<std::uint64_t>(g.Places));
    e.Ecrit(static_cast<std::uint64_t>(g.Lignes));
    e.Ecrit(static_cast<std::uint64_t>(g.Vues));
  }
  return e.Tout();
}

bool LitGroupes(std::string_view octets, const TLignesTraces& lignes,
                std::vector<GroupeAlerte>& groupes) {
  TLecteurCache l(octets);
  std::uint64_t nombre = 0;
  if (!l.Lit(nombre) || nombre > octets.size() / 28) {
    return false;
  }
  const std::size_t ordre = lignes.Ordre.size();
  std::vector<GroupeAlerte> lus;
  lus.reserve(static_cast<std::size_t>(nombre));
  std::size_t premier = 0;
  std::uint32_t precedent = kAucuneLigne;
  for (std::uint64_t i = 0; i < nombre; ++i) {
    std::uint32_t envoi = 0;
    std::uint64_t places = 0, entrees = 0, vues = 0;
    // A group is a run of one send date, next to the one before: the first and last places
    // tell it without reading every place.
    if (!l.Lit(envoi) || !l.Lit(places) || !l.Lit(entrees) || !l.Lit(vues) ||
        envoi >= lignes.Envois.size() || envoi == precedent || places == 0 ||
        places > ordre - premier || entrees > places || vues > places ||
        lignes.Lignes[lignes.Ordre[premier]].Envoi != envoi ||
        lignes.Lignes[lignes.Ordre[premier + places - 1]].Envoi != envoi) {
      return false;
    }
    GroupeAlerte groupe;
    groupe.DateTexte = lignes.Textes[lignes.Envois[envoi].Texte];
    groupe.DateEnvoi = lignes.Envois[envoi].Date;
    groupe.Premier = premier;
    groupe.Places = static_cast<std::size_t>(places);
    groupe.Lignes = static_cast<std::size_t>(entrees);
    groupe.Vues = static_cast<std::size_t>(vues);
    groupe.Source = &lignes;
    lus.push_back(groupe);
    premier += groupe.Places;
    precedent = envoi;
  }
  if (!l.Fini() || premier != ordre) {
    return false;
  }
  groupes = std::move(lus);
  return true;
}

TGroupesAlertes GroupeAlertes(TListeAlertes& liste) {
  std::vector<TUneAlerte*> entrees = std::move(liste.Entrees());
  liste.Entrees().clear();
  try {
    auto lignes = std::make_shared<TLignesTraces>();
    lignes->Ordre.reserve(entrees.size());
    for (const TUneAlerte* e : entrees) {
      lignes->Ordre.push_back(lignes->Ajoute(*e));
    }
    TGroupesAlertes groupes;
    GroupeOrdre(*lignes, 0, groupes);
    groupes.Source = std::move(lignes);
    return groupes;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void VideGroupes(TGroupesAlertes& groupes) {
  groupes.clear();
}

TGroupesAlertes ChargeGroupes(const std::string& repertoire, std::string& message,
                              std::vector<TFichierIgnore>* ignores,
                              const TReglagesChargement& reglages) {
  if (ignores != nullptr) {
    ignores->clear();
  }
  // One refresh of a loader of its own, whose rows the groups then keep.
  TChargeurTraces chargeur(reglages);
  chargeur.Rafraichit(repertoire, message);
  if (ignores != nullptr) {
    try {
      *ignores = chargeur.FichiersIgnores(repertoire);
    } catch (const std::bad_alloc&) {
      // The report is left out; the load itself stands.
    }
  }
  const bool entrees = !chargeur.Ordre().empty();
  TGroupesAlertes groupes;
  try {
    GroupeOrdre(chargeur.Lignes(), 0, groupes);
    groupes.Source = chargeur.Stock();
  } catch (const std::bad_alloc&) {
    groupes.clear();
  }
  if (entrees && groupes.empty() && message.empty()) {
    message = platform::SystemMessage(platform::kErrorNotEnoughMemory);
  }
  // The groups are shown without waiting for the cache: AttendEcrituresCache waits for it.
  chargeur.ConfieSauvegarde();
  return groupes;
}
