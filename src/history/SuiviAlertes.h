#pragma once

#include "history/HistoriqueAlertes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// A trace file that left the directory's trace files, read to its end (see TFichiersSuivis).
struct TFichierLache {
  std::string Texte;     ///< its complete lines, from its start, as written
  std::size_t Debut = 0; ///< where the lines start that a refresh may not have read, or earlier
};

/// What following the traces reports: an alert sent, or a confirmation that one was seen.
struct TEvenementAlerte {
  bool Vue = false;      ///< false: the alert was sent; true: one station saw it
  std::string DateTexte; ///< the send date, as written
  std::string Station;   ///< the entry's texts, for a confirmation (Windows-1252)
  std::string AdresseIP;
  std::string Utilisateurs;
  std::string DateVue;
  std::size_t Vues = 0;     ///< confirmations of the alert so far, this one included
  std::size_t Stations = 0; ///< rows of the alert
};

// Turns the refreshes of a history into events, each reported once: the alerts that appear and
// the confirmations that land. A confirmation is known by its alert and its texts; one read
// again (a file renamed, copied, the directory back after a while) is not reported again, and a
// line still being written waits for its line break. The counts of an alert are those of the
// history, with the sent lines and confirmations that left it in a file let go: a rotation takes
// an alert's sent lines out of the directory's files while its confirmations go on landing in
// the new file.
class TSuiviAlertes {
public:
  /// depuisDebut: the first refresh reports the whole history; otherwise it only sets the start.
  explicit TSuiviAlertes(bool depuisDebut) : FDepuisDebut(depuisDebut) {}

  /// The events of the last successful refresh of the history, in the order of its groups.
  std::vector<TEvenementAlerte> Evenements(const THistoriqueAlertes& historique);

  /// The events of the lines of files that left the directory's trace files, from their Debut
  /// on; lines reported before are not reported again. The rows of their alerts still count for
  /// the confirmations that land later in the files that stay.
  std::vector<TEvenementAlerte> Evenements(const std::vector<TFichierLache>& fichiers);

  /// Takes note of a refresh that failed with the loader's code. A directory that had nothing to
  /// read (missing, or without trace file) before the first successful refresh is an empty
  /// start: everything that appears in it afterwards is reported.
  void NoteEchec(std::int32_t code);

private:
  struct TAlerteSuivie {
    // The confirmations reported, by a hash of their texts.
    std::unordered_set<std::uint64_t> Vues;
    std::size_t Lachees = 0; // its sent lines in the files let go
  };

  // Reports the group's rows of one alert: `lignes` rows (counted), `vues` of them seen, the
  // confirmations among them in `confirmations`.
  void Rapporte(const std::string& date, std::size_t lignes, std::size_t vues,
                const std::vector<const TUneAlerte*>& confirmations, bool signale,
                std::vector<TEvenementAlerte>& evenements);

  bool FDepuisDebut;
  bool FPremier = true;
  std::unordered_map<std::string, TAlerteSuivie> FAlertes; // by send-date text
  // The rows (stations) of the alerts of the last lines of the files last let go, by send-date
  // text: an alert whose sending a rotation cut in two has rows on both sides.
  std::unordered_map<std::string, std::unordered_set<std::uint64_t>> FLachees;
};

// Follows the trace files of a directory by their identity on the volume, so that the lines
// written to one after the last refresh that read it are not lost when it leaves the
// directory's files under another name (a rotation that renames "Alertes.log" to
// "Alertes.log.1"), or when it is copied under such a name and then cut short (a rotation by
// copy and truncation): the copy is the file out of the trace files whose name starts with the
// followed file's name and that holds the last bytes surely read of it at the same place.
// Avant and Apres take note of the files around each refresh of the history.
class TFichiersSuivis {
public:
  /// Takes note of the trace files of the directory (as the system names it) before a refresh.
  void Avant(const std::string& repertoire);

  /// Takes note of them after a refresh that succeeded, and gives each file followed that left
  /// the trace files since and is still in the directory under another name, read to its end,
  /// and the copy of each file followed that was cut short since; these files are then let go.
  std::vector<TFichierLache> Apres(const std::string& repertoire);

private:
  using TIdentite = std::pair<std::uint64_t, std::uint64_t>; // volume, index
  // How far a refresh surely read a trace file.
  struct TLu {
    std::string Nom;       // as the system gives it
    std::uint64_t Lu = 0;  // its size before that refresh
    std::string Empreinte; // its last bytes up to Lu, "" when unknown
  };
  // The trace files by identity: their size as last seen before a refresh, and how far a
  // refresh surely read each one.
  std::map<TIdentite, std::uint64_t> FAvant;
  std::map<TIdentite, TLu> FLus;
};
