#include "trace/TracesAlertes.h"

#include "platform/Ansi.h"
#include "platform/Environment.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Parallel.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"
#include "trace/TStockAlertes.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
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

namespace {

// Appends the entries of the lines of one file that parse; false when memory ran out, with
// the list as it was before the file. coupe tells whether a NUL byte hid other bytes after it
// (a tail of NUL bytes alone, as a writer that sets its file's size ahead leaves, hides nothing).
bool AjouteLignes(std::string_view texte, TStockAlertes& stock, std::vector<TUneAlerte*>& entrees,
                  bool& coupe) {
  const std::size_t avant = entrees.size();
  try {
    // Lines are rarely shorter than 48 bytes: room for them all at once rather than growth by
    // steps, which would hold twice the room while the list is copied.
    const std::size_t attendues = avant + texte.size() / 48;
    if (attendues > entrees.capacity()) {
      entrees.reserve(std::max(attendues, 2 * entrees.capacity()));
    }
    const TUneAlerte aucune;
    const TUneAlerte* precedente = &aucune;
    // Each line is parsed where it is cheap to write, then copied once into the storage. A line
    // that parses sets every field but the seen date, which alone is emptied before each line.
    TUneAlerte alerte;
    const std::size_t lu = DecoupeLignes(texte, [&](std::string_view ligne) {
      alerte.DateVue = {};
      if (AnalyseLigneAlerte(alerte, ligne, *precedente)) {
        TUneAlerte* gardee = stock.Ajoute(alerte);
        entrees.push_back(gardee);
        precedente = gardee;
      }
    });
    coupe = lu < texte.size() && texte.find_first_not_of('\0', lu) != std::string_view::npos;
  } catch (const std::bad_alloc&) {
    entrees.resize(avant);
    return false;
  }
  return true;
}

// What became of one file: the code of the failure that passed it over (0 when it was read), and
// whether a NUL byte cut its text short.
struct TIssueFichier {
  std::int32_t Code = platform::kErrorSuccess;
  bool Coupe = false;
};

// What one file gave to a load read by several threads.
struct TLectureFichier {
  std::string Chemin;
  std::string Nom;          // in the ANSI code page, for the report of a file passed over
  std::uint64_t Taille = 0; // as announced before the read
  std::vector<TUneAlerte*> Entrees;
  TIssueFichier Issue;
};

// Reads one file into the storage and appends its entries: a file that cannot be read, or for
// which memory runs out, gives no entry.
TIssueFichier LitFichier(const std::string& chemin, TStockAlertes& stock,
                         std::vector<TUneAlerte*>& entrees) {
  TIssueFichier issue;
  try {
    platform::FileBuffer& tampon = stock.TamponCourant();
    issue.Code = platform::ReadWholeFile(chemin, tampon);
    if (issue.Code != platform::kErrorSuccess) {
      return issue;
    }
    const std::size_t avant = entrees.size();
    const bool complet = AjouteLignes(tampon.view(), stock, entrees, issue.Coupe);
    // A file that gave no entry leaves its buffer to the next file.
    if (complet && entrees.size() > avant) {
      stock.GardeTampon();
    } else {
      tampon.clear();
    }
    if (!complet) {
      issue.Code = platform::kErrorNotEnoughMemory;
    }
  } catch (const std::bad_alloc&) {
    // Without memory for its buffer, the file is passed over like one that cannot be read.
    issue.Code = platform::kErrorNotEnoughMemory;
  }
  return issue;
}

// Reads the files with several threads, each taking whole files into a storage of its own, then
// puts the entries together in file order. Memory that runs out drops the files it touches,
// as a load one file at a time does.
void LitEnParallele(std::vector<TLectureFichier>& fichiers, TStockAlertes& stock,
                    std::vector<TUneAlerte*>& entrees, unsigned fils) {
  const std::size_t voulus = std::min<std::size_t>(fils, fichiers.size());
  std::vector<TStockAlertes*> stocks{&stock};
  try {
    stocks.reserve(voulus);
    for (std::size_t i = 1; i < voulus; ++i) {
      stocks.push_back(&stock.Annexe(i - 1));
    }
  } catch (const std::bad_alloc&) {
    // Fewer helpers then.
  }
  // The threads share the bytes evenly; the same files fall to the same storage from one load
  // of an unchanged directory to the next, so that their buffers are reused rather than made
  // again.
  std::vector<std::vector<std::size_t>> parts;
  try {
    std::vector<std::uint64_t> tailles;
    for (const auto& fichier : fichiers) {
      tailles.push_back(fichier.Taille);
    }
    parts = platform::DealByWeight(tailles, stocks.size());
  } catch (const std::bad_alloc&) {
    // Then this thread reads them all.
    parts.clear();
  }
  if (parts.empty()) {
    for (auto& fichier : fichiers) {
      fichier.Issue = LitFichier(fichier.Chemin, stock, fichier.Entrees);
    }
  } else {
    platform::RunInParallel(parts.size(), [&](std::size_t fil) {
      for (const std::size_t i : parts[fil]) {
        fichiers[i].Issue = LitFichier(fichiers[i].Chemin, *stocks[fil], fichiers[i].Entrees);
      }
    });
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
      fichier.Issue.Code = platform::kErrorNotEnoughMemory;
    }
    std::vector<TUneAlerte*>().swap(fichier.Entrees);
  }
}

} // namespace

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
  if (repertoire.empty()) {
    message = platform::Ansi("Il manque le nom du répertoire contenant les fichiers Alertes.log");
    return platform::kErrorInvalidAccess;
  }
  // The names first: with several big files, they are read by several threads at once.
  std::vector<TLectureFichier> fichiers;
  std::uintmax_t octets = 0;
  try {
    const std::string prefixe = repertoire + platform::kPathSeparator;
    platform::FindData fichier;
    platform::SearchHandle recherche = platform::FindFirst(prefixe + "Alertes*.log", fichier);
    if (!recherche) {
      const std::int32_t code = platform::LastError();
      message = MessageRepertoire(repertoire, code);
      return code;
    }
    // Memory that runs out while the names are taken ends the enumeration early.
    try {
      do {
        if ((fichier.Attributes & platform::kFileAttributeDirectory) != 0) {
          continue;
        }
        TLectureFichier lecture;
        // Files are opened by the names that the system gave, never by their ANSI copies.
        lecture.Chemin = prefixe + fichier.SystemName;
        lecture.Nom = fichier.FileName;
        std::error_code erreur;
        const std::uintmax_t taille = std::filesystem::file_size(lecture.Chemin, erreur);
        if (!erreur) {
          lecture.Taille = taille;
          octets += taille;
        }
        fichiers.push_back(std::move(lecture));
      } while (platform::FindNext(recherche, fichier));
    } catch (const std::bad_alloc&) {
    }
    platform::FindClose(recherche);
  } catch (const std::bad_alloc&) {
    // Not even the enumeration could start.
    message = MessageRepertoire(repertoire, platform::kErrorNotEnoughMemory);
    return platform::kErrorNotEnoughMemory;
  }
  try {
    TStockAlertes& stock = liste.StockVierge();
    const unsigned fils = reglages.Fils != 0 ? reglages.Fils : platform::ProcessorCount();
    if (fichiers.size() > 1 && octets >= reglages.OctetsParalleles && fils > 1) {
      LitEnParallele(fichiers, stock, liste.FEntrees, fils);
    } else {
      // Room for the lines of every file at once (see AjouteLignes), from their sizes.
      try {
        liste.FEntrees.reserve(static_cast<std::size_t>(
            std::min<std::uintmax_t>(octets / 48, liste.FEntrees.max_size())));
      } catch (const std::bad_alloc&) {
        // Then file by file.
      }
      for (auto& lecture : fichiers) {
        lecture.Issue = LitFichier(lecture.Chemin, stock, liste.FEntrees);
      }
    }
  } catch (const std::bad_alloc&) {
    // No storage at all: every file is passed over.
    for (auto& lecture : fichiers) {
      lecture.Issue.Code = platform::kErrorNotEnoughMemory;
    }
  }
  if (ignores != nullptr) {
    try {
      for (const auto& lecture : fichiers) {
        if (lecture.Issue.Code != platform::kErrorSuccess || lecture.Issue.Coupe) {
          ignores->push_back(
              {platform::SystemTextToAnsi(repertoire) + platform::kPathSeparator + lecture.Nom,
               lecture.Issue.Code, lecture.Issue.Coupe});
        }
      }
    } catch (const std::bad_alloc&) {
      // The report is left out; the load itself stands.
    }
  }
  message.clear();
  return platform::kErrorSuccess;
}
