#pragma once

#include "platform/Console.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// How the commands write: the process's standard streams, and the texts of the traces
// (Windows-1252) turned into the UTF-8 of a terminal, a CSV file or JSON.

/// The buffer under a standard stream: everything the commands write leaves the process
/// through platform::WriteStandardStream, the one way out. After a failed write the buffer
/// refuses everything, so the stream goes bad and stays so.
class TTamponStandard : public std::streambuf {
public:
  explicit TTamponStandard(platform::StandardStream flux);
  ~TTamponStandard() override;

protected:
  int_type overflow(int_type c) override;
  int sync() override;

private:
  bool Vide();

  platform::StandardStream FFlux;
  bool FEchec = false;
  std::array<char, 64 * 1024> FTampon;
};

/// The standard output or error of the process as a stream; the error stream is written at
/// once after each insertion.
class TFluxStandard : private TTamponStandard, public std::ostream {
public:
  explicit TFluxStandard(platform::StandardStream flux);
};

/// The end of every command that writes: flushes out, and when the output could not be
/// written (full disk, closed pipe) says so on err and gives 1 in place of statut.
int FinSortie(int statut, std::ostream& out, std::ostream& err);

/// The output formats of the history commands.
enum class TFormat {
  Texte, ///< a table separated by tabs, for a terminal
  Csv,   ///< RFC 4180: commas, CRLF
  Excel, ///< what a French spreadsheet opens right: ";", byte-order mark, CRLF, decimal comma
  Json,
};

/// Windows-1252 text to UTF-8.
std::string Utf8(std::string_view ansi);

/// True for a byte that decodes to a control character: codes below 32, 127, and the five
/// bytes that the code page leaves undefined, which decode to C1 controls.
bool EstCaractereControle(unsigned char octet);

/// A text of the traces or of a peer for a terminal, in UTF-8: each control character becomes
/// "?", so that no escape sequence acts on the terminal and no tab shifts a column.
std::string TexteTerminal(std::string_view ansi);

/// A JSON string of the Windows-1252 text, quotes included. Every control character is escaped,
/// DEL and the C1 controls too, so that the output stays harmless on a terminal.
void EcritChaineJson(std::ostream& out, std::string_view ansi);

/// What opens a CSV file of the format: the byte-order mark for Excel, nothing for plain CSV.
void EcritDebutCsv(std::ostream& out, TFormat format);

/// One line of a CSV file (Csv or Excel): the fields (Windows-1252) with the format's separator,
/// each quoted when it holds the separator, a quote or a line break, then CRLF. For Excel, a
/// field that starts with "=", "+", "-", "@", a tab or a CR gets a leading "'" so that the
/// spreadsheet shows it as text and never runs it as a formula; Csv keeps every field exact.
void EcritLigneCsv(std::ostream& out, TFormat format,
                   std::initializer_list<std::string_view> champs);

/// A day of the proleptic Gregorian calendar.
struct TDateCivile {
  std::int64_t Annee = 0;
  std::int64_t Mois = 0; ///< 1 to 12
  std::int64_t Jour = 0; ///< 1 to 31
};

/// The calendar day of a day count since 30/12/1899 (the whole part of a date-time).
TDateCivile DateCivile(std::int64_t jours);

/// The date-time of a trace's date text in ISO 8601 local time ("2024-03-27T17:31:42"), or
/// nothing when the design's date reader rejects the text.
std::optional<std::string> DateIso(std::string_view texte);

/// DateIso as a JSON value: the string, or null.
void EcritDateIsoJson(std::ostream& out, std::string_view texte);

/// A decimal number in its shortest exact form, with a comma for Excel and a dot otherwise.
std::string TexteDecimal(double valeur, TFormat format);
