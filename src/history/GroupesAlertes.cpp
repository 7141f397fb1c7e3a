#include "history/GroupesAlertes.h"

#include "platform/Parallel.h"
#include "platform/SystemError.h"
#include "trace/ChargeurTraces.h"
#include "trace/MemesOctets.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>

namespace {

// How many entries ahead the loop asks for the line bytes (and twice as far for the entries).
constexpr std::size_t kAvance = 16;

// The groups of one stretch of the ordered entries, and where each begins in the array (the
// last place is the end of the stretch's last group).
struct TTranche {
  TGroupesAlertes Groupes;
  std::vector<std::size_t> Debuts;
  std::vector<std::size_t> Origines; // where each group's first entry stood before grouping
};

// Groups the ordered entries [premier, dernier) of the array in place. The groups are written
// over the stretch itself: an entry is read before its place, or an earlier one, is written,
// since a group never holds more entries than it has read.
void GroupeTranche(std::vector<TUneAlerte*>& ordre, std::size_t premier, std::size_t dernier,
                   const std::shared_ptr<const TStockAlertes>& stock,
                   const std::shared_ptr<std::vector<TUneAlerte*>>& tableau, TTranche& tranche) {
  // A one-character text of code 1, which no date text equals, so the first entry opens a group.
  static constexpr char kCleInitiale[] = {'\x01'};
  std::string_view cle(kCleInitiale, 1);
  std::size_t debut = premier; // first place of the current group
  std::size_t fin = premier;   // place after its last entry
  for (std::size_t i = premier; i < dernier; ++i) {
    // Once ordered, the entries and their line bytes lie scattered through the load: each is
    // asked for some way ahead, so that reading them does not wait on memory: both cache lines
    // that an entry may straddle, then the bytes of its station, near those of its users, which
    // the seen lines compare.
    if (i + 2 * kAvance < dernier) {
      const auto* entree = reinterpret_cast<const char*>(ordre[i + 2 * kAvance]);
      __builtin_prefetch(entree);
      __builtin_prefetch(entree + sizeof(TUneAlerte) - 1);
    }
    if (i + kAvance < dernier) {
      __builtin_prefetch(ordre[i + kAvance]->Station.data());
    }
    TUneAlerte* alerte = ordre[i];
    if (!MemesOctets(alerte->DateTexte, cle)) {
      cle = alerte->DateTexte;
      auto nouveau = std::make_unique<GroupeAlerte>();
      nouveau->DateTexte = cle;
      nouveau->Stock = stock;
      nouveau->Tableau = tableau;
      tranche.Groupes.push_back(std::move(nouveau));
      tranche.Debuts.push_back(fin);
      tranche.Origines.push_back(i);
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
    for (std::size_t place = fin;
         place > debut && MemesOctets(ordre[place - 1]->Station, alerte->Station); --place) {
      TUneAlerte*& envoi = ordre[place - 1];
      if (envoi->DateVue.empty() && MemesOctets(envoi->Utilisateurs, alerte->Utilisateurs)) {
        envoi = alerte;
        remplace = true;
        break;
      }
    }
    if (!remplace) {
      ordre[fin++] = alerte;
    }
    ++tranche.Groupes.back()->Vues;
  }
  tranche.Debuts.push_back(fin);
}

// A place at or after the middle where the send-date text changes: the two stretches it makes
// share no group, so each can be grouped alone with the result of the whole. The end when the
// second half is one run.
std::size_t Coupure(const std::vector<TUneAlerte*>& ordre) {
  for (std::size_t i = std::max<std::size_t>(ordre.size() / 2, 1); i < ordre.size(); ++i) {
    if (!MemesOctets(ordre[i]->DateTexte, ordre[i - 1]->DateTexte)) {
      return i;
    }
  }
  return ordre.size();
}

} // namespace

TGroupesAlertes GroupeOrdre(std::vector<TUneAlerte*> entrees,
                            const std::shared_ptr<const TStockAlertes>& stock,
                            std::size_t seuilDeuxTranches, std::vector<std::size_t>* origines) {
  auto tableau = std::make_shared<std::vector<TUneAlerte*>>(std::move(entrees));
  std::vector<TUneAlerte*>& ordre = *tableau;
  const std::size_t nombre = ordre.size();

  // A large load is grouped in two stretches at once.
  const std::size_t coupure = nombre >= seuilDeuxTranches ? Coupure(ordre) : nombre;
  std::array<TTranche, 2> tranches;
  const std::array<std::size_t, 3> bornes{0, coupure, nombre};
  platform::RunInParallel(coupure < nombre ? 2 : 1, [&](std::size_t t) {
    GroupeTranche(ordre, bornes[t], bornes[t + 1], stock, tableau, tranches[t]);
  });

  TGroupesAlertes groupes;
  groupes.reserve(tranches[0].Groupes.size() + tranches[1].Groupes.size());
  if (origines != nullptr) {
    origines->clear();
    origines->reserve(groupes.capacity());
  }
  for (TTranche& tranche : tranches) {
    for (std::size_t g = 0; g < tranche.Groupes.size(); ++g) {
      tranche.Groupes[g]->Entrees = std::span<TUneAlerte* const>(ordre).subspan(
          tranche.Debuts[g], tranche.Debuts[g + 1] - tranche.Debuts[g]);
      groupes.push_back(std::move(tranche.Groupes[g]));
      if (origines != nullptr) {
        origines->push_back(tranche.Origines[g]);
      }
    }
  }
  return groupes;
}

TGroupesAlertes GroupeAlertes(TListeAlertes& liste, std::size_t seuilDeuxTranches) {
  const auto stock = liste.Stock();
  std::vector<TUneAlerte*> entrees = std::move(liste.Entrees());
  liste.Entrees().clear();
  try {
    return GroupeOrdre(std::move(entrees), stock, seuilDeuxTranches, nullptr);
  } catch (const std::bad_alloc&) {
    // The entries were being written over in place: none can be shown, and they go with the
    // storage.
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
  // One refresh of a loader of its own, whose order the grouping then takes over.
  TChargeurTraces chargeur(reglages);
  chargeur.Rafraichit(repertoire, message);
  if (ignores != nullptr) {
    try {
      *ignores = chargeur.FichiersIgnores(repertoire);
    } catch (const std::bad_alloc&) {
      // The report is left out; the load itself stands.
    }
  }
  const auto stock = chargeur.Stock();
  std::vector<TUneAlerte*> ordre = chargeur.PrendOrdre();
  const bool entrees = !ordre.empty();
  TGroupesAlertes groupes;
  try {
    groupes = GroupeOrdre(std::move(ordre), stock, kSeuilDeuxTranches, nullptr);
  } catch (const std::bad_alloc&) {
    // The entries were being written over in place: none can be shown.
    groupes.clear();
  }
  if (entrees && groupes.empty() && message.empty()) {
    message = platform::SystemMessage(platform::kErrorNotEnoughMemory);
  }
  return groupes;
}
