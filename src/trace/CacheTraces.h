#pragma once

#include "platform/Files.h"
#include "platform/UserCache.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The file in which the loader's state outlives the process, so that the next start reads only
// what changed in the traces. The file is a copy and nothing more: one that was cut short,
// altered, written by another version or on another kind of machine, or for another directory,
// is refused whole, and the caller loads the directory as if there were none.

/// A fast 64-bit checksum of bytes given in any number of pieces: the same bytes give the same
/// sum however they are cut.
class TSommeControle {
public:
  explicit TSommeControle(std::uint64_t graine = 0);
  void Ajoute(std::string_view octets);
  std::uint64_t Valeur() const;

private:
  void Bloc(const unsigned char* octets);
  std::uint64_t FVoies[4];
  unsigned char FReste[32];
  std::size_t FTailleReste = 0;
  std::uint64_t FTotal = 0;
};

/// What makes a cache of this program readable: its format, and the shape of what it holds.
struct TFormatCache {
  std::uint32_t Version = 0;
  /// A mark of the layout of the saved state (sizes of its records), chosen by the caller.
  std::uint64_t Disposition = 0;
};

/// The file's bytes around the sections: head (magic, version, the machine's layout, the
/// directory, the sections' lengths) and tail (the checksum of everything before it), for a
/// write that sends the sections from where they lie without copying them. Each section is
/// followed by zeros to the next multiple of 8 bytes.
struct TEnveloppeCache {
  std::string Tete;
  std::string Queue;
  /// The pieces of the whole file in order: head, each section and its padding, tail; they
  /// point into this envelope and into the sections.
  std::vector<std::string_view> Morceaux(std::span<const std::string_view> sections) const;
};

/// The envelope of the sections for the directory (its absolute text).
TEnveloppeCache EnveloppeCache(const TFormatCache& format, std::string_view repertoire,
                               std::span<const std::string_view> sections);

/// Receives the length of section `numero` of `nombre` (they come in order) and gives the
/// memory that its bytes go to, or false to refuse the file. The memory may be written even when
/// the file is refused later.
using TPlaceSection =
    std::function<bool(std::size_t numero, std::size_t nombre, std::uint64_t longueur, char*& ou)>;

/// Reads exactly `nombre` bytes of the file in order into `ou`; false when it cannot.
using TLectureCache = std::function<bool(char* ou, std::size_t nombre)>;

/// The bytes of the section being placed, taken from the file without reading them where the
/// system can: followed by `place` bytes more, as memory of the caller's own that the pointer
/// keeps (see platform::PrivateFileReader::MapCopy); null otherwise.
using TCopieSection = std::function<std::shared_ptr<char>(std::size_t place)>;

/// As TPlaceSection, for a caller that may take a section's bytes through `copie` rather than
/// give memory for them: `ou` is then the start of the block that `copie` gave, which is
/// checked as it lies rather than read into.
using TPlaceSectionCopie =
    std::function<bool(std::size_t numero, std::size_t nombre, std::uint64_t longueur,
                       const TCopieSection& copie, char*& ou)>;

/// Reads a cache file of `taille` bytes through `lire`, each section straight into the memory
/// that `place` gives. True when the file is whole and made for this format and this
/// directory; false otherwise, whatever the bytes: every length is checked against the file's
/// size before memory is asked for it, and the checksum of everything read is checked at the
/// end, so a caller must still check the sections' contents and drop them on false.
bool LitEnveloppeCache(const TLectureCache& lire, std::uint64_t taille, const TFormatCache& format,
                       std::string_view repertoire, const TPlaceSection& place);

/// The same over the bytes of a file in memory, each section copied into `sections`.
bool LitEnveloppeCache(std::string_view octets, const TFormatCache& format,
                       std::string_view repertoire, std::vector<std::string>& sections);

/// Where the cache of the directory lives: the user's cache folder (made when missing, with
/// `cree`) and a name made from the directory's absolute text, which `absolu` receives.
/// Returns 0 or the Windows code of the failure (no cache folder that can be trusted).
std::int32_t CheminCacheTraces(const std::string& repertoire, bool cree, std::string& chemin,
                               std::string& absolu);

/// Reads the cache of the directory, each section straight into the memory that `place` gives
/// (see LitEnveloppeCache). False when there is none that is whole, trusted and made for this
/// format and directory.
bool LitCacheTraces(const std::string& repertoire, const TFormatCache& format,
                    const TPlaceSection& place);

/// Told that the bytes [debut, fin) of section `numero` are in memory, with every byte of the
/// section before them, so that the records whose last byte lies there may be checked; false
/// refuses the file. Each byte of a section comes in one call only; the calls come in the order
/// of the file while it is read piece by piece, each piece still in the processor's cache, but
/// sections taken as they lie in the file come last, from their end, on another thread than
/// the reading's (never two calls at once).
using TSectionLue = std::function<bool(std::size_t numero, std::uint64_t debut, std::uint64_t fin)>;

/// The same, each section given memory or taken from the file as `place` chooses, `lue` (when
/// given) told of each piece.
bool LitCacheTraces(const std::string& repertoire, const TFormatCache& format,
                    const TPlaceSectionCopie& place, const TSectionLue& lue = {});

/// Writes the cache of the directory in one piece (the old one stays whole until the new one
/// replaces it), for the user alone. Returns 0 or the Windows code of the failure, which is
/// also kept for AttendEcrituresCache.
std::int32_t EcritCacheTraces(const std::string& repertoire, const TFormatCache& format,
                              std::span<const std::string_view> sections);

/// A write of the cache that failed: where, and why.
struct TEchecCache {
  std::string Dossier;   ///< the cache folder, as the system names it (may be empty)
  std::int32_t Code = 0; ///< the Windows code of the failure
  /// Why the folder itself was refused (Code is then kErrorAccessDenied).
  platform::CacheFolderRefusal Refus = platform::CacheFolderRefusal::None;
};

/// Hands a write of the cache running aside over to the process, so that the one that started
/// it need not wait for it: AttendEcrituresCache waits for it, as does the process's end.
void ConfieEcritureCache(std::thread ecriture);

/// Waits for every write of the cache handed over and not yet waited for, then gives the
/// failures of the writes since the last call, and forgets them.
std::vector<TEchecCache> AttendEcrituresCache();

// Reads the values of a section in order, each checked against what remains: after the first
// failure every read fails, so a caller may check once at the end.
class TLecteurCache {
public:
  explicit TLecteurCache(std::string_view octets) : FReste(octets) {}
  bool Lit(std::uint32_t& valeur) { return Brut(&valeur, sizeof valeur); }
  bool Lit(std::uint64_t& valeur) { return Brut(&valeur, sizeof valeur); }
  bool Lit(std::int64_t& valeur) { return Brut(&valeur, sizeof valeur); }
  /// The next `taille` bytes, as a view into the section.
  bool Octets(std::uint64_t taille, std::string_view& octets);
  /// A text written by TEcrivainCache::Texte: its length on 32 bits, then its bytes.
  bool Texte(std::string_view& texte) {
    std::uint32_t longueur = 0;
    return Lit(longueur) && Octets(longueur, texte);
  }
  /// `nombre` records of `taille` bytes each (their count checked before it is multiplied).
  bool Tableau(std::uint64_t nombre, std::size_t taille, std::string_view& octets);
  bool Bon() const { return FBon; }
  /// Every byte read, and no failure.
  bool Fini() const { return FBon && FReste.empty(); }

private:
  bool Brut(void* valeur, std::size_t taille);
  std::string_view FReste;
  bool FBon = true;
};

// Writes the values that TLecteurCache reads back.
class TEcrivainCache {
public:
  void Ecrit(std::uint32_t valeur) { Brut(&valeur, sizeof valeur); }
  void Ecrit(std::uint64_t valeur) { Brut(&valeur, sizeof valeur); }
  void Ecrit(std::int64_t valeur) { Brut(&valeur, sizeof valeur); }
  void Octets(std::string_view octets) { FOctets.append(octets); }
  /// A text shorter than 4 GB: its length, then its bytes.
  void Texte(std::string_view texte) {
    Ecrit(static_cast<std::uint32_t>(texte.size()));
    Octets(texte);
  }
  const std::string& Tout() const { return FOctets; }

private:
  void Brut(const void* valeur, std::size_t taille) {
    FOctets.append(static_cast<const char*>(valeur), taille);
  }
  std::string FOctets;
};
