/*
 * Turns parsed trace entries into compact rows and orders them. Each text is kept once in TTextes,
 * an open-addressing table over text numbers. The station, address and users of a row are grouped
 * into a poste, and each send date into an envoi, both found through their own slot tables. A seen
 * date in the usual form is packed into seconds, and any other is kept as a text. Compare and
 * TrieLignes give the same order on these rows: send date, station bytes, then the unseen row
 * before the seen one. Rows that still tie keep their row order.
 */
#include "trace/LignesTraces.h"

#include "trace/MemesOctets.h"

#include <cstring>

namespace {

// Marks a free slot. Numero and Ajoute refuse to reach this count, so it is never a valid number.
constexpr std::uint32_t kLibre = 0xFFFFFFFFu;
// A text longer than this gets a block of its own size.
constexpr std::size_t kOctetsBloc = 64 * 1024;

// Reads sizeof(T) bytes at p whatever their alignment, in the machine's byte order.
template <typename T> T Mot(const char* p) {
  T valeur;
  std::memcpy(&valeur, p, sizeof valeur);
  return valeur;
}

// Open addressing over numbers: `hache(numero)` gives an entry's hash, `egal(numero)` whether
// it is the one sought. Gives the slot of the entry, or the free slot where it goes.
template <typename Egal>
std::uint32_t& Case(std::vector<std::uint32_t>& cases, std::uint64_t hache, Egal&& egal) {
  // The slot count is a power of two (64, then doubled), so the mask wraps the probe. Callers run
  // Agrandit first, which keeps a free slot, so the loop ends.
  const std::size_t masque = cases.size() - 1;
  for (std::size_t i = hache & masque;; i = (i + 1) & masque) {
    std::uint32_t& place = cases[i];
    if (place == kLibre || egal(place)) {
      return place;
    }
  }
}

// Doubles the slots when half are taken, placing every entry again.
template <typename Hache>
void Agrandit(std::vector<std::uint32_t>& cases, std::size_t nombre, Hache&& hache) {
  // Grows before adding when the next entry would pass half. With 64 slots, 31 entries stay (2*32
  // <= 64) but 32 grow to 128. An empty table gets 64 slots.
  if (2 * (nombre + 1) <= cases.size()) {
    return;
  }
  std::vector<std::uint32_t> nouvelles(std::max<std::size_t>(64, 2 * cases.size()), kLibre);
  const std::size_t masque = nouvelles.size() - 1;
  // Slots hold entry numbers, so every entry 0..nombre-1 is hashed again from its own data and
  // placed by linear probing.
  for (std::uint32_t n = 0; n < nombre; ++n) {
    std::size_t i = hache(n) & masque;
    while (nouvelles[i] != kLibre) {
      i = (i + 1) & masque;
    }
    nouvelles[i] = n;
  }
  cases.swap(nouvelles);
}

// Case uses only the low bits, so the high bits are folded down into them.
std::uint64_t Melange(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

// Days from 01/01/1970 to the given day of the proleptic Gregorian calendar, and back.
std::int64_t JoursDepuis1970(std::int64_t annee, unsigned mois, unsigned jour) {
  annee -= mois <= 2 ? 1 : 0;
  const std::int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
  const auto anneeEre = static_cast<unsigned>(annee - ere * 400);
  const unsigned jourAnnee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
  const unsigned jourEre = anneeEre * 365 + anneeEre / 4 - anneeEre / 100 + jourAnnee;
  return ere * 146097 + static_cast<std::int64_t>(jourEre) - 719468;
}

// The inverse of JoursDepuis1970: 59 gives back annee 1970, mois 3, jour 1.
void DateDepuis1970(std::int64_t jours, std::int64_t& annee, unsigned& mois, unsigned& jour) {
  jours += 719468;
  const std::int64_t ere = (jours >= 0 ? jours : jours - 146096) / 146097;
  const auto jourEre = static_cast<unsigned>(jours - ere * 146097);
  const unsigned anneeEre = (jourEre - jourEre / 1460 + jourEre / 36524 - jourEre / 146096) / 365;
  const unsigned jourAnnee = jourEre - (365 * anneeEre + anneeEre / 4 - anneeEre / 100);
  const unsigned mp = (5 * jourAnnee + 2) / 153;
  jour = jourAnnee - (153 * mp + 2) / 5 + 1;
  mois = mp < 10 ? mp + 3 : mp - 9;
  annee = static_cast<std::int64_t>(anneeEre) + ere * 400 + (mois <= 2 ? 1 : 0);
}

bool Bissextile(std::int64_t annee) {
  return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

unsigned JoursDuMois(std::int64_t annee, unsigned mois) {
  static constexpr unsigned kJours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mois == 2 && Bissextile(annee) ? 29 : kJours[mois - 1];
}

// Writes a value of 0 to 99 as two digits.
void Deux(char* ou, unsigned valeur) {
  ou[0] = static_cast<char>('0' + valeur / 10);
  ou[1] = static_cast<char>('0' + valeur % 10);
}

} // namespace

// The length seeds the hash. Eight-byte words are mixed while more than 16 bytes remain, and the
// last 8 to 16 bytes go in as two words that may overlap. For 20 bytes, the loop takes bytes 0-7,
// then the words at 8 and 12 cover the rest. Four to seven bytes give two overlapping 32-bit
// words, and one to three give the first, middle and last bytes. An empty text hashes to 0.
std::uint64_t HacheTexte(std::string_view texte) {
  const char* p = texte.data();
  std::size_t n = texte.size();
  std::uint64_t h = n * 0x9E3779B97F4A7C15ULL;
  const auto ajoute = [&h](std::uint64_t mot) { h = (h ^ mot) * 0xBF58476D1CE4E5B9ULL; };
  for (; n > 16; n -= 8, p += 8) {
    ajoute(Mot<std::uint64_t>(p));
  }
  if (n >= 8) {
    ajoute(Mot<std::uint64_t>(p));
    ajoute(Mot<std::uint64_t>(p + n - 8));
  } else if (n >= 4) {
    ajoute(std::uint64_t{Mot<std::uint32_t>(p)} << 32 | Mot<std::uint32_t>(p + n - 4));
  } else if (n > 0) {
    ajoute(std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
           std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
           static_cast<unsigned char>(p[n - 1]));
  }
  return Melange(h);
}

// Copies the text into the current block. When it does not fit, a new block starts and the old
// block's rest stays unused. Blocks are never freed or moved, so every view given stays valid. An
// empty text takes no room.
std::string_view TTextes::Garde(std::string_view texte) {
  if (texte.empty()) {
    return {};
  }
  if (texte.size() > FReste) {
    const std::size_t taille = std::max(kOctetsBloc, texte.size());
    FBlocs.push_back(std::make_shared_for_overwrite<char[]>(taille));
    FLibre = FBlocs.back().get();
    FReste = taille;
  }
  std::memcpy(FLibre, texte.data(), texte.size());
  const std::string_view garde(FLibre, texte.size());
  FLibre += texte.size();
  FReste -= texte.size();
  return garde;
}

std::uint32_t TTextes::Numero(std::string_view texte) {
  // Grows first so that Case is sure to find a free slot for a new text.
  Agrandit(FCases, FTextes.size(), [this](std::uint32_t n) { return HacheTexte(FTextes[n]); });
  std::uint32_t& place = Case(FCases, HacheTexte(texte),
                              [&](std::uint32_t n) { return MemesOctets(FTextes[n], texte); });
  if (place == kLibre) {
    // The next number must stay below kLibre, which marks a free slot.
    if (FTextes.size() >= kLibre - 1) {
      throw std::bad_alloc();
    }
    FTextes.push_back(Garde(texte));
    place = static_cast<std::uint32_t>(FTextes.size() - 1);
  }
  return place;
}

// The layout is checked first: '/' at 2 and 5, a space at 10, ':' at 13 and 16. kChiffres lists
// the 14 digit positions.
std::uint32_t PackeDateVue(std::string_view texte) {
  if (texte.size() != 19 || texte[2] != '/' || texte[5] != '/' || texte[10] != ' ' ||
      texte[13] != ':' || texte[16] != ':') {
    return 0;
  }
  static constexpr std::size_t kChiffres[14] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
  unsigned v[14];
  for (std::size_t i = 0; i < 14; ++i) {
    // A byte below '0' wraps to a large unsigned value, so the single test rejects every
    // non-digit.
    v[i] = static_cast<unsigned char>(texte[kChiffres[i]]) - unsigned{'0'};
    if (v[i] > 9) {
      return 0;
    }
  }
  const unsigned jour = v[0] * 10 + v[1];
  const unsigned mois = v[2] * 10 + v[3];
  const unsigned annee = ((v[4] * 10 + v[5]) * 10 + v[6]) * 10 + v[7];
  const unsigned heure = v[8] * 10 + v[9];
  const unsigned minute = v[10] * 10 + v[11];
  const unsigned seconde = v[12] * 10 + v[13];
  if (annee < 1970 || mois < 1 || mois > 12 || jour < 1 || jour > JoursDuMois(annee, mois) ||
      heure > 23 || minute > 59 || seconde > 59) {
    return 0;
  }
  // For "01/03/1970 00:00:00": 59 days * 86400 = 5097600 seconds, packed as 5097601.
  const std::int64_t secondes = JoursDepuis1970(annee, mois, jour) * 86400 +
                                std::int64_t{heure} * 3600 + minute * 60 + seconde;
  // The +1 keeps 0 for kVueVide. A value at kPremierTexteVue or above would read as a text number.
  if (secondes + 1 >= std::int64_t{kPremierTexteVue}) {
    return 0;
  }
  const auto valeur = static_cast<std::uint32_t>(secondes + 1);
  // Only a date that prints back the same bytes is packed.
  char tampon[19];
  // A value is kept only if printing it gives the exact bytes, so DateVue returns the text as it
  // was written.
  return TexteDateVue(valeur, tampon) == texte ? valeur : 0;
}

std::string_view TexteDateVue(std::uint32_t valeur, char (&tampon)[19]) {
  // Removes the +1 that PackeDateVue added.
  const std::int64_t secondes = std::int64_t{valeur} - 1;
  std::int64_t annee = 0;
  unsigned mois = 0;
  unsigned jour = 0;
  DateDepuis1970(secondes / 86400, annee, mois, jour);
  const auto dansJour = static_cast<unsigned>(secondes % 86400);
  Deux(tampon, jour);
  tampon[2] = '/';
  Deux(tampon + 3, mois);
  tampon[5] = '/';
  // The year is written as two pairs, so it always takes four digits.
  Deux(tampon + 6, static_cast<unsigned>(annee / 100));
  Deux(tampon + 8, static_cast<unsigned>(annee % 100));
  tampon[10] = ' ';
  Deux(tampon + 11, dansJour / 3600);
  tampon[13] = ':';
  Deux(tampon + 14, dansJour / 60 % 60);
  tampon[16] = ':';
  Deux(tampon + 17, dansJour % 60);
  return {tampon, 19};
}

// Each field is hashed with its own multiplier, so a poste with fields swapped hashes differently.
// The three texts are numbered only when the poste is new.
std::uint32_t TLignesTraces::NumeroPoste(std::string_view station, std::string_view adresse,
                                         std::string_view utilisateurs) {
  const auto hache = [](std::uint64_t s, std::uint64_t a, std::uint64_t u) {
    return Melange(s ^ (a * 0x94D049BB133111EBULL) ^ (u * 0xBF58476D1CE4E5B9ULL));
  };
  Agrandit(FCasesPostes, Postes.size(), [&](std::uint32_t n) {
    const TPoste& p = Postes[n];
    return hache(HacheTexte(Textes[p.Station]), HacheTexte(Textes[p.Adresse]),
                 HacheTexte(Textes[p.Utilisateurs]));
  });
  std::uint32_t& place =
      Case(FCasesPostes, hache(HacheTexte(station), HacheTexte(adresse), HacheTexte(utilisateurs)),
           [&](std::uint32_t n) {
             const TPoste& p = Postes[n];
             return MemesOctets(Textes[p.Station], station) &&
                    MemesOctets(Textes[p.Utilisateurs], utilisateurs) &&
                    MemesOctets(Textes[p.Adresse], adresse);
           });
  if (place == kLibre) {
    const TPoste poste{Textes.Numero(station), Textes.Numero(adresse), Textes.Numero(utilisateurs)};
    Postes.push_back(poste);
    place = static_cast<std::uint32_t>(Postes.size() - 1);
  }
  return place;
}

// Keyed on the date's text alone. The value given with the first occurrence of a text is kept, and
// later calls with the same text return it whatever their date.
std::uint32_t TLignesTraces::NumeroEnvoi(std::string_view texte, double date) {
  // The lines of one sent alert come together: the last send date is tried first.
  if (FDernierEnvoi != kAucuneLigne && MemesOctets(Textes[Envois[FDernierEnvoi].Texte], texte)) {
    return FDernierEnvoi;
  }
  Agrandit(FCasesEnvois, Envois.size(),
           [this](std::uint32_t n) { return HacheTexte(Textes[Envois[n].Texte]); });
  std::uint32_t& place = Case(FCasesEnvois, HacheTexte(texte), [&](std::uint32_t n) {
    return MemesOctets(Textes[Envois[n].Texte], texte);
  });
  if (place == kLibre) {
    const TEnvoi envoi{Textes.Numero(texte), date};
    Envois.push_back(envoi);
    place = static_cast<std::uint32_t>(Envois.size() - 1);
  }
  // Remembered so that the next line of the same alert skips the hash lookup.
  FDernierEnvoi = place;
  return place;
}

std::uint32_t TLignesTraces::Ajoute(const TUneAlerte& alerte) {
  // Row numbers must stay below kAucuneLigne.
  if (Lignes.size() >= kAucuneLigne - 1) {
    throw std::bad_alloc();
  }
  TLigneTrace ligne;
  ligne.Poste = NumeroPoste(alerte.Station, alerte.AdresseIP, alerte.Utilisateurs);
  ligne.Envoi = NumeroEnvoi(alerte.DateTexte, alerte.DateEnvoi);
  ligne.Vue = kVueVide;
  if (!alerte.DateVue.empty()) {
    ligne.Vue = PackeDateVue(alerte.DateVue);
    if (ligne.Vue == 0) {
      const std::uint32_t texte = Textes.Numero(alerte.DateVue);
      // Keeps kPremierTexteVue + texte below 0xFFFFFFFF.
      if (texte >= ~kPremierTexteVue) {
        throw std::bad_alloc();
      }
      ligne.Vue = kPremierTexteVue + texte;
    }
  }
  Lignes.push_back(ligne);
  return static_cast<std::uint32_t>(Lignes.size() - 1);
}

// Gives an empty view for the sent line, the kept text for an unpacked date, or the date printed
// into tampon.
std::string_view TLignesTraces::DateVue(std::uint32_t ligne, char (&tampon)[19]) const {
  const std::uint32_t vue = Lignes[ligne].Vue;
  if (vue == kVueVide) {
    return {};
  }
  return vue >= kPremierTexteVue ? Textes[vue - kPremierTexteVue] : TexteDateVue(vue, tampon);
}

// The texts are views into the tables, and DateVue may point into tampon.
TUneAlerte TLignesTraces::Entree(std::uint32_t ligne, char (&tampon)[19]) const {
  const TLigneTrace& l = Lignes[ligne];
  const TPoste& p = Postes[l.Poste];
  const TEnvoi& e = Envois[l.Envoi];
  TUneAlerte alerte;
  alerte.Station = Textes[p.Station];
  alerte.AdresseIP = Textes[p.Adresse];
  alerte.Utilisateurs = Textes[p.Utilisateurs];
  alerte.DateTexte = Textes[e.Texte];
  alerte.DateEnvoi = e.Date;
  alerte.DateVue = DateVue(ligne, tampon);
  return alerte;
}

// Each text is kept once, so equal station numbers mean equal texts and the bytes are compared
// only when the numbers differ. Address and users are not compared: rows equal on date, station
// and flag give 0.
int TLignesTraces::Compare(std::uint32_t a, std::uint32_t b) const {
  const TLigneTrace& x = Lignes[a];
  const TLigneTrace& y = Lignes[b];
  const double dx = Envois[x.Envoi].Date;
  const double dy = Envois[y.Envoi].Date;
  if (dx != dy) {
    return dx < dy ? -1 : 1;
  }
  const std::uint32_t sx = Postes[x.Poste].Station;
  const std::uint32_t sy = Postes[y.Poste].Station;
  if (sx != sy) {
    return Textes[sx] < Textes[sy] ? -1 : 1;
  }
  const bool vx = x.Vue != kVueVide;
  const bool vy = y.Vue != kVueVide;
  if (vx != vy) {
    return vx ? 1 : -1;
  }
  return 0;
}

void TLignesTraces::TrieLignes(std::uint32_t premiere, std::uint32_t derniere,
                               TTableau<std::uint32_t>& ordre) const {
  const std::size_t n = derniere - premiere;
  ordre.clear();
  ordre.reserve(n);
  // A few rows: a plain stable sort.
  if (n < 4096 || n < Envois.size() / 4) {
    for (std::uint32_t i = premiere; i < derniere; ++i) {
      ordre.push_back(i);
    }
    std::stable_sort(ordre.begin(), ordre.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return Compare(a, b) < 0; });
    return;
  }
  // Otherwise the rows are dealt by send date into buckets, in row order, then each bucket,
  // a few thousand rows at most, is ordered on its station and seen flag.
  std::vector<std::uint32_t> parDate(Envois.size());
  for (std::uint32_t i = 0; i < parDate.size(); ++i) {
    parDate[i] = i;
  }
  std::sort(parDate.begin(), parDate.end(),
            [this](std::uint32_t a, std::uint32_t b) { return Envois[a].Date < Envois[b].Date; });
  // Equal dates share a bucket.
  std::vector<std::uint32_t> seau(Envois.size());
  std::uint32_t seaux = 0;
  for (std::size_t i = 0; i < parDate.size(); ++i) {
    if (i > 0 && Envois[parDate[i]].Date != Envois[parDate[i - 1]].Date) {
      ++seaux;
    }
    seau[parDate[i]] = seaux;
  }
  std::vector<std::uint32_t>().swap(parDate);
  // Counts go one place ahead, so the prefix sums give each bucket's first place. Counts 2, 0, 3
  // give debut 0, 2, 2, 5. The size is seaux + 2 because seaux is the last bucket's index.
  std::vector<std::uint32_t> debut(static_cast<std::size_t>(seaux) + 2, 0);
  for (std::uint32_t i = premiere; i < derniere; ++i) {
    ++debut[seau[Lignes[i].Envoi] + 1];
  }
  for (std::size_t s = 1; s < debut.size(); ++s) {
    debut[s] += debut[s - 1];
  }
  ordre.resize(n);
  {
    std::vector<std::uint32_t> place(debut.begin(), debut.end() - 1);
    for (std::uint32_t i = premiere; i < derniere; ++i) {
      ordre[place[seau[Lignes[i].Envoi]]++] = i;
    }
  }
  // The rank of each poste's station in byte order.
  std::vector<std::uint32_t> stations;
  std::vector<std::uint32_t> rangTexte(Textes.size(), 0);
  {
    std::vector<bool> vue(Textes.size(), false);
    for (const TPoste& p : Postes) {
      if (!vue[p.Station]) {
        vue[p.Station] = true;
        stations.push_back(p.Station);
      }
    }
  }
  std::sort(stations.begin(), stations.end(),
            [this](std::uint32_t a, std::uint32_t b) { return Textes[a] < Textes[b]; });
  for (std::uint32_t r = 0; r < stations.size(); ++r) {
    rangTexte[stations[r]] = r;
  }
  std::vector<std::uint32_t> rangPoste(Postes.size());
  for (std::size_t p = 0; p < Postes.size(); ++p) {
    rangPoste[p] = rangTexte[Postes[p].Station];
  }
  // A bucket as big as the stations are many is dealt by station and flag, in row order; a
  // smaller one is sorted on keys.
  const std::size_t nombreCles = 2 * stations.size();
  std::vector<std::uint32_t> comptes;
  std::vector<std::uint32_t> tampon;
  std::vector<std::uint64_t> cles;
  for (std::size_t s = 0; s + 1 < debut.size(); ++s) {
    const std::size_t a = debut[s];
    const std::size_t b = debut[s + 1];
    // A bucket of zero or one row is already in order.
    if (b - a < 2) {
      continue;
    }
    // A counting sort over all keys pays only when the bucket holds at least half as many rows as
    // there are keys.
    if (2 * (b - a) >= nombreCles) {
      const auto cle = [&](std::uint32_t ligne) {
        const TLigneTrace& l = Lignes[ligne];
        return 2 * std::size_t{rangPoste[l.Poste]} + (l.Vue != kVueVide ? 1 : 0);
      };
      comptes.assign(nombreCles + 1, 0);
      for (std::size_t i = a; i < b; ++i) {
        ++comptes[cle(ordre[i]) + 1];
      }
      for (std::size_t c = 1; c <= nombreCles; ++c) {
        comptes[c] += comptes[c - 1];
      }
      tampon.resize(b - a);
      for (std::size_t i = a; i < b; ++i) {
        tampon[comptes[cle(ordre[i])]++] = ordre[i];
      }
      std::copy(tampon.begin(), tampon.end(), ordre.begin() + a);
      continue;
    }
    cles.clear();
    for (std::size_t i = a; i < b; ++i) {
      const TLigneTrace& l = Lignes[ordre[i]];
      // The row number sits in the low 32 bits, so ties on rank and flag come out in row order
      // even though std::sort is not stable.
      cles.push_back(std::uint64_t{rangPoste[l.Poste]} << 33 |
                     std::uint64_t{l.Vue != kVueVide ? 1u : 0u} << 32 | ordre[i]);
    }
    // A bucket whose keys are already in order is left as it stands.
    if (!std::is_sorted(cles.begin(), cles.end())) {
      std::sort(cles.begin(), cles.end());
      for (std::size_t i = a; i < b; ++i) {
        ordre[i] = static_cast<std::uint32_t>(cles[i - a]);
      }
    }
  }
}

// The copy's texts share their blocks but start with no free room. Its next text therefore opens a
// new block, and the shared bytes are never written again. The slot tables are copied, so the copy
// goes on numbering by itself.
std::shared_ptr<TLignesTraces> TLignesTraces::Copie() const {
  auto copie = std::make_shared<TLignesTraces>();
  copie->Textes = Textes.Copie();
  copie->Postes = Postes;
  copie->Envois = Envois;
  copie->Lignes = Lignes.Copie();
  copie->Ordre = Ordre.Copie();
  copie->FCasesPostes = FCasesPostes;
  copie->FCasesEnvois = FCasesEnvois;
  copie->FDernierEnvoi = FDernierEnvoi;
  return copie;
}

// Assigning a new table releases the texts' blocks (unless a copy still holds them), the slots and
// the rows.
void TLignesTraces::Vide() {
  *this = TLignesTraces();
}
