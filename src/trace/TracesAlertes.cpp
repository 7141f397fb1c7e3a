#include "trace/TracesAlertes.h"

#include "platform/Ansi.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"
#include "trace/TStockAlertes.h"

#include <algorithm>
#include <new>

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
  TUneAlerte* alerte = FStock->Courante();
  FStock->Garde();
  return alerte;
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

namespace {

// Appends the entries of the lines of one file that parse; false when memory ran out, with
// the list as it was before the file.
bool AjouteLignes(std::string_view texte, TStockAlertes& stock, std::vector<TUneAlerte*>& entrees) {
  const std::size_t avant = entrees.size();
  try {
    // Lines are some 70 bytes long: room for them all at once rather than growth by steps.
    const std::size_t attendues = avant + texte.size() / 64;
    if (attendues > entrees.capacity()) {
      entrees.reserve(std::max(attendues, 2 * entrees.capacity()));
    }
    const TUneAlerte aucune;
    const TUneAlerte* precedente = &aucune;
    DecoupeLignes(texte, [&](std::string_view ligne) {
      TUneAlerte* alerte = stock.Courante();
      if (AnalyseLigneAlerte(*alerte, ligne, *precedente)) {
        entrees.push_back(alerte);
        stock.Garde();
        precedente = alerte;
      }
    });
  } catch (const std::bad_alloc&) {
    entrees.resize(avant);
    return false;
  }
  return true;
}

} // namespace

std::int32_t LitTracesAlertes(const std::string& repertoire, TListeAlertes& liste,
                              std::string& message) {
  VideListeAlertes(&liste);
  if (repertoire.empty()) {
    message = platform::Ansi("Il manque le nom du répertoire contenant les fichiers Alertes.log");
    return platform::kErrorInvalidAccess;
  }
  const std::string prefixe = repertoire + platform::kPathSeparator;
  platform::FindData fichier;
  platform::SearchHandle recherche = platform::FindFirst(prefixe + "Alertes*.log", fichier);
  if (!recherche) {
    const std::int32_t code = platform::LastError();
    message = platform::Ansi("Erreur en lisant le répertoire ") + repertoire + "\n" +
              platform::SystemMessage(code);
    return code;
  }
  TStockAlertes& stock = liste.StockVierge();
  std::string chemin;
  do {
    if ((fichier.Attributes & platform::kFileAttributeDirectory) != 0) {
      continue;
    }
    chemin = prefixe;
    chemin += fichier.FileName;
    platform::FileBuffer& tampon = stock.TamponCourant();
    if (platform::ReadWholeFile(chemin, tampon) != platform::kErrorSuccess) {
      continue;
    }
    const std::size_t avant = liste.FEntrees.size();
    const bool complet = AjouteLignes(tampon.view(), stock, liste.FEntrees);
    // A file that gave no entry leaves its buffer to the next file.
    if (complet && liste.FEntrees.size() > avant) {
      stock.GardeTampon();
    } else {
      tampon.clear();
    }
  } while (platform::FindNext(recherche, fichier));
  platform::FindClose(recherche);
  message.clear();
  return platform::kErrorSuccess;
}
