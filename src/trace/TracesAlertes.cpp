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
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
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

// Below this many bytes in all, or with a single file, starting threads costs more than it saves.
constexpr std::uintmax_t kOctetsParalleles = std::uintmax_t{8} << 20;

// What one file gave to a load read by several threads.
struct TLectureFichier {
  std::string Chemin;
  std::vector<TUneAlerte*> Entrees;
};

// Reads one file into the storage and appends its entries, as a load one file at a time does:
// a file that cannot be read, or for which memory runs out, gives no entry.
void LitFichier(const std::string& chemin, TStockAlertes& stock,
                std::vector<TUneAlerte*>& entrees) {
  platform::FileBuffer& tampon = stock.TamponCourant();
  if (platform::ReadWholeFile(chemin, tampon) != platform::kErrorSuccess) {
    return;
  }
  const std::size_t avant = entrees.size();
  const bool complet = AjouteLignes(tampon.view(), stock, entrees);
  // A file that gave no entry leaves its buffer to the next file.
  if (complet && entrees.size() > avant) {
    stock.GardeTampon();
  } else {
    tampon.clear();
  }
}

// Reads the files with several threads, each taking whole files into a storage of its own, then
// puts the entries together in file order. Memory that runs out drops the files it touches,
// as a load one file at a time does.
void LitEnParallele(std::vector<TLectureFichier>& fichiers, TStockAlertes& stock,
                    std::vector<TUneAlerte*>& entrees) {
  const std::size_t voulus =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), fichiers.size());
  std::vector<TStockAlertes*> stocks{&stock};
  try {
    stocks.reserve(voulus);
    for (std::size_t i = 1; i < voulus; ++i) {
      stocks.push_back(&stock.Annexe(i - 1));
    }
  } catch (const std::bad_alloc&) {
    // Fewer helpers then.
  }
  // Each thread takes every n-th file: the same files fall to the same storage from one load of
  // a directory to the next, so that their buffers are reused rather than made again.
  const std::size_t pas = stocks.size();
  auto travaille = [&](std::size_t premier, TStockAlertes& propre) {
    for (std::size_t i = premier; i < fichiers.size(); i += pas) {
      // No exception may leave a thread: without memory for its buffer, a file gives nothing.
      try {
        LitFichier(fichiers[i].Chemin, propre, fichiers[i].Entrees);
      } catch (const std::bad_alloc&) {
        fichiers[i].Entrees.clear();
      }
    }
  };
  std::vector<std::thread> fils;
  std::size_t lances = 1;
  try {
    fils.reserve(pas - 1);
    for (; lances < pas; ++lances) {
      fils.emplace_back(travaille, lances, std::ref(*stocks[lances]));
    }
  } catch (const std::exception&) {
    // A thread that cannot start leaves its files to this one.
  }
  travaille(0, stock);
  for (std::size_t premier = lances; premier < pas; ++premier) {
    travaille(premier, stock);
  }
  for (auto& f : fils) {
    f.join();
  }
  std::size_t total = 0;
  for (const auto& fichier : fichiers) {
    total += fichier.Entrees.size();
  }
  try {
    entrees.reserve(total);
  } catch (const std::bad_alloc&) {
    // Then each file in turn, as far as memory goes.
  }
  for (auto& fichier : fichiers) {
    const std::size_t avant = entrees.size();
    try {
      entrees.insert(entrees.end(), fichier.Entrees.begin(), fichier.Entrees.end());
    } catch (const std::bad_alloc&) {
      entrees.resize(avant);
    }
    std::vector<TUneAlerte*>().swap(fichier.Entrees);
  }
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
  // Files are opened by the names that the system gave, never by their ANSI copies.
  const std::string prefixeSysteme = platform::SystemPath(prefixe);
  platform::FindData fichier;
  platform::SearchHandle recherche = platform::FindFirst(prefixe + "Alertes*.log", fichier);
  if (!recherche) {
    const std::int32_t code = platform::LastError();
    message = platform::Ansi("Erreur en lisant le répertoire ") + repertoire + "\n" +
              platform::SystemMessage(code);
    return code;
  }
  TStockAlertes& stock = liste.StockVierge();
  // The names first: with several big files, they are read by several threads at once.
  std::vector<TLectureFichier> fichiers;
  std::uintmax_t octets = 0;
  do {
    if ((fichier.Attributes & platform::kFileAttributeDirectory) != 0) {
      continue;
    }
    TLectureFichier lecture;
    lecture.Chemin = prefixeSysteme + fichier.SystemName;
    std::error_code erreur;
    const std::uintmax_t taille = std::filesystem::file_size(lecture.Chemin, erreur);
    if (!erreur) {
      octets += taille;
    }
    fichiers.push_back(std::move(lecture));
  } while (platform::FindNext(recherche, fichier));
  platform::FindClose(recherche);
  if (fichiers.size() > 1 && octets > kOctetsParalleles &&
      std::thread::hardware_concurrency() > 1) {
    LitEnParallele(fichiers, stock, liste.FEntrees);
  } else {
    for (const auto& lecture : fichiers) {
      LitFichier(lecture.Chemin, stock, liste.FEntrees);
    }
  }
  message.clear();
  return platform::kErrorSuccess;
}
