#pragma once

#include "history/GroupesAlertes.h"
#include "trace/ChargeurTraces.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The history of a trace directory kept from one refresh to the next, for a window or a command
// that refreshes often: each refresh reads what changed in the files, merges the new entries into
// the order and groups again from the first group that they touch. Its groups are always those
// that ChargeGroupes gives for the directory as it stands, with the same message.
class THistoriqueAlertes {
public:
  explicit THistoriqueAlertes(TReglagesChargement reglages = {});

  /// Brings the history up to date; its groups are then read through Groupes(), never copied.
  /// message receives the loader's text (empty on success); after a problem with the directory
  /// there is no group. Returns the loader's code.
  std::int32_t MetAJour(const std::string& repertoire, std::string& message);

  /// The groups of the last refresh.
  const TGroupesAlertes& Groupes() const { return FGroupes; }

  /// The first group that the last refresh made again; Groupes().size() when none.
  std::size_t PremierGroupeChange() const { return FPremierGroupeChange; }

  /// The entries of the last refresh that come from a last line still without its break.
  const std::vector<std::uint32_t>& Provisoires() const { return FChargeur.Provisoires(); }

  /// The loader, its rows and their order.
  const TChargeurTraces& Chargeur() const { return FChargeur; }

private:
  // The groups before the loader: the loader, which may save its cache when it goes, still finds
  // them then.
  TGroupesAlertes FGroupes;
  std::size_t FTaille = 0; // places in the order when the groups were made
  std::size_t FPremierGroupeChange = 0;
  const TLignesTraces* FRepris = nullptr; // the rows whose groups came back from the cache
  TChargeurTraces FChargeur;
};

/// A refresh as a function, over a history of its own that lives as long as the function: each
/// call gives what ChargeGroupes gives, reading only what changed since the last call. The
/// groups given are the history's own, valid until the next call; whoever holds them keeps the
/// history alive. The loads go as `reglages` say, the use of the cache included.
inline std::function<std::shared_ptr<const TGroupesAlertes>(const std::string&, std::string&)>
RafraichissementIncremental(TReglagesChargement reglages = {}) {
  return [historique = std::make_shared<THistoriqueAlertes>(reglages)](
             const std::string& repertoire, std::string& message) {
    historique->MetAJour(repertoire, message);
    return std::shared_ptr<const TGroupesAlertes>(historique, &historique->Groupes());
  };
}
