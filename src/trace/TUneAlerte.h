#pragma once

#include <string_view>

// One line of a trace file: an alert sent to a computer, or a user's confirmation that it was
// seen. The texts are Windows-1252 bytes that point into the loaded trace bytes (or into the
// line given to the parser); whoever holds the entry keeps those bytes alive.
struct TUneAlerte {
  std::string_view Station;      ///< computer name, blanks trimmed
  std::string_view AdresseIP;    ///< address as written between the brackets, untrimmed
  std::string_view Utilisateurs; ///< users of the computer, blanks trimmed
  std::string_view DateTexte;    ///< first 19 characters: the send date, as written
  double DateEnvoi = 0;          ///< DateTexte as a day count since 30/12/1899
  std::string_view DateVue;      ///< date the alert was seen; empty on the sent line
};
