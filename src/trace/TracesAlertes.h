#pragma once

#include "trace/TUneAlerte.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStockAlertes;

/// How a load uses the cache of its directory (see CacheTraces.h).
enum class TUsageCache {
  Aucun,           ///< neither reads nor writes it
  Lecture,         ///< starts from it when it exists and is valid, never writes it
  LectureEcriture, ///< starts from it, and writes it after the load
};

/// How a load goes about its work; the defaults are the program's, but for the cache, which a
/// load uses only when asked.
struct TReglagesChargement {
  /// How many bytes of a file are read at once: a line cut by a piece's end is carried over.
  std::size_t OctetsMorceau = std::size_t{1} << 20;
  TUsageCache Cache = TUsageCache::Aucun;
};

/// A trace file that a load passed over, or read only in part. The load itself still succeeds:
/// whoever shows the history decides whether to say so.
struct TFichierIgnore {
  std::string Chemin;    ///< the directory, a separator and the file's name, in the ANSI code page
  std::int32_t Code = 0; ///< the Windows code of the failure that passed it over, or 0
  bool Coupe = false;    ///< a run of NUL bytes stands before other bytes, which were read
};

// An ordered list of trace entries that owns them. The entries, and the file bytes their texts
// point into, live in a storage shared by every list or group that took entries from this one
// (see Stock()); the storage goes when the last holder lets it go. Entries move between lists
// by pointer, never by copy. A list kept from one load to the next reuses the memory of its
// storage once no one else holds it.
class TListeAlertes {
public:
  TListeAlertes();
  ~TListeAlertes();
  TListeAlertes(TListeAlertes&&) noexcept;
  TListeAlertes& operator=(TListeAlertes&&) noexcept;
  TListeAlertes(const TListeAlertes&) = delete;
  TListeAlertes& operator=(const TListeAlertes&) = delete;

  std::size_t size() const { return FEntrees.size(); }
  bool empty() const { return FEntrees.empty(); }
  TUneAlerte* operator[](std::size_t i) const { return FEntrees[i]; }
  auto begin() const { return FEntrees.begin(); }
  auto end() const { return FEntrees.end(); }

  /// The entries in their order; sorting or moving them out keeps them owned by the storage.
  std::vector<TUneAlerte*>& Entrees() { return FEntrees; }

  /// The storage of the entries: a holder of this keeps every entry of this load alive after
  /// the list has been emptied, reloaded or destroyed. Null while the list never held an entry.
  std::shared_ptr<const TStockAlertes> Stock() const;

  /// A new empty entry owned by this list's storage (not yet in the list).
  TUneAlerte* NouvelleAlerte();

private:
  friend void VideListeAlertes(TListeAlertes* liste);
  friend std::int32_t LitTracesAlertes(const std::string& repertoire, TListeAlertes& liste,
                                       std::string& message, const TReglagesChargement& reglages,
                                       std::vector<TFichierIgnore>* ignores);
  /// The storage to fill with a new load: this list's own when no one else holds it (emptied,
  /// its memory kept), a new one otherwise.
  TStockAlertes& StockVierge();

  std::vector<TUneAlerte*> FEntrees;
  std::shared_ptr<TStockAlertes> FStock;
};

/// Reads every "Alertes*.log" file of the directory (as the system names it) into the list (emptied
/// first), in file order and line order, through a TChargeurTraces of its own: the same files,
/// entries, codes and messages as its first refresh. Returns 0 with an empty message, or a
/// Windows error code with the message to show; on failure the list is empty. A file for which
/// memory runs out is passed over like one that cannot be read; no exception leaves. When
/// `ignores` is given it receives, in file order, each file that could not be read and each file
/// where a run of NUL bytes stands before other bytes.
std::int32_t LitTracesAlertes(const std::string& repertoire, TListeAlertes& liste,
                              std::string& message, const TReglagesChargement& reglages = {},
                              std::vector<TFichierIgnore>* ignores = nullptr);

/// The message of a directory whose enumeration cannot start, for the system's code.
std::string MessageRepertoire(const std::string& repertoire, std::int32_t code);

/// Frees the entries of the list and empties it; no list, nothing done.
void VideListeAlertes(TListeAlertes* liste);

/// -1 when a comes first, 1 when after, 0 on a tie: by DateEnvoi, then Station (unsigned bytes),
/// then the sent line (empty DateVue) before the seen lines.
int CompareAlertes(const TUneAlerte& a, const TUneAlerte& b);

/// Orders the list with CompareAlertes; ties keep their load order. No list, nothing done.
void TrieAlertes(TListeAlertes* liste);

/// From this many entries on, a sort shares its work between the processors.
inline constexpr std::size_t kSeuilTriParallele = 65536;

/// The same for entries that a list does not hold, with `fils` threads (0: one per processor
/// from kSeuilTriParallele entries on, else one).
void TrieEntrees(std::vector<TUneAlerte*>& entrees, unsigned fils = 0);
