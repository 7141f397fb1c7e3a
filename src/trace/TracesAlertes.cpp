#include "trace/TracesAlertes.h"

#include "platform/Ansi.h"
#include "platform/Environment.h"
#include "platform/SystemError.h"
#include "trace/ChargeurTraces.h"
#include "trace/TStockAlertes.h"

#include <new>
#include <vector>

TListeAlertes::TListeAlertes() = default;
TListeAlertes::~TListeAlertes() = default;
TListeAlertes::TListeAlertes(TListeAlertes&&) noexcept = default;
TListeAlertes& TListeAlertes::operator=(TListeAlertes&&) noexcept = default;

std::shared_ptr<const TStockAlertes> TListeAlertes::Stock() const {
  return FStock;
}

TUneAlerte* TListeAlertes::NouvelleAlerte() {
  if (!FStock) {
    FStock = std::make_shared<TStockAlertes>();
  }
  return FStock->Ajoute(TUneAlerte{});
}

TStockAlertes& TListeAlertes::StockVierge() {
  if (FStock && FStock.use_count() == 1) {
    FStock->Vide();
  } else {
    FStock = std::make_shared<TStockAlertes>();
  }
  return *FStock;
}

void VideListeAlertes(TListeAlertes* liste) {
  if (liste == nullptr) {
    return;
  }
  liste->FEntrees.clear();
  // Entries that a group still holds stay alive with the storage it holds.
  if (liste->FStock && liste->FStock.use_count() == 1) {
    liste->FStock->Vide();
  }
}

std::string MessageRepertoire(const std::string& repertoire, std::int32_t code) {
  return platform::Ansi("Erreur en lisant le répertoire ") +
         platform::SystemTextToAnsi(repertoire) + "\n" + platform::SystemMessage(code);
}

std::int32_t LitTracesAlertes(const std::string& repertoire, TListeAlertes& liste,
                              std::string& message, const TReglagesChargement& reglages,
                              std::vector<TFichierIgnore>* ignores) {
  VideListeAlertes(&liste);
  if (ignores != nullptr) {
    ignores->clear();
  }
  try {
    TChargeurTraces chargeur(reglages);
    const std::int32_t code = chargeur.Rafraichit(repertoire, message);
    if (ignores != nullptr) {
      try {
        *ignores = chargeur.FichiersIgnores(repertoire);
      } catch (const std::bad_alloc&) {
        // The report is left out; the load itself stands.
      }
    }
    // The rows, in load order, each made an entry whose texts are those of the tables, which
    // the list's storage keeps; a packed seen date is written out into the storage.
    const TLignesTraces& lignes = chargeur.Lignes();
    if (!lignes.Lignes.empty()) {
      TStockAlertes& stock = liste.StockVierge();
      stock.Tient(chargeur.Stock());
      liste.FEntrees.reserve(lignes.Lignes.size());
      for (std::uint32_t l = 0; l < lignes.Lignes.size(); ++l) {
        char tampon[19];
        TUneAlerte alerte = lignes.Entree(l, tampon);
        if (alerte.DateVue.data() == tampon) {
          alerte.DateVue = stock.GardeTexte(alerte.DateVue);
        }
        liste.FEntrees.push_back(stock.Ajoute(alerte));
      }
    }
    return code;
  } catch (const std::bad_alloc&) {
    VideListeAlertes(&liste);
    message = MessageRepertoire(repertoire, platform::kErrorNotEnoughMemory);
    return platform::kErrorNotEnoughMemory;
  }
}
