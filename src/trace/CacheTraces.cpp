#include "trace/CacheTraces.h"

#include "platform/SystemError.h"
#include "platform/UserCache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;

std::uint64_t Mot(const unsigned char* octets) {
  std::uint64_t mot;
  std::memcpy(&mot, octets, sizeof mot);
  return mot;
}

std::uint64_t Tour(std::uint64_t accumulateur, std::uint64_t mot) {
  return std::rotl(accumulateur + mot * kP2, 31) * kP1;
}

constexpr char kMagique[8] = {'A', 'L', 'E', 'R', 'T', 'E', 'S', '\x1a'};
constexpr std::uint32_t kMarqueOrdre = 0x01020304;
// The sizes that the saved records may depend on, so that a cache of another kind of build is
// refused rather than misread.
constexpr std::uint32_t kTailles =
    sizeof(void*) | sizeof(std::size_t) << 8 | sizeof(long) << 16 | alignof(std::uint64_t) << 24;
constexpr std::size_t kTeteFixe = 40;
constexpr std::size_t kSectionsMax = 256;
// The bytes of a section read at once: well within the processor's own cache.
constexpr std::size_t kMorceauLecture = std::size_t{256} << 10;

constexpr std::uint64_t Arrondi8(std::uint64_t n) {
  return (n + 7) & ~std::uint64_t{7};
}

template <class T> void Ajoute(std::string& octets, T valeur) {
  octets.append(reinterpret_cast<const char*>(&valeur), sizeof valeur);
}

template <class T> T Valeur(std::string_view octets, std::size_t ou) {
  T valeur;
  std::memcpy(&valeur, octets.data() + ou, sizeof valeur);
  return valeur;
}

bool Zeros(std::string_view octets) {
  for (char c : octets) {
    if (c != 0) {
      return false;
    }
  }
  return true;
}

std::string Hexadecimal(std::uint64_t valeur) {
  static constexpr char kChiffres[] = "0123456789abcdef";
  std::string texte(16, '0');
  for (int i = 15; i >= 0; --i, valeur >>= 4) {
    texte[static_cast<std::size_t>(i)] = kChiffres[valeur & 15];
  }
  return texte;
}

} // namespace

TSommeControle::TSommeControle(std::uint64_t graine)
    : FVoies{graine + kP1 + kP2, graine + kP2, graine, graine - kP1} {}

void TSommeControle::Bloc(const unsigned char* octets) {
  for (int i = 0; i < 4; ++i) {
    FVoies[i] = Tour(FVoies[i], Mot(octets + 8 * i));
  }
}

void TSommeControle::Ajoute(std::string_view texte) {
  // An empty section may have no address at all, which memcpy must not be given.
  if (texte.empty()) {
    return;
  }
  auto octets = reinterpret_cast<const unsigned char*>(texte.data());
  std::size_t reste = texte.size();
  FTotal += reste;
  if (FTailleReste > 0) {
    const std::size_t manque = std::min(reste, sizeof FReste - FTailleReste);
    std::memcpy(FReste + FTailleReste, octets, manque);
    FTailleReste += manque;
    octets += manque;
    reste -= manque;
    if (FTailleReste < sizeof FReste) {
      return;
    }
    Bloc(FReste);
    FTailleReste = 0;
  }
  // The lanes in locals: bytes may alias the members, which would be read again at each step.
  std::uint64_t v0 = FVoies[0], v1 = FVoies[1], v2 = FVoies[2], v3 = FVoies[3];
  for (; reste >= 32; reste -= 32, octets += 32) {
    v0 = Tour(v0, Mot(octets));
    v1 = Tour(v1, Mot(octets + 8));
    v2 = Tour(v2, Mot(octets + 16));
    v3 = Tour(v3, Mot(octets + 24));
  }
  FVoies[0] = v0;
  FVoies[1] = v1;
  FVoies[2] = v2;
  FVoies[3] = v3;
  std::memcpy(FReste, octets, reste);
  FTailleReste = reste;
}

std::uint64_t TSommeControle::Valeur() const {
  std::uint64_t h = std::rotl(FVoies[0], 1) + std::rotl(FVoies[1], 7) + std::rotl(FVoies[2], 12) +
                    std::rotl(FVoies[3], 18);
  for (std::uint64_t voie : FVoies) {
    h = (h ^ Tour(0, voie)) * kP1 + kP4;
  }
  h += FTotal;
  std::size_t i = 0;
  for (; i + 8 <= FTailleReste; i += 8) {
    h = std::rotl(h ^ Tour(0, Mot(FReste + i)), 27) * kP1 + kP4;
  }
  for (; i < FTailleReste; ++i) {
    h = std::rotl(h ^ (FReste[i] * kP3), 11) * kP1;
  }
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

std::vector<std::string_view>
TEnveloppeCache::Morceaux(std::span<const std::string_view> sections) const {
  static constexpr char kZeros[8] = {};
  std::vector<std::string_view> morceaux;
  morceaux.reserve(2 * sections.size() + 2);
  morceaux.push_back(Tete);
  for (std::string_view section : sections) {
    morceaux.push_back(section);
    morceaux.emplace_back(kZeros, Arrondi8(section.size()) - section.size());
  }
  morceaux.push_back(Queue);
  return morceaux;
}

TEnveloppeCache EnveloppeCache(const TFormatCache& format, std::string_view repertoire,
                               std::span<const std::string_view> sections) {
  TEnveloppeCache enveloppe;
  std::string& tete = enveloppe.Tete;
  tete.append(kMagique, sizeof kMagique);
  Ajoute(tete, format.Version);
  Ajoute(tete, kMarqueOrdre);
  Ajoute(tete, kTailles);
  Ajoute(tete, static_cast<std::uint32_t>(sections.size()));
  Ajoute(tete, format.Disposition);
  Ajoute(tete, static_cast<std::uint64_t>(repertoire.size()));
  for (std::string_view section : sections) {
    Ajoute(tete, static_cast<std::uint64_t>(section.size()));
  }
  tete.append(repertoire);
  tete.append(Arrondi8(repertoire.size()) - repertoire.size(), '\0');
  TSommeControle somme;
  for (std::string_view morceau : enveloppe.Morceaux(sections)) {
    somme.Ajoute(morceau); // the tail is still empty
  }
  Ajoute(enveloppe.Queue, somme.Valeur());
  return enveloppe;
}

namespace {

// Takes the bytes [debut, debut + nombre) of the file, followed by `place` bytes more, without
// reading them; null when it cannot.
using TCarteCache = std::function<std::shared_ptr<char>(std::uint64_t debut, std::size_t nombre,
                                                        std::size_t place)>;
// Moves the reading on by `nombre` bytes.
using TSautCache = std::function<bool(std::uint64_t nombre)>;

bool LitEnveloppe(const TLectureCache& lire, const TCarteCache& carte, const TSautCache& saute,
                  std::uint64_t taille, const TFormatCache& format, std::string_view repertoire,
                  const TPlaceSectionCopie& place, const TSectionLue& lue) {
  std::string tete(kTeteFixe, '\0');
  if (taille < kTeteFixe + 8 || !lire(tete.data(), kTeteFixe) ||
      std::memcmp(tete.data(), kMagique, sizeof kMagique) != 0 ||
      Valeur<std::uint32_t>(tete, 8) != format.Version ||
      Valeur<std::uint32_t>(tete, 12) != kMarqueOrdre ||
      Valeur<std::uint32_t>(tete, 16) != kTailles ||
      Valeur<std::uint64_t>(tete, 24) != format.Disposition) {
    return false;
  }
  const std::uint32_t nombre = Valeur<std::uint32_t>(tete, 20);
  const std::uint64_t longueurRepertoire = Valeur<std::uint64_t>(tete, 32);
  if (nombre > kSectionsMax || longueurRepertoire != repertoire.size()) {
    return false;
  }
  // Each length is checked against the size before it is added, so no sum can overflow.
  std::uint64_t attendu = kTeteFixe + 8 * std::uint64_t{nombre} + Arrondi8(longueurRepertoire) + 8;
  if (attendu > taille) {
    return false;
  }
  tete.resize(static_cast<std::size_t>(attendu - 8));
  if (!lire(tete.data() + kTeteFixe, tete.size() - kTeteFixe)) {
    return false;
  }
  std::vector<std::uint64_t> longueurs(nombre);
  for (std::uint32_t i = 0; i < nombre; ++i) {
    longueurs[i] = Valeur<std::uint64_t>(tete, kTeteFixe + 8 * i);
    if (longueurs[i] > taille || Arrondi8(longueurs[i]) > taille - attendu) {
      return false;
    }
    attendu += Arrondi8(longueurs[i]);
  }
  const std::string_view apres = std::string_view(tete).substr(kTeteFixe + 8 * nombre);
  if (attendu != taille || apres.substr(0, repertoire.size()) != repertoire ||
      !Zeros(apres.substr(repertoire.size()))) {
    return false;
  }
  TSommeControle somme;
  somme.Ajoute(tete);
  std::uint64_t position = tete.size();
  // From the first section taken as it lies, the bytes are summed once every section is there,
  // while the sections are checked on a thread of their own: two passes over memory at once
  // rather than one after the other. Before it, each piece is summed and checked as it is read.
  struct TPartie {
    std::size_t Numero;
    std::string_view Octets;
    bool Carte;           // taken as it lies: checked piece by piece, as if read
    std::size_t Bourrage; // the zeros after it, summed with it
  };
  std::vector<TPartie> differees;
  for (std::uint32_t i = 0; i < nombre; ++i) {
    char* ou = nullptr;
    const auto longueur = static_cast<std::size_t>(longueurs[i]);
    bool copiee = false;
    const TCopieSection copie = [&](std::size_t reserve) -> std::shared_ptr<char> {
      if (!carte || longueur == 0) {
        return {};
      }
      std::shared_ptr<char> bloc = carte(position, longueur, reserve);
      copiee = copiee || bloc != nullptr;
      return bloc;
    };
    if (!place(i, nombre, longueurs[i], copie, ou) || (longueur > 0 && ou == nullptr)) {
      return false;
    }
    const bool differee = copiee || !differees.empty();
    if (copiee) {
      if (!saute(longueur)) {
        return false;
      }
    } else {
      // Read in pieces, each summed and checked while it is still in the processor's cache:
      // memory is gone through once, not twice (after a section taken as it lies, both wait).
      for (std::size_t fait = 0; fait < longueur;) {
        const std::size_t morceau = std::min(kMorceauLecture, longueur - fait);
        if (!lire(ou + fait, morceau)) {
          return false;
        }
        fait += morceau;
        if (!differee) {
          somme.Ajoute(std::string_view(ou + fait - morceau, morceau));
          if (lue && !lue(i, fait - morceau, fait)) {
            return false;
          }
        }
      }
    }
    char bourrage[8] = {};
    const auto reste = static_cast<std::size_t>(Arrondi8(longueurs[i]) - longueurs[i]);
    if (!lire(bourrage, reste) || !Zeros(std::string_view(bourrage, reste))) {
      return false;
    }
    if (differee) {
      differees.push_back({i, std::string_view(ou, longueur), copiee, reste});
    } else {
      somme.Ajoute(std::string_view(bourrage, reste));
    }
    position += longueur + reste;
  }
  std::uint64_t ecrite = 0;
  if (!lire(reinterpret_cast<char*>(&ecrite), sizeof ecrite)) {
    return false;
  }
  if (!differees.empty()) {
    // The checks go from the end while the sum goes from the start, so that each pass meets
    // memory that this process has not yet touched for half of the way only: a section taken as
    // it lies piece by piece, one that was read at once whole.
    const auto verifie = [&differees, &lue] {
      if (!lue) {
        return true;
      }
      for (auto partie = differees.rbegin(); partie != differees.rend(); ++partie) {
        for (std::size_t fin = partie->Octets.size(); fin > 0;) {
          const std::size_t debut =
              partie->Carte ? (fin - 1) / kMorceauLecture * kMorceauLecture : 0;
          if (!lue(partie->Numero, debut, fin)) {
            return false;
          }
          fin = debut;
        }
      }
      return true;
    };
    bool verifiees = false;
    // A failure on the checking thread (memory refused) reaches the reading's caller as if it
    // had come on the reading's own thread, once both passes are over.
    std::exception_ptr echec;
    std::thread verification;
    try {
      verification = std::thread([&verifiees, &verifie, &echec] {
        try {
          verifiees = verifie();
        } catch (...) {
          echec = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      verifiees = verifie();
    }
    static constexpr char kZeros[8] = {};
    for (const TPartie& partie : differees) {
      somme.Ajoute(partie.Octets);
      somme.Ajoute(std::string_view(kZeros, partie.Bourrage));
    }
    if (verification.joinable()) {
      verification.join();
    }
    if (echec) {
      std::rethrow_exception(echec);
    }
    if (!verifiees) {
      return false;
    }
  }
  return ecrite == somme.Valeur();
}

// A caller that always gives memory for the bytes.
TPlaceSectionCopie SansCopie(const TPlaceSection& place) {
  return [&place](std::size_t numero, std::size_t nombre, std::uint64_t longueur,
                  const TCopieSection&, char*& ou) { return place(numero, nombre, longueur, ou); };
}

} // namespace

bool LitEnveloppeCache(const TLectureCache& lire, std::uint64_t taille, const TFormatCache& format,
                       std::string_view repertoire, const TPlaceSection& place) {
  return LitEnveloppe(lire, {}, {}, taille, format, repertoire, SansCopie(place), {});
}

bool LitEnveloppeCache(std::string_view octets, const TFormatCache& format,
                       std::string_view repertoire, std::vector<std::string>& sections) {
  sections.clear();
  std::string_view reste = octets;
  const auto lire = [&reste](char* ou, std::size_t nombre) {
    if (nombre > reste.size()) {
      return false;
    }
    std::memcpy(ou, reste.data(), nombre);
    reste.remove_prefix(nombre);
    return true;
  };
  std::vector<std::string> lues;
  const auto place = [&lues](std::size_t, std::size_t nombre, std::uint64_t longueur, char*& ou) {
    lues.reserve(nombre);
    lues.emplace_back(static_cast<std::size_t>(longueur), '\0');
    ou = lues.back().data();
    return true;
  };
  if (!LitEnveloppeCache(lire, octets.size(), format, repertoire, place) || !reste.empty()) {
    return false;
  }
  sections = std::move(lues);
  return true;
}

namespace {

std::int32_t Chemin(const std::string& repertoire, bool cree, std::string& chemin,
                    std::string& absolu, TEchecCache& echec) {
  std::string dossier;
  if (const std::int32_t code = platform::UserCacheFolder(dossier, cree, &echec.Refus); code != 0) {
    echec.Dossier = dossier;
    return code;
  }
  echec.Dossier = dossier;
  if (const std::int32_t code = platform::AbsolutePath(repertoire, absolu); code != 0) {
    return code;
  }
  TSommeControle somme;
  somme.Ajoute(absolu);
  chemin = dossier + "traces-" + Hexadecimal(somme.Valeur()) + ".cache";
  return platform::kErrorSuccess;
}

// The writes handed over to the process and the failures not yet told, shared by every thread.
struct TEcritures {
  std::mutex Verrou;
  std::vector<std::thread> EnCours;
  std::vector<TEchecCache> Echecs;
  ~TEcritures() {
    for (std::thread& ecriture : EnCours) {
      ecriture.join();
    }
  }
};

TEcritures& Ecritures() {
  static TEcritures ecritures;
  return ecritures;
}

// Waits for the writes handed over, which a read of the cache must not overtake.
void AttendEcritures() {
  TEcritures& e = Ecritures();
  for (;;) {
    std::thread ecriture;
    {
      const std::lock_guard verrou(e.Verrou);
      if (e.EnCours.empty()) {
        return;
      }
      ecriture = std::move(e.EnCours.back());
      e.EnCours.pop_back();
    }
    ecriture.join();
  }
}

} // namespace

std::int32_t CheminCacheTraces(const std::string& repertoire, bool cree, std::string& chemin,
                               std::string& absolu) {
  TEchecCache echec;
  return Chemin(repertoire, cree, chemin, absolu, echec);
}

void ConfieEcritureCache(std::thread ecriture) {
  TEcritures& e = Ecritures();
  try {
    const std::lock_guard verrou(e.Verrou);
    e.EnCours.push_back(std::move(ecriture));
  } catch (const std::bad_alloc&) {
  }
  // Not handed over (no memory for it): waited for here.
  if (ecriture.joinable()) {
    ecriture.join();
  }
}

std::vector<TEchecCache> AttendEcrituresCache() {
  AttendEcritures();
  TEcritures& e = Ecritures();
  const std::lock_guard verrou(e.Verrou);
  return std::exchange(e.Echecs, {});
}

bool LitCacheTraces(const std::string& repertoire, const TFormatCache& format,
                    const TPlaceSection& place) {
  return LitCacheTraces(repertoire, format, SansCopie(place));
}

bool LitCacheTraces(const std::string& repertoire, const TFormatCache& format,
                    const TPlaceSectionCopie& place, const TSectionLue& lue) {
  AttendEcritures();
  std::string chemin, absolu;
  platform::PrivateFileReader fichier;
  if (CheminCacheTraces(repertoire, false, chemin, absolu) != 0 || fichier.Open(chemin) != 0) {
    return false;
  }
  const auto lire = [&fichier](char* ou, std::size_t nombre) {
    return nombre == 0 || fichier.Read(ou, nombre) == platform::kErrorSuccess;
  };
  const auto carte = [&fichier](std::uint64_t debut, std::size_t nombre, std::size_t reserve) {
    return fichier.MapCopy(debut, nombre, reserve);
  };
  const auto saute = [&fichier](std::uint64_t nombre) {
    return fichier.Skip(nombre) == platform::kErrorSuccess;
  };
  try {
    return LitEnveloppe(lire, carte, saute, fichier.Size(), format, absolu, place, lue);
  } catch (const std::bad_alloc&) {
    // A cache too large for the memory left is one that cannot be read.
    return false;
  }
}

std::int32_t EcritCacheTraces(const std::string& repertoire, const TFormatCache& format,
                              std::span<const std::string_view> sections) {
  std::string chemin, absolu;
  TEchecCache echec;
  echec.Code = Chemin(repertoire, true, chemin, absolu, echec);
  if (echec.Code == 0) {
    try {
      const TEnveloppeCache enveloppe = EnveloppeCache(format, absolu, sections);
      echec.Code = platform::WritePrivateFile(chemin, enveloppe.Morceaux(sections));
    } catch (const std::bad_alloc&) {
      echec.Code = platform::kErrorNotEnoughMemory;
    }
  }
  if (echec.Code != 0) {
    TEcritures& e = Ecritures();
    const std::lock_guard verrou(e.Verrou);
    try {
      e.Echecs.push_back(echec);
    } catch (const std::bad_alloc&) {
      // Not told, for want of memory: the cache is only a copy.
    }
  }
  return echec.Code;
}

bool TLecteurCache::Brut(void* valeur, std::size_t taille) {
  if (!FBon || FReste.size() < taille) {
    FBon = false;
    return false;
  }
  std::memcpy(valeur, FReste.data(), taille);
  FReste.remove_prefix(taille);
  return true;
}

bool TLecteurCache::Octets(std::uint64_t taille, std::string_view& octets) {
  if (!FBon || FReste.size() < taille) {
    FBon = false;
    return false;
  }
  octets = FReste.substr(0, static_cast<std::size_t>(taille));
  FReste.remove_prefix(static_cast<std::size_t>(taille));
  return true;
}

bool TLecteurCache::Tableau(std::uint64_t nombre, std::size_t taille, std::string_view& octets) {
  if (!FBon || taille == 0 || nombre > FReste.size() / taille) {
    FBon = false;
    return false;
  }
  return Octets(nombre * taille, octets);
}
