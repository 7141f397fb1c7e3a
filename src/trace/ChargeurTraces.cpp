#include "trace/ChargeurTraces.h"

#include "platform/Ansi.h"
#include "platform/Environment.h"
#include "platform/FileSearch.h"
#include "platform/Parallel.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"
#include "trace/TStockAlertes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

namespace {

// How many of the last bytes read tell whether a file that grew is still the one that was read.
constexpr std::uint64_t kOctetsEmpreinte = 64;

} // namespace

// What the loader knows of one file between two refreshes.
struct TChargeurTraces::TFichierSuivi {
  std::string Nom;                        // as the system gives it
  std::string NomAnsi;                    // in the ANSI code page, to tell
  std::int32_t Code = 0;                  // the failure of its last read, 0 when it was read
  bool Coupe = false;                     // a NUL byte ended its text before other bytes
  std::uint32_t Numero = 0;               // tells its entries apart from others in one refresh
  platform::FileState Etat;               // its identity, as read
  std::uint64_t Texte = 0;                // where its text read ends: its first NUL, or its end
  std::uint64_t Reprise = 0;              // where its last line without a break starts (or Texte)
  std::string Empreinte;                  // the last bytes of its text read
  TUneAlerte* Provisoire = nullptr;       // the entry of the line at Reprise, if any
  const TUneAlerte* Precedente = nullptr; // the last entry before Reprise
  std::shared_ptr<TStockAlertes> Stock;   // null while the file could not be read
  std::vector<TUneAlerte*> Nouvelles;     // its entries new in this refresh, in line order
};

namespace {

// Turns the bytes of a file, read from `debut`, into entries appended to `entrees`; sets where
// its text ends and where the next read resumes. The text ends at a NUL byte: what follows is a
// tail not written yet (a file made at its full size in advance) or lost, and a writer may later
// write over it. Its last line, when it has no break, may still be being written: its entry is
// provisional. A line that ends with a lone CR is complete; the LF that may follow it makes an
// empty line, which gives no entry, as in a full read.
template <typename Fichier>
void Analyse(std::string_view octets, std::uint64_t debut, Fichier& f,
             std::vector<TUneAlerte*>& entrees) {
  TStockAlertes& stock = *f.Stock;
  const TUneAlerte aucune;
  const TUneAlerte* precedente = f.Precedente != nullptr ? f.Precedente : &aucune;
  const TUneAlerte* avantDerniere = precedente;
  TUneAlerte* derniere = nullptr;
  std::size_t debutDerniere = 0;
  // Each line is parsed on the stack, then copied once into the storage; a line that parses
  // sets every field but the seen date, which alone is emptied before each line.
  TUneAlerte alerte;
  const std::size_t longueur = DecoupeLignes(octets, [&](std::string_view ligne) {
    debutDerniere = static_cast<std::size_t>(ligne.data() - octets.data());
    avantDerniere = precedente;
    derniere = nullptr;
    alerte.DateVue = {};
    if (AnalyseLigneAlerte(alerte, ligne, *precedente)) {
      TUneAlerte* gardee = stock.Ajoute(alerte);
      entrees.push_back(gardee);
      precedente = gardee;
      derniere = gardee;
    }
  });
  const std::string_view texte = octets.substr(0, longueur);
  f.Texte = debut + longueur;
  f.Coupe = longueur < octets.size() &&
            octets.find_first_not_of('\0', longueur) != std::string_view::npos;
  const bool ouverte = !texte.empty() && texte.back() != '\n' && texte.back() != '\r';
  if (ouverte) {
    f.Reprise = debut + debutDerniere;
    f.Provisoire = derniere;
    f.Precedente = avantDerniere == &aucune ? nullptr : avantDerniere;
  } else {
    f.Reprise = f.Texte;
    f.Provisoire = nullptr;
    f.Precedente = precedente == &aucune ? nullptr : precedente;
  }
}

// The last bytes of a text read, from a buffer that holds the file from `depuis` on.
std::string_view FinDuTexte(const platform::FileBuffer& tampon, std::uint64_t depuis,
                            std::uint64_t texte) {
  const auto fin = static_cast<std::size_t>(texte - depuis);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kOctetsEmpreinte, fin));
  return tampon.view().substr(fin - n, n);
}

} // namespace

TChargeurTraces::TChargeurTraces(TReglagesChargement reglages) : FReglages(reglages) {}
TChargeurTraces::~TChargeurTraces() = default;

void TChargeurTraces::Vide() {
  FFichiers.clear();
  FPlages.clear();
  FOrdre.clear();
  FProvisoires.clear();
  FInstantane.reset();
  FPremierChange = 0;
}

bool TChargeurTraces::Avant(const TUneAlerte* a, const TUneAlerte* b) const {
  const int ordre = CompareAlertes(*a, *b);
  if (ordre != 0) {
    return ordre < 0;
  }
  // Ties keep the load order: the file order, then (merging being stable) the line order.
  return FRangs[NumeroDe(FPlages, a)] < FRangs[NumeroDe(FPlages, b)];
}

std::vector<TChargeurTraces::TPlage> TChargeurTraces::Plages() const {
  std::vector<TPlage> plages;
  for (const auto& f : FFichiers) {
    if (f && f->Stock) {
      f->Stock->PourChaqueBloc([&](const TUneAlerte* debut, const TUneAlerte* fin) {
        plages.push_back({debut, fin, f->Numero});
      });
    }
  }
  std::sort(plages.begin(), plages.end(), [](const TPlage& a, const TPlage& b) {
    return std::less<const TUneAlerte*>()(a.Debut, b.Debut);
  });
  return plages;
}

std::uint32_t TChargeurTraces::NumeroDe(const std::vector<TPlage>& plages, const TUneAlerte* e) {
  auto place =
      std::upper_bound(plages.begin(), plages.end(), e, [](const TUneAlerte* x, const TPlage& p) {
        return std::less<const TUneAlerte*>()(x, p.Debut);
      });
  return place == plages.begin() ? 0 : (place - 1)->Numero;
}

// Reads the file whole into a new storage; an unreadable file gives nothing and is tried whole
// again next time.
void TChargeurTraces::LitEntier(TFichierSuivi& f, std::vector<TUneAlerte*>& entrees) const {
  f.Texte = 0;
  f.Reprise = 0;
  f.Empreinte.clear();
  f.Provisoire = nullptr;
  f.Precedente = nullptr;
  f.Etat = {};
  f.Code = platform::kErrorSuccess;
  f.Coupe = false;
  entrees.clear();
  try {
    f.Stock = std::make_shared<TStockAlertes>();
    platform::FileBuffer& tampon = f.Stock->TamponCourant();
    f.Code = platform::ReadFileFrom(FRepertoireCourant + f.Nom, 0, tampon, f.Etat);
    if (f.Code != platform::kErrorSuccess) {
      f.Stock.reset();
      return;
    }
    // Lines are rarely shorter than 48 bytes: room for them all at once rather than growth by
    // steps, which would hold twice the room while the list is copied.
    entrees.reserve(tampon.size() / 48);
    f.Stock->Prevoit(tampon.size() / 48);
    Analyse(tampon.view(), 0, f, entrees);
    f.Empreinte.assign(FinDuTexte(tampon, 0, f.Texte));
    f.Stock->GardeTampon();
  } catch (const std::bad_alloc&) {
    // Without memory the file is passed over like one that cannot be read.
    entrees.clear();
    f.Stock.reset();
    f.Code = platform::kErrorNotEnoughMemory;
    f.Coupe = false;
  }
}

// Reads what was added to the text of a file since the last refresh, after checking that the
// last bytes of its text are still there. The fingerprint is read again even when the size did
// not change, so that a file replaced by one of the same size is seen. Bytes written over the
// NUL that ended the text continue it, as bytes appended continue a text that ended the file.
TChargeurTraces::TSuite TChargeurTraces::LitSuite(TFichierSuivi& f,
                                                  std::vector<TUneAlerte*>& entrees) const {
  const std::uint64_t lus = f.Texte;
  const std::uint64_t empreinte = f.Empreinte.size();
  // When nothing was added, the last line is not read again: the fingerprint is enough.
  const std::uint64_t depuis = std::min(f.Reprise, lus - empreinte);
  platform::FileBuffer& tampon = f.Stock->TamponCourant();
  platform::FileState etat;
  f.Code = platform::ReadFileFrom(FRepertoireCourant + f.Nom, depuis, tampon, etat);
  if (f.Code != platform::kErrorSuccess) {
    tampon.clear();
    return TSuite::Illisible;
  }
  if (!etat.SameFile(f.Etat) || tampon.size() < lus - depuis ||
      tampon.view().substr(static_cast<std::size_t>(lus - empreinte - depuis),
                           static_cast<std::size_t>(empreinte)) != f.Empreinte) {
    tampon.clear();
    return TSuite::Entier;
  }
  // Nothing after the text, or still the NUL that ends it.
  const auto fin = static_cast<std::size_t>(lus - depuis);
  if (tampon.size() == fin || tampon.view()[fin] == '\0') {
    tampon.clear();
    return TSuite::Inchangee;
  }
  f.Etat = etat;
  const std::size_t avant = entrees.size();
  Analyse(tampon.view().substr(static_cast<std::size_t>(f.Reprise - depuis)), f.Reprise, f,
          entrees);
  // The bytes before Reprise were read again only for the fingerprint.
  f.Empreinte.assign(FinDuTexte(tampon, depuis, f.Texte));
  if (entrees.size() > avant) {
    f.Stock->GardeTampon();
  } else {
    tampon.clear();
  }
  return TSuite::Lue;
}

std::vector<TFichierIgnore> TChargeurTraces::FichiersIgnores(const std::string& repertoire) const {
  std::vector<TFichierIgnore> ignores;
  for (const auto& f : FFichiers) {
    if (f->Code != platform::kErrorSuccess || f->Coupe) {
      ignores.push_back(
          {platform::SystemTextToAnsi(repertoire) + platform::kPathSeparator + f->NomAnsi, f->Code,
           f->Coupe});
    }
  }
  return ignores;
}

std::vector<TUneAlerte*> TChargeurTraces::PrendOrdre() {
  std::vector<TUneAlerte*> ordre = std::move(FOrdre);
  Vide();
  return ordre;
}

std::int32_t TChargeurTraces::Rafraichit(const std::string& repertoire, std::string& message,
                                         std::vector<TUneAlerte*>* nouvelles) {
  if (nouvelles != nullptr) {
    nouvelles->clear();
  }
  try {
    return Met(repertoire, message, nouvelles);
  } catch (const std::bad_alloc&) {
    Vide();
    if (nouvelles != nullptr) {
      nouvelles->clear();
    }
    message = MessageRepertoire(repertoire, platform::kErrorNotEnoughMemory);
    return platform::kErrorNotEnoughMemory;
  }
}

std::int32_t TChargeurTraces::Met(const std::string& repertoire, std::string& message,
                                  std::vector<TUneAlerte*>* chargees) {
  FPremierChange = FOrdre.size();
  const auto echec = [&](std::int32_t code, std::string texte) {
    Vide();
    message = std::move(texte);
    return code;
  };
  if (repertoire.empty()) {
    return echec(
        platform::kErrorInvalidAccess,
        platform::Ansi("Il manque le nom du répertoire contenant les fichiers Alertes.log"));
  }
  const std::string prefixe = repertoire + platform::kPathSeparator;
  // The files are opened by the names' own bytes, in the directory as the system names it.
  FRepertoireCourant = prefixe;
  platform::FindData trouve;
  platform::SearchHandle recherche = platform::FindFirst(prefixe + "Alertes*.log", trouve);
  if (!recherche) {
    const std::int32_t code = platform::LastError();
    return echec(code, MessageRepertoire(repertoire, code));
  }
  std::vector<std::string> noms;
  std::vector<std::string> nomsAnsi;
  do {
    if ((trouve.Attributes & platform::kFileAttributeDirectory) == 0) {
      noms.push_back(trouve.SystemName);
      nomsAnsi.push_back(trouve.FileName);
    }
  } while (platform::FindNext(recherche, trouve));
  platform::FindClose(recherche);

  // The files known from the last refresh, by name. Should the system list the files that stay
  // in another order than before, the ties of the order would change: everything is read again.
  std::unordered_map<std::string_view, std::size_t> connus;
  for (std::size_t i = 0; i < FFichiers.size(); ++i) {
    connus.emplace(FFichiers[i]->Nom, i);
  }
  std::size_t dernierConnu = 0;
  bool premier = true;
  for (const std::string& nom : noms) {
    const auto trouveNom = connus.find(nom);
    if (trouveNom != connus.end()) {
      if (!premier && trouveNom->second < dernierConnu) {
        Vide();
        connus.clear();
        break;
      }
      dernierConnu = trouveNom->second;
      premier = false;
    }
  }

  // A number only tells the entries of one file from those of others within a refresh: the
  // files of the last one are numbered again from 0, so that the numbers stay as few as the
  // files however often a file is read whole.
  FNumeroSuivant = 0;
  for (const auto& f : FFichiers) {
    f->Numero = FNumeroSuivant++;
  }
  // Where the entries of the last refresh lie: their storages live until its end.
  const std::vector<TPlage> plagesAvant = Plages();
  std::vector<bool> retires(FNumeroSuivant, false);
  bool retraits = false;
  std::vector<TUneAlerte*> provisoiresRetirees;
  std::vector<std::unique_ptr<TFichierSuivi>> fichiers;
  fichiers.reserve(noms.size());
  std::vector<TFichierSuivi*> entiers; // to read whole
  std::vector<std::uint64_t> taillesEntiers;
  std::uint64_t octetsEntiers = 0;
  for (std::size_t n = 0; n < noms.size(); ++n) {
    const std::string& nom = noms[n];
    std::unique_ptr<TFichierSuivi> f;
    if (const auto trouveNom = connus.find(nom); trouveNom != connus.end()) {
      f = std::move(FFichiers[trouveNom->second]);
      connus.erase(trouveNom);
    }
    platform::FileState etat;
    const std::int32_t acces = platform::GetFileState(FRepertoireCourant + nom, etat);
    // A file still listed that cannot be reached right now (on Windows, the one that the alert
    // side is writing) keeps what was last read from it.
    if (f && f->Stock && acces != platform::kErrorSuccess) {
      f->NomAnsi = std::move(nomsAnsi[n]);
      f->Code = acces;
      fichiers.push_back(std::move(f));
      continue;
    }
    if (f) {
      f->NomAnsi = std::move(nomsAnsi[n]);
    }
    if (f && f->Stock && etat.SameFile(f->Etat) && etat.Size >= f->Texte) {
      TUneAlerte* provisoire = f->Provisoire;
      const TSuite suite = LitSuite(*f, f->Nouvelles);
      if (suite != TSuite::Entier) {
        // A line without a break read again from its start replaces its entry.
        if (suite == TSuite::Lue && provisoire != nullptr) {
          provisoiresRetirees.push_back(provisoire);
        }
        fichiers.push_back(std::move(f));
        continue;
      }
    }
    // Read whole: its old entries go.
    if (f) {
      if (f->Stock) {
        retires[f->Numero] = true;
        retraits = true;
      }
    } else {
      f = std::make_unique<TFichierSuivi>();
      f->Nom = nom;
      f->NomAnsi = std::move(nomsAnsi[n]);
    }
    f->Numero = FNumeroSuivant++;
    entiers.push_back(f.get());
    taillesEntiers.push_back(etat.Size);
    octetsEntiers += etat.Size;
    fichiers.push_back(std::move(f));
  }
  // The files that are gone.
  for (const auto& [nom, i] : connus) {
    if (FFichiers[i] && FFichiers[i]->Stock) {
      retires[FFichiers[i]->Numero] = true;
      retraits = true;
    }
  }
  FFichiers = std::move(fichiers);
  FRangs.resize(FNumeroSuivant);
  for (std::size_t i = 0; i < FFichiers.size(); ++i) {
    FRangs[FFichiers[i]->Numero] = static_cast<std::uint32_t>(i);
  }

  // The files to read whole, by several threads when they are several and big.
  const unsigned fils = FReglages.Fils != 0 ? FReglages.Fils : platform::ProcessorCount();
  const std::size_t pas =
      entiers.size() > 1 && octetsEntiers >= FReglages.OctetsParalleles && fils > 1
          ? std::min<std::size_t>(fils, entiers.size())
          : 1;
  const auto parts = platform::DealByWeight(taillesEntiers, pas);
  platform::RunInParallel(parts.size(), [&](std::size_t fil) {
    for (const std::size_t i : parts[fil]) {
      LitEntier(*entiers[i], entiers[i]->Nouvelles);
    }
  });

  FPlages = Plages();

  // Entries that go: those of the files gone or read again, and the last lines read again.
  if (retraits) {
    const auto sort = [&](const TUneAlerte* e) {
      return retires[NumeroDe(plagesAvant, e)] ||
             std::find(provisoiresRetirees.begin(), provisoiresRetirees.end(), e) !=
                 provisoiresRetirees.end();
    };
    const auto premierSortant = std::find_if(FOrdre.begin(), FOrdre.end(), sort);
    FPremierChange = std::min<std::size_t>(FPremierChange, premierSortant - FOrdre.begin());
    FOrdre.erase(std::remove_if(premierSortant, FOrdre.end(), sort), FOrdre.end());
  } else {
    for (const TUneAlerte* provisoire : provisoiresRetirees) {
      auto place = std::lower_bound(
          FOrdre.begin(), FOrdre.end(), provisoire,
          [this](const TUneAlerte* a, const TUneAlerte* b) { return Avant(a, b); });
      while (place != FOrdre.end() && *place != provisoire) {
        ++place;
      }
      if (place != FOrdre.end()) {
        FPremierChange = std::min<std::size_t>(FPremierChange, place - FOrdre.begin());
        FOrdre.erase(place);
      }
    }
  }

  // New entries, in load order (file order, then line order), ordered then merged.
  std::vector<TUneAlerte*> nouvelles;
  std::size_t total = 0;
  for (const auto& f : FFichiers) {
    total += f->Nouvelles.size();
  }
  nouvelles.reserve(total);
  for (const auto& f : FFichiers) {
    nouvelles.insert(nouvelles.end(), f->Nouvelles.begin(), f->Nouvelles.end());
    std::vector<TUneAlerte*>().swap(f->Nouvelles);
  }
  if (chargees != nullptr) {
    *chargees = nouvelles;
  }
  if (!nouvelles.empty() && FOrdre.empty()) {
    // A full load: the new entries, ordered, are the whole order.
    TrieEntrees(nouvelles);
    FPremierChange = 0;
    FOrdre = std::move(nouvelles);
  } else if (!nouvelles.empty()) {
    TrieEntrees(nouvelles);
    const auto avant = [this](const TUneAlerte* a, const TUneAlerte* b) { return Avant(a, b); };
    const std::size_t place =
        std::upper_bound(FOrdre.begin(), FOrdre.end(), nouvelles.front(), avant) - FOrdre.begin();
    FPremierChange = std::min(FPremierChange, place);
    std::vector<TUneAlerte*> suite(FOrdre.begin() + static_cast<std::ptrdiff_t>(place),
                                   FOrdre.end());
    FOrdre.resize(place);
    // Some room beyond: the refreshes that follow a few new alerts then merge without moving
    // the whole order each time.
    const std::size_t taille = place + suite.size() + nouvelles.size();
    if (taille > FOrdre.capacity()) {
      FOrdre.reserve(std::max(taille, FOrdre.capacity() + FOrdre.capacity() / 8));
    }
    std::merge(suite.begin(), suite.end(), nouvelles.begin(), nouvelles.end(),
               std::back_inserter(FOrdre),
               [&](const TUneAlerte* a, const TUneAlerte* b) { return Avant(a, b); });
  }

  auto instantane = std::make_shared<TStockAlertes>();
  FProvisoires.clear();
  for (const auto& f : FFichiers) {
    if (f->Stock) {
      instantane->Tient(f->Stock);
    }
    if (f->Provisoire != nullptr) {
      FProvisoires.push_back(f->Provisoire);
    }
  }
  FInstantane = std::move(instantane);
  message.clear();
  return platform::kErrorSuccess;
}
