#include "trace/TracesAlertes.h"

#include "platform/Ansi.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/LargeMemory.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"
#include "trace/TStockAlertes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <unordered_map>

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
    DecoupeLignes(texte, [&](std::string_view ligne) {
      TUneAlerte* alerte = stock.Courante();
      if (AnalyseLigneAlerte(*alerte, ligne)) {
        entrees.push_back(alerte);
        stock.Garde();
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

int CompareAlertes(const TUneAlerte& a, const TUneAlerte& b) {
  if (a.DateEnvoi != b.DateEnvoi) {
    return a.DateEnvoi < b.DateEnvoi ? -1 : 1;
  }
  // string_view compares its bytes as unsigned codes, the shorter text first on a common start.
  const int station = a.Station.compare(b.Station);
  if (station != 0) {
    return station < 0 ? -1 : 1;
  }
  if (a.DateVue.empty() != b.DateVue.empty()) {
    return a.DateVue.empty() ? -1 : 1;
  }
  return 0;
}

namespace {

// An entry reduced to what orders it, in two words that compare as unsigned integers: the send
// date, then the rank of the station among the distinct stations, whether the line is a seen
// line, and last the load position, which makes every key distinct and the order stable.
struct TCleTri {
  std::uint64_t Date;
  std::uint64_t Reste;
  bool operator<(const TCleTri& autre) const {
    return Date != autre.Date ? Date < autre.Date : Reste < autre.Reste;
  }
};

constexpr std::uint64_t kMasquePosition = 0xFFFFFFFFu;
constexpr std::uint64_t kMasqueVueEtPosition = 0x1FFFFFFFFu;

// The bits of a double, turned so that unsigned order is numeric order.
std::uint64_t CleDate(double date) {
  date += 0.0; // -0 compares equal to +0
  std::uint64_t bits;
  std::memcpy(&bits, &date, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Replaces, in the keys, the number of each station (its order of first appearance) by its
// rank in byte order; a network has few stations, so each distinct name is sorted once.
void ClasseStations(std::span<TCleTri> cles, const std::vector<std::string_view>& noms) {
  std::vector<std::uint32_t> ordre(noms.size());
  for (std::uint32_t i = 0; i < ordre.size(); ++i) {
    ordre[i] = i;
  }
  std::sort(ordre.begin(), ordre.end(),
            [&noms](std::uint32_t a, std::uint32_t b) { return noms[a] < noms[b]; });
  std::vector<std::uint64_t> rangDuNumero(noms.size());
  for (std::uint32_t rang = 0; rang < ordre.size(); ++rang) {
    rangDuNumero[ordre[rang]] = rang;
  }
  for (auto& cle : cles) {
    cle.Reste = rangDuNumero[cle.Reste >> 33] << 33 | (cle.Reste & kMasqueVueEtPosition);
  }
}

// Sorts by precomputed keys; false, with the list unchanged, when memory runs out.
bool TrieParCles(std::vector<TUneAlerte*>& entrees) try {
  // A million keys take 16 MB: large pages spare the page faults.
  const std::size_t n = entrees.size();
  std::vector<TCleTri> petit;
  platform::LargeMemory grand;
  std::span<TCleTri> cles;
  if (n * sizeof(TCleTri) >= platform::kLargeMemoryThreshold) {
    grand = platform::AllocateLarge(n * sizeof(TCleTri));
    auto* premiere = reinterpret_cast<TCleTri*>(grand.get());
    std::uninitialized_value_construct_n(premiere, n);
    cles = std::span<TCleTri>(std::launder(premiere), n);
  } else {
    petit.resize(n);
    cles = petit;
  }
  {
    std::unordered_map<std::string_view, std::uint64_t> numeros;
    std::vector<std::string_view> noms;
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      const TUneAlerte& alerte = *entrees[i];
      const auto [place, nouveau] = numeros.try_emplace(alerte.Station, noms.size());
      if (nouveau) {
        noms.push_back(alerte.Station);
      }
      const std::uint64_t vue = alerte.DateVue.empty() ? 0 : 1;
      cles[i] = {CleDate(alerte.DateEnvoi),
                 place->second << 33 | vue << 32 | static_cast<std::uint64_t>(i)};
    }
    ClasseStations(cles, noms);
  }
  std::sort(cles.begin(), cles.end());
  // The date word is free once sorted: it takes the entry, so that no copy of the list is needed.
  for (auto& cle : cles) {
    cle.Date = reinterpret_cast<std::uintptr_t>(entrees[cle.Reste & kMasquePosition]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    entrees[i] = reinterpret_cast<TUneAlerte*>(static_cast<std::uintptr_t>(cles[i].Date));
  }
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

} // namespace

void TrieAlertes(TListeAlertes* liste) {
  if (liste == nullptr) {
    return;
  }
  auto& entrees = liste->Entrees();
  const auto avant = [](const TUneAlerte* a, const TUneAlerte* b) {
    return CompareAlertes(*a, *b) < 0;
  };
  // Trace files are written in time order: the list may already be in order.
  if (std::is_sorted(entrees.begin(), entrees.end(), avant)) {
    return;
  }
  // The keys hold the load position in 32 bits and the station rank in 31. Without memory for
  // them, the plain sort does the same work, more slowly.
  if (entrees.size() > 0x7FFFFFFFu || !TrieParCles(entrees)) {
    std::stable_sort(entrees.begin(), entrees.end(), avant);
  }
}
