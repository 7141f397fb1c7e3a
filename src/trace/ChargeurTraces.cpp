#include "trace/ChargeurTraces.h"

#include "platform/Ansi.h"
#include "platform/Environment.h"
#include "platform/FileSearch.h"
#include "platform/LargeMemory.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/CacheTraces.h"
#include "trace/DecoupeLignes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace {

// How many of the last bytes read tell whether a file that grew is still the one that was read.
constexpr std::uint64_t kOctetsEmpreinte = 64;

// Stops a reading in pieces.
constexpr std::size_t kArrete = SIZE_MAX;

} // namespace

// What the loader knows of one file between two refreshes.
struct TChargeurTraces::TFichierSuivi {
  std::string Nom;                         // as the system gives it
  std::string NomAnsi;                     // in the ANSI code page, to tell
  std::int32_t Code = 0;                   // the failure of its last read, 0 when it was read
  bool Coupe = false;                      // a run of NUL bytes stands before other bytes
  bool Lu = false;                         // its rows are in the order
  platform::FileState Etat;                // its identity, as read
  std::uint64_t Texte = 0;                 // where its text read ends: its NUL tail, or its end
  std::uint64_t Reprise = 0;               // where its last line without a break starts (or Texte)
  std::string Empreinte;                   // the last bytes of its text read
  std::uint32_t Provisoire = kAucuneLigne; // the row of the line at Reprise, if any
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Segments; // its rows [first, end)
};

namespace {

// Turns the text of a file, given in pieces from `debut` on, into rows; at the end, where its
// text ends and where the next read resumes. A run of NUL bytes is no text, and the lines after
// it are read; a run that ends the file is a tail not written yet (a file made at its full size
// in advance), which a writer may later write over: the text ends before it. Its last line,
// when it has no break, may still be being written: its row is provisional. A line that ends
// with a lone CR is complete; the LF that may follow it makes an empty line, which gives no
// entry, as in a full read.
class TAnalyse {
public:
  /// `avant`: the text just before `debut`, of which the last bytes make the fingerprint.
  TAnalyse(TLignesTraces& lignes, std::uint64_t debut, std::string_view avant = {})
      : FLignes(lignes), FPosition(debut),
        FEmpreinte(
            avant.substr(avant.size() - std::min<std::size_t>(avant.size(), kOctetsEmpreinte))) {
    FVide = avant.empty();
    FDernierOctet = avant.empty() ? '\0' : avant.back();
  }

  /// Takes the bytes up to their last complete line (or run of NUL bytes), or all of them at
  /// the file's end.
  std::size_t Prend(std::string_view octets, bool fin) {
    std::size_t utiles = octets.size();
    if (!fin) {
      // A line cut by the piece's end comes again whole with the next piece. A CR at the very
      // end may be followed by its LF. A NUL ends a line too: a long run of them is taken piece
      // by piece.
      const std::size_t lf = octets.find_last_of(std::string_view("\n\0", 2));
      const std::size_t cr =
          octets.size() > 1 ? octets.substr(0, octets.size() - 1).rfind('\r') : octets.npos;
      if (lf == std::string_view::npos && cr == std::string_view::npos) {
        return 0;
      }
      utiles = std::max(lf == octets.npos ? 0 : lf + 1, cr == octets.npos ? 0 : cr + 1);
    }
    const std::string_view partie = octets.substr(0, utiles);
    TUneAlerte alerte;
    bool trou = false;
    const std::size_t longueur = DecoupeLignes(
        partie,
        [&](std::string_view ligne) {
          FDebutDerniere = FPosition + static_cast<std::uint64_t>(ligne.data() - partie.data());
          FDerniere = kAucuneLigne;
          alerte.DateVue = {};
          // The lines of one sent alert share their date, read once: the last one is kept
          // apart, since the bytes of a piece go once it is read.
          if (AnalyseLigneAlerte(alerte, ligne, FPrecedente)) {
            FDerniere = FLignes.Ajoute(alerte);
            if (alerte.DateTexte.data() != FDate) {
              std::memcpy(FDate, alerte.DateTexte.data(), alerte.DateTexte.size());
              FPrecedente.DateTexte = std::string_view(FDate, alerte.DateTexte.size());
              FPrecedente.DateEnvoi = alerte.DateEnvoi;
            }
          }
        },
        &trou);
    const std::string_view texte = partie.substr(0, longueur);
    if (texte.empty()) {
      // NUL bytes only: a run that goes on, or starts here.
      if (!FDansZeros && !partie.empty()) {
        FDansZeros = true;
        FDebutZeros = FPosition;
      }
    } else {
      if (FDansZeros) {
        // The run that ended the last piece stands before these bytes: it is part of the text.
        FTrou = true;
        const std::uint64_t zeros =
            std::min<std::uint64_t>(FPosition - FDebutZeros, kOctetsEmpreinte);
        FEmpreinte.append(static_cast<std::size_t>(zeros), '\0');
      }
      FTrou = FTrou || trou;
      FDernierOctet = texte.back();
      const std::size_t n = std::min<std::size_t>(kOctetsEmpreinte, texte.size());
      FEmpreinte.append(texte.substr(texte.size() - n));
      if (FEmpreinte.size() > kOctetsEmpreinte) {
        FEmpreinte.erase(0, FEmpreinte.size() - kOctetsEmpreinte);
      }
      FVide = false;
      FDansZeros = longueur < partie.size();
      FDebutZeros = FPosition + longueur;
    }
    FPosition += utiles;
    return utiles;
  }

  /// Where the text ends, the next read resumes, and the provisional row, if any; whether a
  /// run of NUL bytes stood before other bytes in what was taken.
  void Termine(std::uint64_t& texte, std::uint64_t& reprise, std::uint32_t& provisoire, bool& trou,
               std::string& empreinte) const {
    texte = FDansZeros ? FDebutZeros : FPosition;
    trou = FTrou;
    const bool ouverte = !FVide && FDernierOctet != '\n' && FDernierOctet != '\r';
    reprise = ouverte ? FDebutDerniere : texte;
    provisoire = ouverte ? FDerniere : kAucuneLigne;
    empreinte = FEmpreinte;
  }

private:
  TLignesTraces& FLignes;
  std::uint64_t FPosition;
  bool FDansZeros = false;       // the bytes taken end with a run of NUL bytes
  std::uint64_t FDebutZeros = 0; // where it starts
  bool FTrou = false;
  bool FVide = true;
  char FDernierOctet = 0;
  std::uint64_t FDebutDerniere = 0;
  std::uint32_t FDerniere = kAucuneLigne;
  std::string FEmpreinte;
  char FDate[19] = {};
  TUneAlerte FPrecedente; // its date text in FDate
};

} // namespace

TChargeurTraces::TChargeurTraces(TReglagesChargement reglages) : FReglages(reglages) {}
TChargeurTraces::~TChargeurTraces() {
  if (FAEcrire) {
    SauveCache();
  }
  AttendSauvegarde();
}

void TChargeurTraces::ConfieSauvegarde() {
  if (FAEcrire) {
    SauveCache();
  }
  if (FSauvegarde.joinable()) {
    ConfieEcritureCache(std::move(FSauvegarde));
  }
}

void TChargeurTraces::Vide() {
  FFichiers.clear();
  FSegments.clear();
  // A holder of the old rows keeps them; the loader starts on new ones.
  FLignes.reset();
  FMortes.clear();
  FNombreMortes = 0;
  FProvisoires.clear();
  FPremiereNouvelle = 0;
  FPremierChange = 0;
  FTampon.release();
}

const TLignesTraces& TChargeurTraces::Aucune() {
  static const TLignesTraces aucune;
  return aucune;
}

std::uint32_t TChargeurTraces::RangDe(std::uint32_t ligne) const {
  auto place = std::upper_bound(FSegments.begin(), FSegments.end(), ligne,
                                [](std::uint32_t x, const TSegment& s) { return x < s.Debut; });
  return place == FSegments.begin() ? 0 : (place - 1)->Rang;
}

bool TChargeurTraces::Avant(std::uint32_t a, std::uint32_t b) const {
  const int ordre = FLignes->Compare(a, b);
  if (ordre != 0) {
    return ordre < 0;
  }
  // Ties keep the load order: the file order, then the line order, which is the rows' order
  // within a file.
  const std::uint32_t ra = RangDe(a);
  const std::uint32_t rb = RangDe(b);
  return ra != rb ? ra < rb : a < b;
}

void TChargeurTraces::MarqueMorte(std::uint32_t ligne) {
  // The map grows only once a row goes: a history where none ever went has none to clear.
  if (ligne >= FMortes.size()) {
    FMortes.resize(FLignes->Lignes.size(), false);
  }
  if (!FMortes[ligne]) {
    FMortes[ligne] = true;
    ++FNombreMortes;
  }
}

// Its rows leave the order at the end of the refresh.
void TChargeurTraces::Retire(TFichierSuivi& f) {
  if (!f.Lu) {
    return;
  }
  for (const auto& [debut, fin] : f.Segments) {
    for (std::uint32_t l = debut; l < fin; ++l) {
      MarqueMorte(l);
    }
  }
  f.Segments.clear();
  f.Provisoire = kAucuneLigne;
  f.Lu = false;
}

// Reads the file whole; an unreadable file gives nothing and is tried whole again next time.
void TChargeurTraces::LitEntier(TFichierSuivi& f) {
  f.Texte = 0;
  f.Reprise = 0;
  f.Empreinte.clear();
  f.Provisoire = kAucuneLigne;
  f.Etat = {};
  f.Code = platform::kErrorSuccess;
  f.Coupe = false;
  f.Lu = false;
  const auto premiere = static_cast<std::uint32_t>(FLignes->Lignes.size());
  try {
    TAnalyse analyse(*FLignes, 0);
    f.Code = platform::ReadFileInPieces(
        FRepertoireCourant + f.Nom, 0, FReglages.OctetsMorceau, FTampon, f.Etat,
        [&](std::string_view octets, bool fin) { return analyse.Prend(octets, fin); });
    if (f.Code != platform::kErrorSuccess) {
      FLignes->Lignes.resize(premiere);
      return;
    }
    analyse.Termine(f.Texte, f.Reprise, f.Provisoire, f.Coupe, f.Empreinte);
  } catch (const std::bad_alloc&) {
    // Without memory the file is passed over like one that cannot be read.
    FLignes->Lignes.resize(premiere);
    f.Code = platform::kErrorNotEnoughMemory;
    f.Coupe = false;
    f.Provisoire = kAucuneLigne;
    return;
  }
  f.Lu = true;
  const auto fin = static_cast<std::uint32_t>(FLignes->Lignes.size());
  if (fin > premiere) {
    f.Segments.emplace_back(premiere, fin);
  }
}

// Reads what was added to the text of a file since the last refresh, after checking that the
// last bytes of its text are still there. A file that did not grow but whose size or write time
// changed (a backup copied over it, a tail cut off) is read again whole. The fingerprint is read
// again even when nothing changed, so that a file replaced by one of the same size is seen where
// the write time says nothing. Bytes written over the NUL bytes that ended the text continue it,
// as bytes appended continue a text that ended the file; all the bytes after the old end are
// read, so that a run of NUL bytes that now stands before other bytes is told.
TChargeurTraces::TSuite TChargeurTraces::LitSuite(TFichierSuivi& f) {
  const std::uint64_t lus = f.Texte;
  const std::uint64_t empreinte = f.Empreinte.size();
  // When nothing was added, the last line is not read again: the fingerprint is enough.
  const std::uint64_t depuis = std::min(f.Reprise, lus - empreinte);
  const auto avant = static_cast<std::size_t>(lus - depuis);
  const auto premiere = static_cast<std::uint32_t>(FLignes->Lignes.size());
  platform::FileState etat;
  TSuite suite = TSuite::Lue;
  bool verifie = false;
  std::optional<TAnalyse> analyse;
  const auto saut = static_cast<std::size_t>(f.Reprise - depuis);
  f.Code = platform::ReadFileInPieces(
      FRepertoireCourant + f.Nom, depuis, std::max(FReglages.OctetsMorceau, avant + 1), FTampon,
      etat, [&](std::string_view octets, bool fin) -> std::size_t {
        if (verifie) {
          return analyse->Prend(octets, fin);
        }
        verifie = true;
        const bool grandi = etat.Size > f.Etat.Size;
        if (!etat.SameFile(f.Etat) || (!grandi && !(etat == f.Etat)) || octets.size() < avant ||
            octets.substr(static_cast<std::size_t>(lus - empreinte - depuis),
                          static_cast<std::size_t>(empreinte)) != f.Empreinte) {
          suite = TSuite::Entier;
          return kArrete;
        }
        // Nothing after the text, or still the NUL bytes that end it, to the file's end.
        if (octets.size() == avant ||
            (fin && octets.find_first_not_of('\0', avant) == std::string_view::npos)) {
          suite = TSuite::Inchangee;
          return kArrete;
        }
        // The bytes before the resumption were read again only for the fingerprint.
        analyse.emplace(*FLignes, f.Reprise, octets.substr(0, saut));
        return saut + analyse->Prend(octets.substr(saut), fin);
      });
  if (f.Code != platform::kErrorSuccess) {
    FLignes->Lignes.resize(premiere);
    return TSuite::Illisible;
  }
  if (suite == TSuite::Entier) {
    return suite;
  }
  f.Etat = etat;
  if (suite == TSuite::Inchangee) {
    return suite;
  }
  std::uint64_t texte = 0;
  std::uint64_t reprise = 0;
  std::uint32_t provisoire = kAucuneLigne;
  bool trou = false;
  std::string empreinteLue;
  analyse->Termine(texte, reprise, provisoire, trou, empreinteLue);
  if (texte == lus) {
    // Only NUL bytes after the text: its last line, read again, stays as it was.
    FLignes->Lignes.resize(premiere);
    return TSuite::Inchangee;
  }
  f.Texte = texte;
  f.Reprise = reprise;
  f.Provisoire = provisoire;
  f.Empreinte = std::move(empreinteLue);
  // A run before the old end stays where it was.
  f.Coupe = f.Coupe || trou;
  const auto fin = static_cast<std::uint32_t>(FLignes->Lignes.size());
  if (fin > premiere) {
    if (!f.Segments.empty() && f.Segments.back().second == premiere) {
      f.Segments.back().second = fin;
    } else {
      f.Segments.emplace_back(premiere, fin);
    }
  }
  return TSuite::Lue;
}

// Takes the rows out of the order out of the table, numbering the others again.
void TChargeurTraces::Compacte() {
  TLignesTraces& l = *FLignes;
  const std::size_t n = l.Lignes.size();
  TTableau<std::uint32_t> nouveau;
  nouveau.resize(n);
  std::uint32_t suivant = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i < FMortes.size() && FMortes[i]) {
      nouveau[i] = kAucuneLigne;
      continue;
    }
    nouveau[i] = suivant;
    l.Lignes[suivant++] = l.Lignes[i];
  }
  l.Lignes.resize(suivant);
  for (std::uint32_t& place : l.Ordre) {
    place = nouveau[place];
  }
  for (const auto& f : FFichiers) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;
    for (const auto& [debut, fin] : f->Segments) {
      // The rows of a run that stay are numbered in a row.
      std::uint32_t premier = kAucuneLigne;
      std::uint32_t dernier = 0;
      for (std::uint32_t i = debut; i < fin; ++i) {
        if (nouveau[i] != kAucuneLigne) {
          premier = std::min(premier, nouveau[i]);
          dernier = nouveau[i] + 1;
        }
      }
      if (premier == kAucuneLigne) {
        continue;
      }
      if (!segments.empty() && segments.back().second == premier) {
        segments.back().second = dernier;
      } else {
        segments.emplace_back(premier, dernier);
      }
    }
    f->Segments = std::move(segments);
    if (f->Provisoire != kAucuneLigne) {
      f->Provisoire = nouveau[f->Provisoire];
    }
  }
  FPremiereNouvelle = FPremiereNouvelle < n ? nouveau[FPremiereNouvelle] : suivant;
  FMortes.clear();
  FNombreMortes = 0;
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

std::int32_t TChargeurTraces::Rafraichit(const std::string& repertoire, std::string& message) {
  const auto met = [&] {
    const std::size_t ordreAvant = FLignes ? FLignes->Ordre.size() : 0;
    const std::size_t fichiersAvant = FFichiers.size();
    const std::int32_t code = Met(repertoire, message);
    NoteCache(code, ordreAvant, fichiersAvant);
    return code;
  };
  try {
    FDepuisCache = false;
    if (FReglages.Cache != TUsageCache::Aucun && !FCacheEssaye && !repertoire.empty()) {
      FCacheEssaye = true;
      FDepuisCache = RestaureCache(repertoire);
    }
    return met();
  } catch (const std::bad_alloc&) {
    Vide();
  }
  // A start from the cache that memory failed after the restoring is made again as a full load,
  // which holds less at once.
  if (FDepuisCache) {
    FDepuisCache = false;
    try {
      return met();
    } catch (const std::bad_alloc&) {
      Vide();
    }
  }
  message = MessageRepertoire(repertoire, platform::kErrorNotEnoughMemory);
  return platform::kErrorNotEnoughMemory;
}

std::int32_t TChargeurTraces::Met(const std::string& repertoire, std::string& message) {
  // Rows that someone else still reads (groups kept from an earlier refresh) stay as they are:
  // the loader goes on with a copy.
  if (!FLignes) {
    FLignes = std::make_shared<TLignesTraces>();
  } else if (FLignes.use_count() > 1) {
    FLignes = FLignes->Copie();
  }
  FPremierChange = FLignes->Ordre.size();
  FPremiereNouvelle = static_cast<std::uint32_t>(FLignes->Lignes.size());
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

  // The files of the last refresh, in their new order, and the new ones; each file is read in
  // turn, so that the new rows come in load order.
  if (!FLignes) {
    FLignes = std::make_shared<TLignesTraces>();
  }
  std::vector<std::unique_ptr<TFichierSuivi>> anciens = std::move(FFichiers);
  FFichiers.clear();
  FFichiers.reserve(noms.size());
  FPremiereNouvelle = static_cast<std::uint32_t>(FLignes->Lignes.size());
  for (std::size_t n = 0; n < noms.size(); ++n) {
    const std::string& nom = noms[n];
    std::unique_ptr<TFichierSuivi> f;
    if (const auto trouveNom = connus.find(nom); trouveNom != connus.end()) {
      f = std::move(anciens[trouveNom->second]);
      connus.erase(trouveNom);
    }
    platform::FileState etat;
    const std::int32_t acces = platform::GetFileState(FRepertoireCourant + nom, etat);
    // A file still listed that cannot be reached right now (on Windows, the one that the alert
    // side is writing) keeps what was last read from it; at a start from the cache it is passed
    // over, as a full load does.
    if (f && f->Lu && acces != platform::kErrorSuccess && !FDepuisCache) {
      f->NomAnsi = std::move(nomsAnsi[n]);
      f->Code = acces;
      FFichiers.push_back(std::move(f));
      continue;
    }
    if (f) {
      f->NomAnsi = std::move(nomsAnsi[n]);
    }
    if (f && f->Lu && etat.SameFile(f->Etat) && etat.Size >= f->Texte) {
      const std::uint32_t provisoire = f->Provisoire;
      const TSuite suite = LitSuite(*f);
      if (suite != TSuite::Entier && !(suite == TSuite::Illisible && FDepuisCache)) {
        // A line without a break read again from its start replaces its row.
        if (suite == TSuite::Lue && provisoire != kAucuneLigne) {
          MarqueMorte(provisoire);
        }
        FFichiers.push_back(std::move(f));
        continue;
      }
    }
    // Read whole: its old rows go.
    if (f) {
      Retire(*f);
    } else {
      f = std::make_unique<TFichierSuivi>();
      f->Nom = nom;
      f->NomAnsi = std::move(nomsAnsi[n]);
    }
    LitEntier(*f);
    FFichiers.push_back(std::move(f));
  }
  // The files that are gone.
  for (const auto& [nom, i] : connus) {
    if (anciens[i]) {
      Retire(*anciens[i]);
    }
  }
  anciens.clear();
  RefaitSegments();

  // The rows that go leave the order; once they are many, the table too.
  TTableau<std::uint32_t>& ordre = FLignes->Ordre;
  if (FNombreMortes > 0) {
    const auto sort = [this](std::uint32_t l) { return l < FMortes.size() && FMortes[l]; };
    const auto premierSortant = std::find_if(ordre.begin(), ordre.end(), sort);
    FPremierChange = std::min<std::size_t>(
        FPremierChange, static_cast<std::size_t>(premierSortant - ordre.begin()));
    const auto fin = std::remove_if(premierSortant, ordre.end(), sort);
    ordre.resize(static_cast<std::size_t>(fin - ordre.begin()));
    if (ordre.empty() || FNombreMortes * 4 > FLignes->Lignes.size()) {
      Compacte();
      RefaitSegments();
    }
  }

  // New rows, in load order, ordered then merged.
  const auto total = static_cast<std::uint32_t>(FLignes->Lignes.size());
  if (FPremiereNouvelle < total) {
    if (ordre.empty()) {
      // A full load: the new rows, ordered, are the whole order.
      FLignes->TrieLignes(FPremiereNouvelle, total, ordre);
      FPremierChange = 0;
    } else {
      TTableau<std::uint32_t> nouvelles;
      FLignes->TrieLignes(FPremiereNouvelle, total, nouvelles);
      const auto avant = [this](std::uint32_t a, std::uint32_t b) { return Avant(a, b); };
      const std::size_t place = static_cast<std::size_t>(
          std::upper_bound(ordre.begin(), ordre.end(), nouvelles[0], avant) - ordre.begin());
      FPremierChange = std::min(FPremierChange, place);
      // Merged from the end, in place: only the places after the first new row move.
      std::size_t i = ordre.size();
      std::size_t j = nouvelles.size();
      ordre.resize(ordre.size() + nouvelles.size());
      std::size_t k = ordre.size();
      while (j > 0) {
        if (i > place && avant(nouvelles[j - 1], ordre[i - 1])) {
          ordre[--k] = ordre[--i];
        } else {
          ordre[--k] = nouvelles[--j];
        }
      }
    }
  }

  FProvisoires.clear();
  for (const auto& f : FFichiers) {
    if (f->Provisoire != kAucuneLigne) {
      FProvisoires.push_back(f->Provisoire);
    }
  }
  message.clear();
  return platform::kErrorSuccess;
}

// The loader's state in the cache file, and back: the tables of texts, the files as the last
// refresh left them, the rows out of the order, the rows and the order. Everything read back is
// checked against the bounds of what it refers to before the loader takes it.

namespace {

// The format of the sections below; a change of their layout takes a new number.
constexpr std::uint32_t kVersionCache = 2;

enum TSectionCache : std::size_t {
  kTables,
  kFichiers,
  kMortes,
  kLignes,
  kOrdre,
  kAnnexe,
  kNombreSections
};

TFormatCache FormatCache() {
  return {kVersionCache, std::uint64_t{sizeof(TLigneTrace)} | std::uint64_t{sizeof(TPoste)} << 8 |
                             std::uint64_t{sizeof(TEnvoi)} << 16 |
                             std::uint64_t{alignof(TLigneTrace)} << 24};
}

template <class T> std::string_view OctetsDe(const TTableau<T>& tableau) {
  return {reinterpret_cast<const char*>(tableau.data()), tableau.size() * sizeof(T)};
}

// Gives an empty array the values of a section of `longueur` bytes (a whole number of them),
// and where they lie or go. The array keeps some room beyond, so that the rows of the refresh
// that follows a start do not move it whole. Where the system can, it takes the section's
// bytes as the system's cache of the file holds them, with neither a copy nor fresh memory to
// clear; otherwise they are read into it, asked for large pages since it is filled at once.
template <class T>
char* PlacePour(TTableau<T>& tableau, std::uint64_t longueur, const TCopieSection& copie) {
  const auto nombre = static_cast<std::size_t>(longueur / sizeof(T));
  const std::size_t place = nombre / 8;
  if (std::shared_ptr<char> bloc = copie(place * sizeof(T))) {
    char* const ou = bloc.get();
    tableau.Adopte(std::move(bloc), nombre, nombre + place);
    return ou;
  }
  tableau.reserve(nombre + place);
  tableau.resize(nombre);
  platform::AdviseLargePages(tableau.data(), tableau.capacity() * sizeof(T));
  return reinterpret_cast<char*>(tableau.data());
}

// A map of bits, cleared, that is filled at once. A large one is taken in whole large pages
// where the system allows, so that clearing it costs a fault per large page rather than one per
// small page.
struct TCarteBits {
  std::uint64_t* Mots = nullptr;
  std::uint64_t* Efface(std::size_t nombre) {
    const std::size_t octets = nombre * sizeof(std::uint64_t);
    constexpr std::size_t kGrand = platform::kLargeMemoryThreshold;
    if (octets < kGrand / 2) {
      FPetite.assign(nombre, 0);
      Mots = FPetite.data();
    } else {
      FGrande = platform::AllocateLarge((octets + kGrand - 1) / kGrand * kGrand);
      Mots = reinterpret_cast<std::uint64_t*>(FGrande.get());
      std::memset(Mots, 0, octets);
    }
    return Mots;
  }

private:
  std::vector<std::uint64_t> FPetite;
  platform::LargeMemory FGrande;
};

} // namespace

// The segments of every file, by their first row.
void TChargeurTraces::RefaitSegments() {
  FSegments.clear();
  for (std::size_t i = 0; i < FFichiers.size(); ++i) {
    for (const auto& [debut, fin] : FFichiers[i]->Segments) {
      FSegments.push_back({debut, fin, static_cast<std::uint32_t>(i)});
    }
  }
  std::sort(FSegments.begin(), FSegments.end(),
            [](const TSegment& a, const TSegment& b) { return a.Debut < b.Debut; });
}

void TChargeurTraces::SauveCache() {
  AttendSauvegarde();
  if (FRepertoireCourant.empty() || !FLignes) {
    return;
  }
  try {
    const std::string repertoire = FRepertoireCourant.substr(0, FRepertoireCourant.size() - 1);
    // The rows and the order are written from where they lie: a refresh meanwhile works on a
    // copy, as it does while groups hold them.
    std::shared_ptr<const TLignesTraces> lignes = FLignes;
    auto tables = std::make_shared<TEcrivainCache>();
    lignes->EcritTables(*tables);
    auto fichiers = std::make_shared<TEcrivainCache>();
    TEcrivainCache& e = *fichiers;
    e.Ecrit(static_cast<std::uint64_t>(FFichiers.size()));
    for (const auto& f : FFichiers) {
      e.Texte(f->Nom);
      e.Texte(f->NomAnsi);
      e.Ecrit(static_cast<std::uint32_t>(f->Code));
      e.Ecrit(std::uint32_t{f->Coupe} | std::uint32_t{f->Lu} << 1);
      e.Ecrit(f->Etat.Volume);
      e.Ecrit(f->Etat.Index);
      e.Ecrit(f->Etat.Size);
      e.Ecrit(f->Etat.WriteTime);
      e.Ecrit(f->Texte);
      e.Ecrit(f->Reprise);
      e.Texte(f->Empreinte);
      e.Ecrit(f->Provisoire);
      e.Ecrit(static_cast<std::uint64_t>(f->Segments.size()));
      for (const auto& [debut, fin] : f->Segments) {
        e.Ecrit(debut);
        e.Ecrit(fin);
      }
    }
    auto mortes = std::make_shared<std::string>((lignes->Lignes.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < lignes->Lignes.size() && i < FMortes.size(); ++i) {
      if (FMortes[i]) {
        (*mortes)[i / 8] = static_cast<char>((*mortes)[i / 8] | (1 << (i % 8)));
      }
    }
    std::function<std::string()> annexe;
    if (FAnnexe.Prepare) {
      annexe = FAnnexe.Prepare(lignes);
    }
    auto ecrit = [repertoire, lignes, tables, fichiers, mortes, annexe] {
      try {
        const std::string octetsAnnexe = annexe ? annexe() : std::string();
        const std::string_view sections[kNombreSections] = {
            tables->Tout(),           fichiers->Tout(),        *mortes,
            OctetsDe(lignes->Lignes), OctetsDe(lignes->Ordre), octetsAnnexe};
        // The cache is only a copy: a failure leaves the old one, or none.
        EcritCacheTraces(repertoire, FormatCache(), sections);
      } catch (const std::bad_alloc&) {
      }
    };
    try {
      FSauvegarde = std::thread(ecrit);
    } catch (const std::system_error&) {
      ecrit();
    }
    FAEcrire = false;
  } catch (const std::bad_alloc&) {
    // No cache this time.
  }
}

void TChargeurTraces::NoteCache(std::int32_t code, std::size_t ordreAvant,
                                std::size_t fichiersAvant) {
  if (FReglages.Cache != TUsageCache::LectureEcriture) {
    return;
  }
  if (code != platform::kErrorSuccess || !FLignes) {
    // Nothing stands to be written.
    FAEcrire = false;
    return;
  }
  const std::size_t ordre = FLignes->Ordre.size();
  const bool change = FPremierChange < ordre || ordre != ordreAvant ||
                      FPremiereNouvelle < FLignes->Lignes.size() ||
                      FFichiers.size() != fichiersAvant;
  if (!FCacheEcrit && !FDepuisCache) {
    // After the first full load, at once and aside.
    SauveCache();
  } else {
    FAEcrire = FAEcrire || change;
  }
  FCacheEcrit = true;
}

void TChargeurTraces::AttendSauvegarde() {
  if (FSauvegarde.joinable()) {
    FSauvegarde.join();
  }
}

bool TChargeurTraces::RestaureCache(const std::string& repertoire) {
  try {
    auto lignes = std::make_shared<TLignesTraces>();
    std::string tables, fichiers, annexe;
    std::shared_ptr<char> blocMortes;
    std::string copieMortes;
    std::string_view mortes;
    const auto place = [&](std::size_t numero, std::size_t nombre, std::uint64_t longueur,
                           const TCopieSection& copie, char*& ou) {
      if (nombre != kNombreSections) {
        return false;
      }
      switch (numero) {
      case kMortes:
        // Read only, and as long as the rows' map of bits: taken as it lies where it can be.
        if ((blocMortes = copie(0))) {
          ou = blocMortes.get();
          mortes = std::string_view(ou, static_cast<std::size_t>(longueur));
          return true;
        }
        copieMortes.resize(static_cast<std::size_t>(longueur));
        ou = copieMortes.data();
        mortes = copieMortes;
        return true;
      case kTables:
      case kFichiers:
      case kAnnexe: {
        std::string& s = numero == kTables ? tables : numero == kFichiers ? fichiers : annexe;
        s.resize(static_cast<std::size_t>(longueur));
        ou = s.data();
        return true;
      }
      case kLignes:
        if (longueur % sizeof(TLigneTrace) != 0 || longueur / sizeof(TLigneTrace) >= kAucuneLigne) {
          return false;
        }
        ou = PlacePour(lignes->Lignes, longueur, copie);
        return true;
      case kOrdre:
        if (longueur % sizeof(std::uint32_t) != 0) {
          return false;
        }
        ou = PlacePour(lignes->Ordre, longueur, copie);
        return true;
      default:
        return false;
      }
    };
    // Each piece of the rows and of the order is checked as soon as it is there: the rows
    // against the tables, which come before them; the order against the rows out of it, which
    // come before it too, in one map of bits where a row found taken is out of the order or
    // taken twice.
    bool tablesLues = false;
    std::size_t lignesVerifiees = 0;
    std::size_t placesVerifiees = 0;
    TCarteBits prises;
    std::vector<bool> estMorte;
    std::size_t nombreMortes = 0;
    bool prisesFaites = false;
    const auto lisTables = [&] {
      tablesLues = tablesLues || lignes->LitTables(tables);
      return tablesLues;
    };
    const auto faisPrises = [&] {
      if (prisesFaites) {
        return true;
      }
      const std::size_t n = lignes->Lignes.size();
      if (mortes.size() != (n + 7) / 8) {
        return false;
      }
      std::uint64_t* const mots = prises.Efface((n + 63) / 64);
      for (std::size_t i = 0; i < mortes.size(); ++i) {
        mots[i / 8] |= std::uint64_t{static_cast<unsigned char>(mortes[i])} << (8 * (i % 8));
      }
      if (n % 64 != 0) {
        mots[n / 64] &= (std::uint64_t{1} << (n % 64)) - 1;
      }
      for (std::size_t i = 0; i < (n + 63) / 64; ++i) {
        nombreMortes += static_cast<std::size_t>(std::popcount(mots[i]));
      }
      // Rows that went are rare: without any, the loader's map stays empty.
      if (nombreMortes > 0) {
        estMorte.assign(n, false);
        for (std::size_t i = 0; i < n; ++i) {
          estMorte[i] = ((mots[i / 64] >> (i % 64)) & 1) != 0;
        }
      }
      prisesFaites = true;
      return true;
    };
    const auto lue = [&](std::size_t numero, std::uint64_t debut, std::uint64_t fin) {
      // The records whose last byte is in [debut, fin): each one once, whatever the cut.
      if (numero == kLignes) {
        const auto premiere = static_cast<std::size_t>(debut / sizeof(TLigneTrace));
        const auto jusqua = static_cast<std::size_t>(fin / sizeof(TLigneTrace));
        if (!lisTables() || !lignes->LignesValides(premiere, jusqua)) {
          return false;
        }
        lignesVerifiees += jusqua - premiere;
      } else if (numero == kOrdre) {
        if (!faisPrises()) {
          return false;
        }
        const std::size_t n = lignes->Lignes.size();
        const auto premiere = static_cast<std::size_t>(debut / sizeof(std::uint32_t));
        const auto jusqua = static_cast<std::size_t>(fin / sizeof(std::uint32_t));
        for (std::size_t i = premiere; i < jusqua; ++i) {
          const std::uint32_t ligne = lignes->Ordre[i];
          if (ligne >= n) {
            return false;
          }
          const std::uint64_t bit = std::uint64_t{1} << (ligne % 64);
          std::uint64_t& mot = prises.Mots[ligne / 64];
          if ((mot & bit) != 0) {
            return false;
          }
          mot |= bit;
        }
        placesVerifiees += jusqua - premiere;
      }
      return true;
    };
    // Empty sections come in no piece: what they leave is checked after.
    if (!LitCacheTraces(repertoire, FormatCache(), TPlaceSectionCopie(place), lue) ||
        !lisTables() || lignesVerifiees != lignes->Lignes.size() || !faisPrises() ||
        placesVerifiees != lignes->Ordre.size()) {
      return false;
    }
    const std::size_t n = lignes->Lignes.size();
    // The order holds each row that counts once.
    if (lignes->Ordre.size() != n - nombreMortes) {
      return false;
    }
    // The files, their runs of rows within the table and apart from each other.
    TLecteurCache l(fichiers);
    std::uint64_t nombre = 0;
    if (!l.Lit(nombre) || nombre > fichiers.size() / 8) {
      return false;
    }
    std::vector<std::unique_ptr<TFichierSuivi>> suivis;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;
    for (std::uint64_t i = 0; i < nombre; ++i) {
      auto f = std::make_unique<TFichierSuivi>();
      std::string_view nom, nomAnsi, empreinte;
      std::uint32_t code = 0, drapeaux = 0;
      std::uint64_t nombreSegments = 0;
      if (!l.Texte(nom) || !l.Texte(nomAnsi) || !l.Lit(code) || !l.Lit(drapeaux) ||
          !l.Lit(f->Etat.Volume) || !l.Lit(f->Etat.Index) || !l.Lit(f->Etat.Size) ||
          !l.Lit(f->Etat.WriteTime) || !l.Lit(f->Texte) || !l.Lit(f->Reprise) ||
          !l.Texte(empreinte) || !l.Lit(f->Provisoire) || !l.Lit(nombreSegments) ||
          nombreSegments > fichiers.size() / 8 || drapeaux > 3 || f->Reprise > f->Texte ||
          empreinte.size() > f->Texte || nom.empty() ||
          (f->Provisoire != kAucuneLigne && f->Provisoire >= n)) {
        return false;
      }
      f->Nom = nom;
      f->NomAnsi = nomAnsi;
      f->Code = static_cast<std::int32_t>(code);
      f->Coupe = (drapeaux & 1) != 0;
      f->Lu = (drapeaux & 2) != 0;
      f->Empreinte = empreinte;
      for (std::uint64_t s = 0; s < nombreSegments; ++s) {
        std::uint32_t debut = 0, fin = 0;
        if (!l.Lit(debut) || !l.Lit(fin) || debut >= fin || fin > n) {
          return false;
        }
        f->Segments.emplace_back(debut, fin);
        segments.emplace_back(debut, fin);
      }
      suivis.push_back(std::move(f));
    }
    std::sort(segments.begin(), segments.end());
    for (std::size_t s = 1; s < segments.size(); ++s) {
      if (segments[s].first < segments[s - 1].second) {
        return false;
      }
    }
    if (!l.Fini()) {
      return false;
    }
    // What the owner kept, last: the rows it is made from are now known to be sound.
    if (!annexe.empty() && FAnnexe.Reprend && !FAnnexe.Reprend(annexe, *lignes)) {
      return false;
    }
    FLignes = std::move(lignes);
    FFichiers = std::move(suivis);
    FMortes = std::move(estMorte);
    FNombreMortes = nombreMortes;
    return true;
  } catch (const std::exception&) {
    // Whatever failed (memory, a thread), the full load that follows gives the result.
    return false;
  }
}
