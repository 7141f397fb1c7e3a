#pragma once

#include "platform/Files.h"
#include "trace/TUneAlerte.h"
#include "trace/TracesAlertes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStockAlertes;

// The entries of a trace directory, kept from one load to the next so that a refresh reads
// only what changed: a file whose text only grew (bytes appended, or written over the NUL bytes
// that ended it) is read from the start of its last line without a break (a line being written
// is completed, not taken twice), a new file is read whole, a file that shrank, was replaced or
// changed near the old end of its text is read again whole, and a file that is gone takes its
// entries with it. New entries are merged into the order. After each refresh the order is
// exactly the one that the first refresh of a new loader gives for the directory as it stands
// (a full load), with the same code and message, but for one thing: a file still listed that
// cannot be read at that moment (on Windows, the one that the alert side holds open for
// writing) keeps the entries last read from it, where a full load passes it over. This is the
// one way the traces are read: a window or a follow keeps a loader, a command that reads once
// makes one for a single refresh.
class TChargeurTraces {
public:
  explicit TChargeurTraces(TReglagesChargement reglages = {});
  ~TChargeurTraces();
  TChargeurTraces(const TChargeurTraces&) = delete;
  TChargeurTraces& operator=(const TChargeurTraces&) = delete;

  /// Brings the entries up to date with the directory. Returns 0 with an empty message, or a
  /// Windows error code with the message to show (no directory name, a directory that cannot
  /// be listed or holds no trace file, memory that runs out), and then holds no entry. A file
  /// that cannot be read, or for which memory runs out, gives no entry. `nouvelles`, when
  /// given, receives the entries new in this refresh in load order (file order, then line
  /// order): after the first refresh, every entry as read.
  std::int32_t Rafraichit(const std::string& repertoire, std::string& message,
                          std::vector<TUneAlerte*>* nouvelles = nullptr);

  /// Every entry, ordered as TrieAlertes orders a full load.
  const std::vector<TUneAlerte*>& Ordre() const { return FOrdre; }

  /// The first place of Ordre() that the last refresh changed; Ordre().size() when none.
  std::size_t PremierChange() const { return FPremierChange; }

  /// The entries that come from a last line without a break, at the end of its file or before
  /// the NUL that ends its text: the line may still be being written, and a later refresh reads
  /// it again.
  const std::vector<const TUneAlerte*>& Provisoires() const { return FProvisoires; }

  /// Keeps every entry of this refresh, and their texts, alive for whoever holds it.
  std::shared_ptr<const TStockAlertes> Stock() const { return FInstantane; }

  /// The files of the last refresh of `repertoire` that were not read (with the code of the
  /// failure: on Windows, the file that the alert side holds open for writing) and those whose
  /// text a NUL byte ended before other bytes, in file order, for a caller that tells them; a
  /// tail of NUL bytes alone, as a writer that sets its file's size ahead leaves, hides nothing.
  /// May throw std::bad_alloc.
  std::vector<TFichierIgnore> FichiersIgnores(const std::string& repertoire) const;

  /// Forgets every file and entry: the next refresh reads everything again.
  void Vide();

  /// Takes the order away, for a caller that reads once and refreshes no more: the loader
  /// forgets everything, as Vide() does. Hold Stock() first to keep the entries alive.
  std::vector<TUneAlerte*> PrendOrdre();

private:
  struct TFichierSuivi;
  // The entries of one file lie in the blocks of its own storage.
  struct TPlage {
    const TUneAlerte* Debut;
    const TUneAlerte* Fin;
    std::uint32_t Numero;
  };
  std::vector<TPlage> Plages() const;
  static std::uint32_t NumeroDe(const std::vector<TPlage>& plages, const TUneAlerte* e);
  // What reading on from the end of a file's text found: nothing new, new text, a file changed
  // otherwise (to read whole), or a file that cannot be read right now.
  enum class TSuite { Inchangee, Lue, Entier, Illisible };

  bool Avant(const TUneAlerte* a, const TUneAlerte* b) const;
  void LitEntier(TFichierSuivi& fichier, std::vector<TUneAlerte*>& entrees) const;
  TSuite LitSuite(TFichierSuivi& fichier, std::vector<TUneAlerte*>& entrees) const;
  std::int32_t Met(const std::string& repertoire, std::string& message,
                   std::vector<TUneAlerte*>* nouvelles);

  TReglagesChargement FReglages;
  std::string FRepertoireCourant;                        // the directory and its separator
  std::vector<std::unique_ptr<TFichierSuivi>> FFichiers; // in the enumeration's order
  std::vector<std::uint32_t> FRangs;                     // by file number: place in FFichiers
  std::vector<TPlage> FPlages;                           // of the files read, by address
  std::uint32_t FNumeroSuivant = 0;
  std::vector<TUneAlerte*> FOrdre;
  std::size_t FPremierChange = 0;
  std::vector<const TUneAlerte*> FProvisoires;
  std::shared_ptr<const TStockAlertes> FInstantane;
};
