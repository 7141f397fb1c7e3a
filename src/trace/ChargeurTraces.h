#pragma once

#include "platform/Files.h"
#include "trace/LignesTraces.h"
#include "trace/TracesAlertes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// What the owner of a loader keeps in the cache with the loader's state: bytes made from the
/// rows and order saved, given back at a start from them, so that the start need not make again
/// what they hold.
struct TAnnexeCache {
  /// Called on the loader's thread when its state is saved: gives the work that makes the bytes
  /// from the rows given, run aside while those rows stay as they are (may be empty).
  std::function<std::function<std::string()>(std::shared_ptr<const TLignesTraces>)> Prepare;
  /// Takes back the bytes once the rows restored have passed every check, before the refresh
  /// goes on from them; false refuses the whole cache. Called only for bytes that are there.
  std::function<bool(std::string_view, const TLignesTraces&)> Reprend;
};

// The entries of a trace directory, kept from one load to the next so that a refresh reads
// only what changed: a file whose text only grew (bytes appended, or written over the NUL bytes
// that ended it) is read from the start of its last line without a break (a line being written
// is completed, not taken twice), a new file is read whole, a file that shrank, was replaced,
// changed near the old end of its text or was written without growing is read again whole,
// and a file that is gone takes its entries with it. New entries are merged into the order. After
// each refresh the order is exactly the one that the first refresh of a new loader gives for the
// directory as it stands (a full load), with the same code and message, but for one thing: a file
// still listed that cannot be read at that moment (on Windows, the one that the alert side holds
// open for writing) keeps the entries last read from it, where a full load passes it over. This is
// the one way the traces are read: a window or a follow keeps a loader, a command that reads once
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
  /// that cannot be read, or for which memory runs out, gives no entry. The rows new in this
  /// refresh are those from PremiereNouvelle() on, in load order (file order, then line order):
  /// after the first refresh, every row as read.
  std::int32_t Rafraichit(const std::string& repertoire, std::string& message);

  /// The rows, their tables and their order. Rows that no longer count (a file gone or read
  /// again, a last line read again) may stay in the table, out of the order, until they are
  /// many.
  const TLignesTraces& Lignes() const { return FLignes ? *FLignes : Aucune(); }

  /// Every row, ordered as TrieAlertes orders a full load.
  const TTableau<std::uint32_t>& Ordre() const { return Lignes().Ordre; }

  /// The first row read by the last refresh.
  std::uint32_t PremiereNouvelle() const { return FPremiereNouvelle; }

  /// The first place of Ordre() that the last refresh changed; Ordre().size() when none.
  std::size_t PremierChange() const { return FPremierChange; }

  /// The rows that come from a last line without a break, at the end of its file or before
  /// the NUL bytes that end it: the line may still be being written, and a later refresh reads
  /// it again.
  const std::vector<std::uint32_t>& Provisoires() const { return FProvisoires; }

  /// The rows and tables, for a holder that keeps them after the loader is gone. A refresh
  /// changes them: a holder reads them between two refreshes only.
  std::shared_ptr<const TLignesTraces> Stock() const { return FLignes; }

  /// The files of the last refresh of `repertoire` that were not read (with the code of the
  /// failure: on Windows, the file that the alert side holds open for writing) and those where
  /// a run of NUL bytes stands before other bytes (text lost there, the lines after it read),
  /// in file order, for a caller that tells them; a tail of NUL bytes alone, as a writer that
  /// sets its file's size ahead leaves, is no gap.
  /// May throw std::bad_alloc.
  std::vector<TFichierIgnore> FichiersIgnores(const std::string& repertoire) const;

  /// Forgets every file and entry: the next refresh reads everything again.
  void Vide();

  /// Starts the write of the cache that the loader would make when it goes, and hands it over
  /// to the process with the one in progress (see ConfieEcritureCache), so that the owner shows
  /// what was loaded without waiting for them.
  void ConfieSauvegarde();

  /// What the owner keeps in the cache along with the loader's state.
  void Annexe(TAnnexeCache annexe) { FAnnexe = std::move(annexe); }

  /// Whether the last refresh started from the cache of its directory: the first refresh of a
  /// loader that uses the cache (see TReglagesChargement), when a valid cache was there. It then
  /// read only what changed since the cache was written, with the result of a full load.
  bool DepuisCache() const { return FDepuisCache; }

private:
  struct TFichierSuivi;
  // A run of rows of one file, [Debut, Fin) in the table; Rang: the file's place in FFichiers.
  struct TSegment {
    std::uint32_t Debut;
    std::uint32_t Fin;
    std::uint32_t Rang;
  };
  // What reading on from the end of a file's text found: nothing new, new text, a file changed
  // otherwise (to read whole), or a file that cannot be read right now.
  enum class TSuite { Inchangee, Lue, Entier, Illisible };

  static const TLignesTraces& Aucune();
  std::uint32_t RangDe(std::uint32_t ligne) const;
  bool Avant(std::uint32_t a, std::uint32_t b) const;
  void LitEntier(TFichierSuivi& fichier);
  TSuite LitSuite(TFichierSuivi& fichier);
  void Retire(TFichierSuivi& fichier);
  // Takes the row out of the order at the end of the refresh.
  void MarqueMorte(std::uint32_t ligne);
  void Compacte();
  void RefaitSegments();
  std::int32_t Met(const std::string& repertoire, std::string& message);
  // The cache of the directory: the state taken back at the first refresh,
  // written after the first full load and, when a refresh changed it, when the loader goes.
  bool RestaureCache(const std::string& repertoire);
  void SauveCache();
  void AttendSauvegarde();
  void NoteCache(std::int32_t code, std::size_t ordreAvant, std::size_t fichiersAvant);

  TReglagesChargement FReglages;
  TAnnexeCache FAnnexe;
  std::string FRepertoireCourant;                        // the directory and its separator
  std::vector<std::unique_ptr<TFichierSuivi>> FFichiers; // in the enumeration's order
  std::vector<TSegment> FSegments;                       // of the files read, by Debut
  std::shared_ptr<TLignesTraces> FLignes;                // made by the first refresh
  // By row: out of the order, to go at the next compaction; a row past its end counts.
  std::vector<bool> FMortes;
  std::size_t FNombreMortes = 0;
  std::uint32_t FPremiereNouvelle = 0;
  std::size_t FPremierChange = 0;
  std::vector<std::uint32_t> FProvisoires;
  platform::FileBuffer FTampon;
  bool FCacheEssaye = false; // the first refresh tried the cache
  bool FDepuisCache = false; // this refresh started from it
  bool FCacheEcrit = false;  // the cache holds a state of this loader
  bool FAEcrire = false;     // a refresh changed the state since
  std::thread FSauvegarde;   // writes the cache while the program goes on
};
