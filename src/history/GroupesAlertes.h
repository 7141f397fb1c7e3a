#pragma once

#include "trace/TUneAlerte.h"
#include "trace/TracesAlertes.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

// The entries of one sent alert, as the date list shows them: every entry has the group's date
// text, and each seen entry that found its sent entry stands in that entry's place. The group
// keeps the storage of its load alive, so its entries and texts stay valid as long as it lives.
// The groups of one load share one array of entry pointers, each group a slice of it.
struct GroupeAlerte {
  std::string_view DateTexte;
  std::span<TUneAlerte* const> Entrees;
  std::size_t Vues = 0; ///< entries whose DateVue is not empty
  std::shared_ptr<const std::vector<TUneAlerte*>> Tableau;
  std::shared_ptr<const TStockAlertes> Stock;
};

using TGroupesAlertes = std::vector<std::unique_ptr<GroupeAlerte>>;

/// From this many entries on, two threads share the grouping.
inline constexpr std::size_t kSeuilDeuxTranches = 200000;

/// Cuts the entries of the list, ordered by TrieAlertes, into one group per run of equal DateTexte
/// and merges each seen entry into the last sent entry of the same station and users in its group.
/// The list is left empty: its entries now belong to the groups. When memory runs out there is
/// no group at all. From seuilDeuxTranches entries on, two threads share the work.
TGroupesAlertes GroupeAlertes(TListeAlertes& liste,
                              std::size_t seuilDeuxTranches = kSeuilDeuxTranches);

/// The grouping of GroupeAlertes for ordered entries that no list holds; `origines`, when given,
/// receives the place in `entrees` of each group's first entry. Throws std::bad_alloc.
TGroupesAlertes GroupeOrdre(std::vector<TUneAlerte*> entrees,
                            const std::shared_ptr<const TStockAlertes>& stock,
                            std::size_t seuilDeuxTranches, std::vector<std::size_t>* origines);

/// Frees the groups and their entries and empties the collection.
void VideGroupes(TGroupesAlertes& groupes);

/// The refresh without a window: the groups of one refresh of a loader of its own (a single
/// full load of the directory).
/// message receives the loader's text (empty on success); the groups are those of the entries
/// that were loaded, none after a problem with the directory. `ignores`, when given, receives
/// the files that the load passed over or read in part (LitTracesAlertes). The load goes as
/// `reglages` say, the use of the cache included.
TGroupesAlertes ChargeGroupes(const std::string& repertoire, std::string& message,
                              std::vector<TFichierIgnore>* ignores = nullptr,
                              const TReglagesChargement& reglages = {});
