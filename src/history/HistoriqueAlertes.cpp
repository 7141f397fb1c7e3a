#include "history/HistoriqueAlertes.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <new>

THistoriqueAlertes::THistoriqueAlertes(TReglagesChargement reglages) : FChargeur(reglages) {}

std::int32_t THistoriqueAlertes::MetAJour(const std::string& repertoire, std::string& message) {
  // The groups let go of the rows while they are brought up to date, so that the loader
  // changes them in place, unless a copy of the groups holds them too.
  const TLignesTraces* avant = &FChargeur.Lignes();
  FGroupes.Source.reset();
  const std::int32_t code = FChargeur.Rafraichit(repertoire, message);
  const TTableau<std::uint32_t>& ordre = FChargeur.Ordre();
  try {
    const std::size_t change = FChargeur.PremierChange();
    const bool memesLignes = &FChargeur.Lignes() == avant;
    if (!memesLignes || change < ordre.size() || ordre.size() != FTaille) {
      // The place just before the first change may belong to the same group as the new ones:
      // the groups are made again from the one that holds it.
      std::size_t groupe = 0;
      if (memesLignes && change > 0) {
        const auto& liste = FGroupes.Liste;
        groupe =
            static_cast<std::size_t>(std::upper_bound(liste.begin(), liste.end(), change - 1,
                                                      [](std::size_t place, const GroupeAlerte& g) {
                                                        return place < g.Premier;
                                                      }) -
                                     liste.begin());
        groupe = groupe == 0 ? 0 : groupe - 1;
      }
      const std::size_t debut = groupe < FGroupes.Liste.size() ? FGroupes.Liste[groupe].Premier : 0;
      FGroupes.Liste.resize(groupe);
      FGroupes.Source = FChargeur.Stock();
      FTaille = 0;
      FPremierGroupeChange = groupe;
      GroupeOrdre(FChargeur.Lignes(), debut, FGroupes);
      FTaille = ordre.size();
    } else {
      FPremierGroupeChange = FGroupes.size();
    }
    FGroupes.Source = FChargeur.Stock();
  } catch (const std::bad_alloc&) {
    FGroupes.clear();
    FTaille = 0;
    FPremierGroupeChange = 0;
    if (message.empty() && !ordre.empty()) {
      message = platform::SystemMessage(platform::kErrorNotEnoughMemory);
    }
  }
  return code;
}
