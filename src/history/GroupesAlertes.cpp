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
    // users (exact bytes); the sent line goes with the storage.
    auto it = entrees.rbegin();
    for (; it != entrees.rend(); ++it) {
      const TUneAlerte* envoi = *it;
      if (envoi->DateVue.empty() && envoi->Station == alerte->Station &&
          envoi->Utilisateurs == alerte->Utilisateurs) {
        *it = alerte;
        break;
      }
    }
    if (it == entrees.rend()) {
      entrees.push_back(alerte);
    }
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
