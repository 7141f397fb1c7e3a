#include "platform/MemoryBlock.h"
#include "platform/Parallel.h"
#include "trace/LignesTraces.h"
#include "trace/MemesOctets.h"
#include "trace/TracesAlertes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

// A million entries are sorted through keys that hold all that orders them, so that the sort
// never goes back to the entries: the send date, the rank of the station among the distinct
// stations, whether the line is a seen line, and last the load position, which makes every key
// distinct and the order stable.
namespace {

// Scratch memory of a sort, uninitialised.
template <typename T> class TTampon {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
  explicit TTampon(std::size_t n) : FMemoire(n * sizeof(T)), FTaille(n) {}
  T* data() { return FMemoire.as<T>(); }
  T& operator[](std::size_t i) { return data()[i]; }
  std::span<T> span() { return {data(), FTaille}; }

private:
  platform::MemoryBlock FMemoire;
  std::size_t FTaille;
};

// Numbers the distinct stations in their order of first appearance. A network has few
// stations: an open-addressing table keeps the lookups cheap.
class TNumerosStations {
public:
  std::uint32_t Numero(std::string_view station) {
    if (2 * (FNoms.size() + 1) > FCases.size()) {
      Agrandit();
    }
    std::size_t i = Hache(station) & (FCases.size() - 1);
    for (;; i = (i + 1) & (FCases.size() - 1)) {
      auto& place = FCases[i];
      if (place == kLibre) {
        place = static_cast<std::uint32_t>(FNoms.size());
        FNoms.push_back(station);
        return place;
      }
      if (MemesOctets(FNoms[place], station)) {
        return place;
      }
    }
  }

  /// The rank in byte order of the station of each number.
  std::vector<std::uint32_t> Rangs() const {
    std::vector<std::uint32_t> ordre(FNoms.size());
    for (std::uint32_t i = 0; i < ordre.size(); ++i) {
      ordre[i] = i;
    }
    std::sort(ordre.begin(), ordre.end(),
              [this](std::uint32_t a, std::uint32_t b) { return FNoms[a] < FNoms[b]; });
    std::vector<std::uint32_t> rangs(FNoms.size());
    for (std::uint32_t rang = 0; rang < ordre.size(); ++rang) {
      rangs[ordre[rang]] = rang;
    }
    return rangs;
  }

  std::size_t Nombre() const { return FNoms.size(); }
  /// The names, by number.
  const std::vector<std::string_view>& Noms() const { return FNoms; }

private:
  static constexpr std::uint32_t kLibre = 0xFFFFFFFFu;

  // The hash of the loader's tables of texts.
  static std::uint64_t Hache(std::string_view texte) { return HacheTexte(texte); }

  void Agrandit() {
    std::vector<std::uint32_t> cases(std::max<std::size_t>(64, 2 * FCases.size()), kLibre);
    for (std::uint32_t numero = 0; numero < FNoms.size(); ++numero) {
      std::size_t i = Hache(FNoms[numero]) & (cases.size() - 1);
      while (cases[i] != kLibre) {
        i = (i + 1) & (cases.size() - 1);
      }
      cases[i] = numero;
    }
    FCases = std::move(cases);
  }

  std::vector<std::uint32_t> FCases;
  std::vector<std::string_view> FNoms;
};

// The send date in whole seconds, when the date is one that the trace reader gives (a day count
// plus a whole second of that day): then the seconds order the entries as the dates do.
bool SecondesExactes(double date, std::int64_t& secondes) {
  if (!(date >= 0 && date < 1e7)) {
    return false;
  }
  secondes = std::llround(date * 86400.0);
  const std::int64_t jours = secondes / 86400;
  const std::int64_t millisecondes = secondes % 86400 * 1000;
  return static_cast<double>(jours) + static_cast<double>(millisecondes) / 86400000.0 == date;
}

// Words of eight bytes in memory that may hold other objects of that size (the list's own
// pointers, while they are not needed): read and written through their bytes.
std::uint64_t LitMot(const unsigned char* mots, std::size_t i) {
  std::uint64_t mot;
  std::memcpy(&mot, mots + i * sizeof mot, sizeof mot);
  return mot;
}
void EcritMot(unsigned char* mots, std::size_t i, std::uint64_t mot) {
  std::memcpy(mots + i * sizeof mot, &mot, sizeof mot);
}

int Bits(std::uint64_t valeur) {
  return valeur == 0 ? 0 : std::bit_width(valeur);
}

// The digit of a radix pass: its width and where it lies in the key.
struct TChiffre {
  int Largeur;
  int Decalage;
  std::uint64_t Masque;
  std::size_t Nombre() const { return std::size_t{1} << Largeur; }
  std::size_t De(std::uint64_t cle) const { return (cle >> Decalage) & Masque; }
};

TChiffre ChiffreDe(std::size_t n, int bas, int haut) {
  const int largeur = std::min(n > 65536 ? 11 : 8, haut - bas);
  return {largeur, haut - largeur, (std::uint64_t{1} << largeur) - 1};
}

constexpr std::size_t kChiffresMax = std::size_t{1} << 11;
// Counts, then places, of each value of a digit; one more for the end of the last.
using TCompte = std::array<std::size_t, kChiffresMax + 1>;

// Puts the keys in the buckets of the digit, whose sizes `debut` gives as starting places
// (debut[c] .. debut[c + 1]), by cycles of exchanges: no second array.
void Repartit(unsigned char* cles, const TChiffre& chiffre, const TCompte& debut) {
  std::array<std::size_t, kChiffresMax> suivant;
  std::copy_n(debut.begin(), chiffre.Nombre(), suivant.begin());
  for (std::size_t c = 0; c < chiffre.Nombre(); ++c) {
    // The next place of this digit stays in a register: the exchanges never touch it.
    const std::size_t fin = debut[c + 1];
    for (std::size_t i = suivant[c]; i < fin; ++i) {
      std::uint64_t cle = LitMot(cles, i);
      std::size_t valeur = chiffre.De(cle);
      while (valeur != c) {
        const std::size_t place = suivant[valeur]++;
        const std::uint64_t delogee = LitMot(cles, place);
        EcritMot(cles, place, cle);
        cle = delogee;
        valeur = chiffre.De(cle);
      }
      EcritMot(cles, i, cle);
    }
  }
}

// Turns the counts of each value (debut[c + 1]) into starting places.
void Places(TCompte& debut, const TChiffre& chiffre) {
  for (std::size_t c = 0; c < chiffre.Nombre(); ++c) {
    debut[c + 1] += debut[c];
  }
}

// Sorts n distinct keys in place by their value, all of them sharing their bits from `haut`
// up: an MSD radix sort on the bits [bas, haut), digit by digit from the top, each digit's
// buckets put in place by cycles of exchanges (no second array); the top bits that all keys
// share cost one pass, and the small buckets, or those that reach `bas`, are finished by
// comparison.
void TriEnPlace(unsigned char* cles, std::size_t n, int bas, int haut) {
  if (n > 32 && haut > bas) {
    // The top bits that every key shares (the date of one alert, say) are passed over at once.
    const std::uint64_t premiere = LitMot(cles, 0);
    std::uint64_t ecarts = 0;
    for (std::size_t i = 1; i < n; ++i) {
      ecarts |= LitMot(cles, i) ^ premiere;
    }
    haut = std::min(haut, Bits(ecarts));
  }
  if (n <= 32 || haut <= bas) {
    if (n <= 32) {
      for (std::size_t i = 1; i < n; ++i) {
        const std::uint64_t cle = LitMot(cles, i);
        std::size_t j = i;
        for (; j > 0 && LitMot(cles, j - 1) > cle; --j) {
          EcritMot(cles, j, LitMot(cles, j - 1));
        }
        EcritMot(cles, j, cle);
      }
      return;
    }
    std::vector<std::uint64_t> copie(n);
    std::memcpy(copie.data(), cles, n * sizeof(std::uint64_t));
    std::sort(copie.begin(), copie.end());
    std::memcpy(cles, copie.data(), n * sizeof(std::uint64_t));
    return;
  }
  const TChiffre chiffre = ChiffreDe(n, bas, haut);
  // Only the counts of the digit's width are used (and cleared).
  TCompte debut;
  std::fill_n(debut.begin(), chiffre.Nombre() + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    ++debut[chiffre.De(LitMot(cles, i)) + 1];
  }
  // The digit's top bit tells some keys apart: there are two buckets at least.
  Places(debut, chiffre);
  Repartit(cles, chiffre, debut);
  for (std::size_t c = 0; c < chiffre.Nombre(); ++c) {
    const std::size_t taille = debut[c + 1] - debut[c];
    if (taille > 1) {
      TriEnPlace(cles + debut[c] * sizeof(std::uint64_t), taille, bas, chiffre.Decalage);
    }
  }
}

// The same with several threads: the keys are counted by stretches at once, put in the
// buckets of the first digit that tells them apart, and the buckets, cut into runs of about
// equal size, are sorted one run per thread.
void TriEnPlaceParallele(unsigned char* cles, std::size_t n, int bas, int haut, unsigned fils) {
  TChiffre chiffre{};
  TCompte debut;
  for (;;) {
    if (fils < 2 || n <= 64 || haut <= bas) {
      TriEnPlace(cles, n, bas, haut);
      return;
    }
    chiffre = ChiffreDe(n, bas, haut);
    std::vector<TCompte> comptes(fils);
    platform::RunInParallel(fils, [&](std::size_t t) {
      TCompte& compte = comptes[t];
      std::fill_n(compte.begin(), chiffre.Nombre() + 1, 0);
      for (std::size_t i = n * t / fils, fin = n * (t + 1) / fils; i < fin; ++i) {
        ++compte[chiffre.De(LitMot(cles, i)) + 1];
      }
    });
    std::fill_n(debut.begin(), chiffre.Nombre() + 1, 0);
    for (const TCompte& compte : comptes) {
      for (std::size_t c = 1; c <= chiffre.Nombre(); ++c) {
        debut[c] += compte[c];
      }
    }
    // A digit that every key shares tells nothing: the next one is counted.
    if (debut[chiffre.De(LitMot(cles, 0)) + 1] != n) {
      break;
    }
    haut = chiffre.Decalage;
  }
  Places(debut, chiffre);
  Repartit(cles, chiffre, debut);
  // Run t takes the buckets that start in [n * t / fils, n * (t + 1) / fils).
  std::vector<std::size_t> premiers(fils + 1, chiffre.Nombre());
  for (unsigned t = 0; t < fils; ++t) {
    premiers[t] = static_cast<std::size_t>(
        std::lower_bound(debut.begin(), debut.begin() + chiffre.Nombre(), n * t / fils) -
        debut.begin());
  }
  platform::RunInParallel(fils, [&](std::size_t t) {
    for (std::size_t c = premiers[t]; c < premiers[t + 1]; ++c) {
      const std::size_t taille = debut[c + 1] - debut[c];
      if (taille > 1) {
        TriEnPlace(cles + debut[c] * sizeof(std::uint64_t), taille, bas, chiffre.Decalage);
      }
    }
  });
}

// The list of entries told as runs of entries that lie one after the other in memory, as the
// blocks of a load give them: a place's entry is found again from its run, so that the list's
// own memory can serve the sort meanwhile. A list too scattered for that is not described.
class TSuitesContigues {
public:
  /// False when the list has too many runs for the description to be small.
  bool Decrit(const std::vector<TUneAlerte*>& entrees) {
    const std::size_t n = entrees.size();
    const std::size_t plafond = n / 64 + 8;
    std::uintptr_t suivante = 0; // address that would continue the current run
    for (std::size_t i = 0; i < n; ++i) {
      const auto adresse = reinterpret_cast<std::uintptr_t>(entrees[i]);
      if (i == 0 || adresse != suivante) {
        if (FSuites.size() == plafond) {
          return false;
        }
        FSuites.push_back({i, adresse});
      }
      suivante = adresse + sizeof(TUneAlerte);
    }
    // For each stretch of places, the run that holds its first place.
    FDepart.resize((n >> kBitsTranche) + 1);
    std::uint32_t suite = 0;
    for (std::size_t t = 0; t < FDepart.size(); ++t) {
      while (suite + 1 < FSuites.size() && FSuites[suite + 1].Place <= t << kBitsTranche) {
        ++suite;
      }
      FDepart[t] = suite;
    }
    return true;
  }

  /// The entry that stood at this place of the list described.
  TUneAlerte* Entree(std::size_t place) const {
    std::size_t suite = FDepart[place >> kBitsTranche];
    while (suite + 1 < FSuites.size() && FSuites[suite + 1].Place <= place) {
      ++suite;
    }
    const TSuite& s = FSuites[suite];
    return reinterpret_cast<TUneAlerte*>(s.Adresse + (place - s.Place) * sizeof(TUneAlerte));
  }

  /// Writes the list described back into its memory.
  void Remet(std::vector<TUneAlerte*>& entrees) const noexcept {
    for (std::size_t s = 0; s < FSuites.size(); ++s) {
      const std::size_t fin = s + 1 < FSuites.size() ? FSuites[s + 1].Place : entrees.size();
      for (std::size_t i = FSuites[s].Place; i < fin; ++i) {
        entrees[i] = reinterpret_cast<TUneAlerte*>(FSuites[s].Adresse +
                                                   (i - FSuites[s].Place) * sizeof(TUneAlerte));
      }
    }
  }

private:
  static constexpr int kBitsTranche = 8;
  struct TSuite {
    std::size_t Place;
    std::uintptr_t Adresse;
  };
  std::vector<TSuite> FSuites;
  std::vector<std::uint32_t> FDepart;
};

// Sorts with one 64-bit key per entry when the dates are whole seconds and the key's parts fit:
// seconds since the earliest date, station rank, seen flag, load position. False, with the list
// unchanged, when they do not. The keys are made, sorted and turned back into entries by `fils`
// threads, each taking its stretch of the list.
//
// When the list is a few runs of entries lying one after the other (as a load makes it) and its
// pointers are as wide as a key, the keys are made and sorted in the list's own memory, and the
// entries are found again from the runs once sorted: the sort then takes no memory in
// proportion to the entries. Otherwise the keys take an array of their own.
bool TrieParCles64(std::vector<TUneAlerte*>& entrees, unsigned fils) {
  const std::size_t n = entrees.size();
  TSuitesContigues suites;
  const bool surPlace = sizeof(TUneAlerte*) == sizeof(std::uint64_t) && suites.Decrit(entrees);
  TTampon<std::uint64_t> tamponCles(surPlace ? 0 : n);
  unsigned char* const cles = surPlace ? reinterpret_cast<unsigned char*>(entrees.data())
                                       : reinterpret_cast<unsigned char*>(tamponCles.data());
  // From the first key written on, a list whose memory holds the keys is given back whole on
  // every way out but success.
  bool aRemettre = false;
  struct TRestitution {
    const TSuitesContigues& Suites;
    std::vector<TUneAlerte*>& Entrees;
    const bool& Active;
    ~TRestitution() {
      if (Active) {
        Suites.Remet(Entrees);
      }
    }
  } restitution{suites, entrees, aRemettre};
  aRemettre = surPlace;

  // First each key holds the seconds (under 2^40 for the dates accepted), the station's number
  // (under 2^23) in its stretch of the list and the seen flag; the station ranks are known once
  // every station is.
  constexpr int kBitsNumero = 23;
  constexpr std::size_t kAvanceStation = 16;
  struct TTranche {
    std::size_t Debut = 0;
    std::size_t Fin = 0;
    TNumerosStations Numeros;
    std::int64_t Premiere = INT64_MAX;
    std::int64_t Derniere = INT64_MIN;
    bool Possible = true;
    std::vector<std::uint32_t> Rangs; // of each of its numbers among all stations
  };
  std::vector<TTranche> tranches(fils);
  for (unsigned t = 0; t < fils; ++t) {
    tranches[t].Debut = n * t / fils;
    tranches[t].Fin = n * (t + 1) / fils;
  }
  platform::RunInParallel(fils, [&](std::size_t t) {
    TTranche& tranche = tranches[t];
    // The lines of one sent alert come together: their date is turned into seconds once.
    double datePrecedente = std::numeric_limits<double>::quiet_NaN(); // equals no date
    std::int64_t secondes = 0;
    for (std::size_t i = tranche.Debut; i < tranche.Fin; ++i) {
      // The station's bytes lie in the line, apart from the entry: asked for some way ahead.
      if (i + kAvanceStation < tranche.Fin) {
        __builtin_prefetch(entrees[i + kAvanceStation]->Station.data());
      }
      // The entry is read before its place in the list may be written over.
      const TUneAlerte& alerte = *entrees[i];
      if (alerte.DateEnvoi != datePrecedente) {
        if (!SecondesExactes(alerte.DateEnvoi, secondes)) {
          tranche.Possible = false;
          return;
        }
        datePrecedente = alerte.DateEnvoi;
      }
      tranche.Premiere = std::min(tranche.Premiere, secondes);
      tranche.Derniere = std::max(tranche.Derniere, secondes);
      const std::uint32_t numero = tranche.Numeros.Numero(alerte.Station);
      if (numero >> kBitsNumero != 0) {
        tranche.Possible = false;
        return;
      }
      EcritMot(cles, i,
               static_cast<std::uint64_t>(secondes) << (kBitsNumero + 1) |
                   std::uint64_t{numero} << 1 | (alerte.DateVue.empty() ? 0 : 1));
    }
  });
  std::int64_t premiere = INT64_MAX;
  std::int64_t derniere = INT64_MIN;
  for (const TTranche& tranche : tranches) {
    if (!tranche.Possible) {
      return false;
    }
    premiere = std::min(premiere, tranche.Premiere);
    derniere = std::max(derniere, tranche.Derniere);
  }
  // The stations of every stretch numbered together, then ranked.
  TNumerosStations toutes;
  std::vector<std::vector<std::uint32_t>> numeros(fils);
  for (unsigned t = 0; t < fils; ++t) {
    for (const std::string_view station : tranches[t].Numeros.Noms()) {
      numeros[t].push_back(toutes.Numero(station));
    }
  }
  const int bitsPosition = Bits(n - 1);
  const int bitsStation = Bits(toutes.Nombre() - 1) + 1;
  const int bitsDate = Bits(static_cast<std::uint64_t>(derniere - premiere));
  if (bitsPosition + bitsStation + bitsDate > 64 || bitsPosition + bitsStation >= 64) {
    return false;
  }
  const std::vector<std::uint32_t> rangs = toutes.Rangs();
  for (unsigned t = 0; t < fils; ++t) {
    for (const std::uint32_t numero : numeros[t]) {
      tranches[t].Rangs.push_back(rangs[numero]);
    }
  }
  constexpr std::uint64_t kMasqueNumero = (std::uint64_t{1} << (kBitsNumero + 1)) - 1;
  platform::RunInParallel(fils, [&](std::size_t t) {
    const std::vector<std::uint32_t>& rangsTranche = tranches[t].Rangs;
    for (std::size_t i = tranches[t].Debut; i < tranches[t].Fin; ++i) {
      const std::uint64_t mot = LitMot(cles, i);
      const std::uint64_t station =
          std::uint64_t{rangsTranche[(mot & kMasqueNumero) >> 1]} << 1 | (mot & 1);
      const std::uint64_t date = (mot >> (kBitsNumero + 1)) - static_cast<std::uint64_t>(premiere);
      EcritMot(cles, i, date << (bitsStation + bitsPosition) | station << bitsPosition | i);
    }
  });
  TriEnPlaceParallele(cles, n, bitsPosition, bitsPosition + bitsStation + bitsDate, fils);
  const std::uint64_t masque = (std::uint64_t{1} << bitsPosition) - 1;
  if (surPlace) {
    // Each key is read before its place is written.
    platform::RunInParallel(fils, [&](std::size_t t) {
      for (std::size_t i = tranches[t].Debut; i < tranches[t].Fin; ++i) {
        entrees[i] = suites.Entree(static_cast<std::size_t>(LitMot(cles, i) & masque));
      }
    });
    aRemettre = false;
    return true;
  }
  // The keys, once sorted, take their entries; the list is then written from them.
  platform::RunInParallel(fils, [&](std::size_t t) {
    for (std::size_t i = tranches[t].Debut; i < tranches[t].Fin; ++i) {
      EcritMot(cles, i,
               reinterpret_cast<std::uintptr_t>(
                   entrees[static_cast<std::size_t>(LitMot(cles, i) & masque)]));
    }
  });
  platform::RunInParallel(fils, [&](std::size_t t) {
    for (std::size_t i = tranches[t].Debut; i < tranches[t].Fin; ++i) {
      entrees[i] = reinterpret_cast<TUneAlerte*>(static_cast<std::uintptr_t>(LitMot(cles, i)));
    }
  });
  return true;
}

// The general keys: the date as its bits, then the rest, compared as two unsigned words.
struct TCleTri {
  std::uint64_t Date;
  std::uint64_t Reste;
  bool operator<(const TCleTri& autre) const {
    return Date != autre.Date ? Date < autre.Date : Reste < autre.Reste;
  }
};

// The bits of a double, turned so that unsigned order is numeric order.
std::uint64_t CleDate(double date) {
  date += 0.0; // -0 compares equal to +0
  std::uint64_t bits;
  std::memcpy(&bits, &date, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Sorts with a two-word key per entry, for any dates: date bits, then station rank (31 bits),
// seen flag and load position (32 bits).
void TrieParCles128(std::vector<TUneAlerte*>& entrees) {
  const std::size_t n = entrees.size();
  TTampon<TCleTri> cles(n);
  TNumerosStations numeros;
  for (std::size_t i = 0; i < n; ++i) {
    const TUneAlerte& alerte = *entrees[i];
    const std::uint64_t vue = alerte.DateVue.empty() ? 0 : 1;
    cles[i] = {CleDate(alerte.DateEnvoi), std::uint64_t{numeros.Numero(alerte.Station)} << 33 |
                                              vue << 32 | static_cast<std::uint64_t>(i)};
  }
  const std::vector<std::uint32_t> rangs = numeros.Rangs();
  for (auto& cle : cles.span()) {
    cle.Reste = std::uint64_t{rangs[cle.Reste >> 33]} << 33 | (cle.Reste & 0x1FFFFFFFFu);
  }
  std::sort(cles.data(), cles.data() + n);
  // The date word is free once sorted: it takes the entry, so that no copy of the list is needed.
  for (auto& cle : cles.span()) {
    cle.Date = reinterpret_cast<std::uintptr_t>(entrees[cle.Reste & 0xFFFFFFFFu]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    entrees[i] = reinterpret_cast<TUneAlerte*>(static_cast<std::uintptr_t>(cles[i].Date));
  }
}

} // namespace

void TrieAlertes(TListeAlertes* liste) {
  if (liste != nullptr) {
    TrieEntrees(liste->Entrees());
  }
}

void TrieEntrees(std::vector<TUneAlerte*>& entrees, unsigned fils) {
  const auto avant = [](const TUneAlerte* a, const TUneAlerte* b) {
    return CompareAlertes(*a, *b) < 0;
  };
  // Trace files are written in time order: the list may already be in order.
  if (std::is_sorted(entrees.begin(), entrees.end(), avant)) {
    return;
  }
  // Without memory for the keys, the plain sort does the same work, more slowly.
  try {
    if (fils == 0) {
      fils = entrees.size() >= kSeuilTriParallele ? platform::ProcessorCount() : 1;
    }
    if (TrieParCles64(entrees, fils)) {
      return;
    }
    if (entrees.size() <= 0x7FFFFFFFu) {
      TrieParCles128(entrees);
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  std::stable_sort(entrees.begin(), entrees.end(), avant);
}
