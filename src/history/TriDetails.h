#pragma once

#include "history/GroupesAlertes.h"

#include <string>
#include <string_view>
#include <vector>

// One row of the details list: the station as its caption and the sub-items address, users and
// seen date, kept as the trace's own Windows-1252 bytes so that the orders below compare the
// written codes and not a decoded form.
struct TLigneDetails {
  std::string Libelle;
  std::vector<std::string> SousElements;
};

/// The rows of a group, in the group's order, each with its three sub-items.
std::vector<TLigneDetails> LignesDetails(const GroupeAlerte& groupe);

/// The details list's text order: byte codes 0..255 where only the 26 ASCII letters are
/// folded to capitals; negative when a goes first, 0 when equal, positive when after.
int CompareTextes(std::string_view a, std::string_view b);

/// The order of the rows on a column (0 station, 1 address, 2 users, 3 seen date), ascending or
/// descending; negative when a goes first. The tie-break of each column is never reversed.
/// Another column gives 0.
int CompareLignesDetails(const TLigneDetails& a, const TLigneDetails& b, int colonne,
                         bool ascendant);

/// Sorts the rows on a column as a click on its header does, with CompareLignesDetails; rows
/// that compare equal keep their order.
void TrieLignesDetails(std::vector<TLigneDetails>& lignes, int colonne, bool ascendant);
