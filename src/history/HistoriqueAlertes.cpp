#include "history/HistoriqueAlertes.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <new>

THistoriqueAlertes::THistoriqueAlertes(TReglagesChargement reglages) : FChargeur(reglages) {
  // The groups go into the cache with the rows, so that a start from it does not make them
  // again: those of the window when they were made from these very rows, otherwise made aside.
  TAnnexeCache annexe;
  annexe.Prepare =
      [this](std::shared_ptr<const TLignesTraces> lignes) -> std::function<std::string()> {
    if (FGroupes.Source == lignes && FTaille == lignes->Ordre.size()) {
      return [lignes, liste = FGroupes.Liste] { return EcritGroupes(*lignes, liste); };
    }
    return [lignes] {
      TGroupesAlertes groupes;
      GroupeOrdre(*lignes, 0, groupes);
      return EcritGroupes(*lignes, groupes.Liste);
    };
  };
  annexe.Reprend = [this](std::string_view octets, const TLignesTraces& lignes) {
    if (!LitGroupes(octets, lignes, FGroupes.Liste)) {
      return false;
    }
    FTaille = lignes.Ordre.size();
    FRepris = &lignes;
    return true;
  };
  FChargeur.Annexe(std::move(annexe));
}

std::int32_t THistoriqueAlertes::MetAJour(const std::string& repertoire, std::string& message) {
  // The groups let go of the rows while they are brought up to date, so that the loader
  // changes them in place, unless a copy of the groups holds them too.
  const TLignesTraces* avant = &FChargeur.Lignes();
  FGroupes.Source.reset();
  FRepris = nullptr;
  const std::int32_t code = FChargeur.Rafraichit(repertoire, message);
  const TTableau<std::uint32_t>& ordre = FChargeur.Ordre();
  // Groups taken back from the cache are those of the rows restored, before this refresh's
  // changes: they are brought up to date as after any refresh, and are all new to the reader.
  const bool repris = FRepris != nullptr && FRepris == &FChargeur.Lignes();
  FRepris = nullptr;
  try {
    const std::size_t change = FChargeur.PremierChange();
    const bool memesLignes = &FChargeur.Lignes() == avant || repris;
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
    if (repris) {
      FPremierGroupeChange = 0;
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
