#pragma once

#include "app/RapportAlertes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The report as one HTML page that stands alone: UTF-8, no resource outside the file, charts in
// inline SVG with a title and a text equivalent, tables that read without script, print styles.

/// Windows-1252 text as HTML text in UTF-8: markup characters become references and control
/// characters "?", as on a terminal.
std::string TexteHtml(std::string_view ansi);

/// UTF-8 text as HTML text: markup characters become references, control characters "?" and
/// bytes that are not UTF-8 the replacement character.
std::string TexteHtmlUtf8(std::string_view utf8);

/// A whole number with the French thousands separator (a narrow no-break space), in UTF-8.
std::string EntierFrancais(std::int64_t nombre);

/// A share in hundredths of a percent as "92,3 %" (one decimal, rounded half up).
std::string PourcentFrancais(std::int64_t centiemes);

/// parts / total as PourcentFrancais; a dash when total is 0.
std::string PartFrancaise(std::int64_t parts, std::int64_t total);

/// A delay in seconds as a reader says it: "42 s", "3 min 05 s", "2 h 05 min", "3 j 04 h"; a
/// dash when there is none.
std::string DelaiFrancais(const std::optional<std::int64_t>& secondes);

/// Where and when the page was made, as its subtitle says.
struct TOrigineRapport {
  std::string Repertoire; ///< the trace directory, absolute, in UTF-8
  std::string Date;       ///< of the making, as the traces write dates (Windows-1252)
  std::string Ordinateur; ///< the computer's name (Windows-1252)
};

/// Writes the page. periode is the range of send days asked for.
void EcritPageRapport(std::ostream& out, const TRapportAlertes& rapport,
                      const TOrigineRapport& origine, const TPeriode& periode);
