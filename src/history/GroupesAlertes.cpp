#include "history/GroupesAlertes.h"

#include <string>

namespace {

// How many entries ahead the loop asks for the line bytes (and twice as far for the entries).
constexpr std::size_t kAvance = 16;

} // namespace

TGroupesAlertes GroupeAlertes(TListeAlertes& liste) {
  TGroupesAlertes groupes;
  const auto stock = liste.Stock();
  // The groups are written over the list's own array: an entry is read before its place, or
  // an earlier one, is written, since a group never holds more entries than it has read.
  auto tableau = std::make_shared<std::vector<TUneAlerte*>>(std::move(liste.Entrees()));
  liste.Entrees().clear();
  std::vector<TUneAlerte*>& ordre = *tableau;
  const std::size_t nombre = ordre.size();
  std::vector<std::size_t> debuts;
  // A one-character text of code 1, which no date text equals, so the first entry opens a group.
  static constexpr char kCleInitiale[] = {'\x01'};
  std::string_view cle(kCleInitiale, 1);
  std::size_t debut = 0; // first place of the current group
  std::size_t fin = 0;   // place after its last entry
  for (std::size_t i = 0; i < nombre; ++i) {
    // Once ordered, the entries and their line bytes lie scattered through the load: each is
    // asked for some way ahead, so that reading them does not wait on memory.
    if (i + 2 * kAvance < nombre) {
      __builtin_prefetch(ordre[i + 2 * kAvance]);
    }
    if (i + kAvance < nombre) {
      __builtin_prefetch(ordre[i + kAvance]->DateTexte.data());
    }
    TUneAlerte* alerte = ordre[i];
    if (alerte->DateTexte != cle) {
      cle = alerte->DateTexte;
      auto nouveau = std::make_unique<GroupeAlerte>();
      nouveau->DateTexte = cle;
      nouveau->Stock = stock;
      nouveau->Tableau = tableau;
      groupes.push_back(std::move(nouveau));
      debuts.push_back(fin);
      debut = fin;
    }
    if (alerte->DateVue.empty()) {
      ordre[fin++] = alerte;
      continue;
    }
    // The seen line takes the place of the sent line nearest the end with the same station and
    // users (exact bytes); the sent line goes with the storage. A group holds one send date, so
    // the order keeps its stations in byte order and one station's lines together: the search
    // from the end stops at the first other station, before which none can match.
    bool remplace = false;
    for (std::size_t place = fin; place > debut && ordre[place - 1]->Station == alerte->Station;
         --place) {
      TUneAlerte*& envoi = ordre[place - 1];
      if (envoi->DateVue.empty() && envoi->Utilisateurs == alerte->Utilisateurs) {
        envoi = alerte;
        remplace = true;
        break;
      }
    }
    if (!remplace) {
      ordre[fin++] = alerte;
    }
    ++groupes.back()->Vues;
  }
  debuts.push_back(fin);
  for (std::size_t g = 0; g < groupes.size(); ++g) {
    groupes[g]->Entrees =
        std::span<TUneAlerte* const>(ordre).subspan(debuts[g], debuts[g + 1] - debuts[g]);
  }
  return groupes;
}

void VideGroupes(TGroupesAlertes& groupes) {
  groupes.clear();
}

TGroupesAlertes ChargeGroupes(const std::string& repertoire, std::string& message) {
  TListeAlertes liste;
  LitTracesAlertes(repertoire, liste, message);
  TrieAlertes(&liste);
  return GroupeAlertes(liste);
}
