#include "history/HistoriqueAlertes.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <new>

THistoriqueAlertes::THistoriqueAlertes(TReglagesChargement reglages, std::size_t seuilDeuxTranches)
    : FChargeur(reglages), FSeuil(seuilDeuxTranches) {}

std::int32_t THistoriqueAlertes::MetAJour(const std::string& repertoire, std::string& message) {
  const std::int32_t code = FChargeur.Rafraichit(repertoire, message);
  const std::vector<TUneAlerte*>& ordre = FChargeur.Ordre();
  const auto stock = FChargeur.Stock();
  try {
    const std::size_t change = FChargeur.PremierChange();
    if (change < ordre.size() || ordre.size() != FTaille) {
      // The entry just before the first change may belong to the same group as the new ones:
      // the groups are made again from the one that holds it.
      std::size_t groupe = 0;
      if (change > 0) {
        groupe = static_cast<std::size_t>(
            std::upper_bound(FOrigines.begin(), FOrigines.end(), change - 1) - FOrigines.begin());
        groupe = groupe == 0 ? 0 : groupe - 1;
      }
      const std::size_t debut = groupe < FOrigines.size() ? FOrigines[groupe] : 0;
      FGroupes.resize(groupe);
      FOrigines.resize(groupe);
      FTaille = 0;
      std::vector<std::size_t> origines;
      TGroupesAlertes suite = GroupeOrdre(
          std::vector<TUneAlerte*>(ordre.begin() + static_cast<std::ptrdiff_t>(debut), ordre.end()),
          stock, FSeuil, &origines);
      FPremierGroupeChange = groupe;
      for (std::size_t i = 0; i < suite.size(); ++i) {
        FGroupes.push_back(std::move(suite[i]));
        FOrigines.push_back(debut + origines[i]);
      }
      FTaille = ordre.size();
    } else {
      FPremierGroupeChange = FGroupes.size();
    }
    // Every group holds this refresh's storage, so that the files gone can be let go.
    for (auto& g : FGroupes) {
      g->Stock = stock;
    }
  } catch (const std::bad_alloc&) {
    FGroupes.clear();
    FOrigines.clear();
    FTaille = 0;
    FPremierGroupeChange = 0;
    if (message.empty() && !ordre.empty()) {
      message = platform::SystemMessage(platform::kErrorNotEnoughMemory);
    }
  }
  return code;
}
