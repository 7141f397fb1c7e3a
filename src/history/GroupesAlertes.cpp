#include "history/GroupesAlertes.h"

#include <string>

TGroupesAlertes GroupeAlertes(TListeAlertes& liste) {
  TGroupesAlertes groupes;
  const auto stock = liste.Stock();
  // A one-character text of code 1, which no date text equals, so the first entry opens a group.
  static constexpr char kCleInitiale[] = {'\x01'};
  std::string_view cle(kCleInitiale, 1);
  GroupeAlerte* groupe = nullptr;
  for (TUneAlerte* alerte : liste.Entrees()) {
    if (alerte->DateTexte != cle) {
      cle = alerte->DateTexte;
      auto nouveau = std::make_unique<GroupeAlerte>();
      nouveau->DateTexte = cle;
      nouveau->Stock = stock;
      groupe = groupes.emplace_back(std::move(nouveau)).get();
    }
    auto& entrees = groupe->Entrees;
    if (alerte->DateVue.empty()) {
      entrees.push_back(alerte);
      continue;
    }
    // The seen line takes the place of the sent line nearest the end with the same station and
    // users (exact bytes); the sent line goes with the storage. A group holds one send date, so
    // the order keeps its stations in byte order and one station's lines together: the search
    // from the end stops at the first other station, before which none can match.
    bool remplace = false;
    for (auto it = entrees.rbegin(); it != entrees.rend() && (*it)->Station == alerte->Station;
         ++it) {
      if ((*it)->DateVue.empty() && (*it)->Utilisateurs == alerte->Utilisateurs) {
        *it = alerte;
        remplace = true;
        break;
      }
    }
    if (!remplace) {
      entrees.push_back(alerte);
    }
    ++groupe->Vues;
  }
  liste.Entrees().clear();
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
