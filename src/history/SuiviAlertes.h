#pragma once

#include "history/HistoriqueAlertes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
// line still being written waits for its line break.
class TSuiviAlertes {
public:
  /// depuisDebut: the first refresh reports the whole history; otherwise it only sets the start.
  explicit TSuiviAlertes(bool depuisDebut) : FDepuisDebut(depuisDebut) {}

  /// The events of the last successful refresh of the history, in the order of its groups.
  std::vector<TEvenementAlerte> Evenements(const THistoriqueAlertes& historique);

  /// Takes note of a refresh that failed with the loader's code. A directory that had nothing to
  /// read (missing, or without trace file) before the first successful refresh is an empty
  /// start: everything that appears in it afterwards is reported.
  void NoteEchec(std::int32_t code);

private:
  struct TAlerteSuivie {
    // The confirmations reported, by a hash of their texts.
    std::unordered_set<std::uint64_t> Vues;
  };

  bool FDepuisDebut;
  bool FPremier = true;
  std::unordered_map<std::string, TAlerteSuivie> FAlertes; // by send-date text
};
