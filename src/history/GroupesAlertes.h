#pragma once

#include "trace/LignesTraces.h"
#include "trace/TUneAlerte.h"
#include "trace/TracesAlertes.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The entries of one group made for whoever reads them: every entry has the group's date text,
// and each seen entry that found its sent entry stands in that entry's place. Their texts are
// those of the load's tables; a packed seen date is written out into this object, which keeps
// it as long as it lives.
class TEntreesGroupe {
public:
  std::size_t size() const { return FEntrees.size(); }
  bool empty() const { return FEntrees.empty(); }
  const TUneAlerte& operator[](std::size_t i) const { return FEntrees[i]; }
  const TUneAlerte& front() const { return FEntrees.front(); }
  auto begin() const { return FEntrees.begin(); }
  auto end() const { return FEntrees.end(); }
  /// The row of each entry.
  const std::vector<std::uint32_t>& Lignes() const { return FLignes; }

private:
  friend struct GroupeAlerte;
  std::vector<TUneAlerte> FEntrees;
  std::vector<std::uint32_t> FLignes;
  std::unique_ptr<char[]> FDates;
};

// One sent alert, as the date list shows it: a run of the load's order with one send-date text.
// Its entries are made when asked (Entrees()), from the order as it stands: a group read after
// the next refresh of its history keeps its date and counts, not its entries.
struct GroupeAlerte {
  std::string_view DateTexte; ///< as written, from the load's tables
  double DateEnvoi = 0;
  std::size_t Premier = 0; ///< its first place in the order
  std::size_t Places = 0;  ///< its places in the order
  std::size_t Lignes = 0;  ///< its entries: the seen ones merged into their sent ones' places
  std::size_t Vues = 0;    ///< rows with a seen date
  const TLignesTraces* Source = nullptr;

  TEntreesGroupe Entrees() const;
};

// The groups of a load, in the order's order; they keep the load's rows and tables alive.
// Reading a group gives its address, as the list of groups of one load always did.
class TGroupesAlertes {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = const GroupeAlerte*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const GroupeAlerte*;
    const_iterator() = default;
    explicit const_iterator(const GroupeAlerte* p) : FP(p) {}
    const GroupeAlerte* operator*() const { return FP; }
    const GroupeAlerte* operator[](difference_type n) const { return FP + n; }
    const_iterator& operator++() {
      ++FP;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(FP++); }
    const_iterator& operator--() {
      --FP;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(FP--); }
    const_iterator& operator+=(difference_type n) {
      FP += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      FP -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.FP - b.FP; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.FP == b.FP; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.FP <=> b.FP; }

  private:
    const GroupeAlerte* FP = nullptr;
  };

  std::size_t size() const { return Liste.size(); }
  bool empty() const { return Liste.empty(); }
  const GroupeAlerte* operator[](std::size_t i) const { return &Liste[i]; }
  const GroupeAlerte* front() const { return &Liste.front(); }
  const GroupeAlerte* back() const { return &Liste.back(); }
  const_iterator begin() const { return const_iterator(Liste.data()); }
  const_iterator end() const { return const_iterator(Liste.data() + Liste.size()); }
  auto rbegin() const { return std::reverse_iterator<const_iterator>(end()); }
  auto rend() const { return std::reverse_iterator<const_iterator>(begin()); }
  void clear() {
    Liste.clear();
    Source.reset();
  }

  std::vector<GroupeAlerte> Liste;
  std::shared_ptr<const TLignesTraces> Source;
};

/// Cuts the places [debut, order's end) of the load's order into one group per run of equal
/// send-date text, and counts in each the entries that Entrees() gives: each seen row merged
/// into the last sent row of the same station and users before it in its group. Appends them
/// to `groupes` (may throw std::bad_alloc).
void GroupeOrdre(const TLignesTraces& lignes, std::size_t debut, TGroupesAlertes& groupes);

/// The groups in bytes, to keep in the cache with the rows and order they come from.
std::string EcritGroupes(const TLignesTraces& lignes, const std::vector<GroupeAlerte>& groupes);

/// Takes back into `groupes` what EcritGroupes wrote, for rows and an order restored with it:
/// false when the bytes do not make groups of this order (places beyond it or left out, a send
/// date that its first and last places do not have, counts beyond the places).
bool LitGroupes(std::string_view octets, const TLignesTraces& lignes,
                std::vector<GroupeAlerte>& groupes);

/// The same for the entries of a list, ordered by TrieAlertes: their rows are made from them
/// and kept by the groups; the list is left empty. When memory runs out there is no group at
/// all.
TGroupesAlertes GroupeAlertes(TListeAlertes& liste);

/// Frees the groups and empties the collection.
void VideGroupes(TGroupesAlertes& groupes);

/// The refresh without a window: the groups of one refresh of a loader of its own (a single
/// full load of the directory).
/// message receives the loader's text (empty on success); the groups are those of the entries
/// that were loaded, none after a problem with the directory. `ignores`, when given, receives
/// the files that the load passed over or found with a gap (LitTracesAlertes). The load goes as
/// `reglages` say, the use of the cache included; a write of the cache may still be running
/// when it returns (see AttendEcrituresCache).
TGroupesAlertes ChargeGroupes(const std::string& repertoire, std::string& message,
                              std::vector<TFichierIgnore>* ignores = nullptr,
                              const TReglagesChargement& reglages = {});
