/*
 * Writes program output: a buffered stream over the platform's standard output or error, and
 * helpers that turn Windows-1252 trace text into UTF-8 for the terminal, JSON and CSV, and trace
 * dates into ISO text. TTamponStandard collects bytes in its fixed buffer and hands them to the
 * platform when it is full or flushed. After the first failed write it drops everything that
 * follows, so the failure shows up in the stream state, which FinSortie then turns into exit
 * status 1.
 */
#include "app/Sortie.h"

#include "platform/Ansi.h"
#include "trace/AnalyseLigneAlerte.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

TTamponStandard::TTamponStandard(platform::StandardStream flux) : FFlux(flux) {
  setp(FTampon.data(), FTampon.data() + FTampon.size());
}

TTamponStandard::~TTamponStandard() {
  Vide();
}

// Makes room by emptying the buffer, then stores c as the first byte of the reset area; eof only
// asks for the flush.
TTamponStandard::int_type TTamponStandard::overflow(int_type c) {
  if (!Vide()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int TTamponStandard::sync() {
  return Vide() ? 0 : -1;
}

bool TTamponStandard::Vide() {
  const std::string_view texte(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The put area is reset before the write, so the buffer starts empty again even when the write
  // fails.
  setp(FTampon.data(), FTampon.data() + FTampon.size());
  // Once FEchec is set, every later flush drops its text and keeps reporting failure.
  if (!FEchec && !texte.empty() && !platform::WriteStandardStream(FFlux, texte)) {
    FEchec = true;
  }
  return !FEchec;
}

TFluxStandard::TFluxStandard(platform::StandardStream flux)
    : TTamponStandard(flux), std::ostream(static_cast<TTamponStandard*>(this)) {
  if (flux == platform::StandardStream::Error) {
    // unitbuf flushes after each insertion, so error messages are not held in the buffer.
    setf(std::ios::unitbuf);
  }
}

int FinSortie(int statut, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out.good()) {
    return statut;
  }
  err << "alertes : erreur d'écriture de la sortie\n";
  return 1;
}

std::string Utf8(std::string_view ansi) {
  return platform::AnsiToUtf8(ansi);
}

bool EstCaractereControle(unsigned char octet) {
  // Besides the C0 controls and DEL, this counts the five bytes that Windows-1252 leaves
  // undefined.
  return octet < 32 || octet == 127 || octet == 0x81 || octet == 0x8D || octet == 0x8F ||
         octet == 0x90 || octet == 0x9D;
}

std::string TexteTerminal(std::string_view ansi) {
  std::string texte(ansi);
  for (char& c : texte) {
    if (EstCaractereControle(static_cast<unsigned char>(c))) {
      c = '?';
    }
  }
  return platform::AnsiToUtf8(texte);
}

void EcritChaineJson(std::ostream& out, std::string_view ansi) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  std::size_t debut = 0;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const char c = ansi[i];
    const auto octet = static_cast<unsigned char>(c);
    if (c != '"' && c != '\\' && !EstCaractereControle(octet)) {
      continue;
    }
    out << Utf8(ansi.substr(debut, i - debut));
    debut = i + 1;
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else {
      // The undefined bytes decode to the C1 control of the same number.
      out << "\\u00" << kHex[octet >> 4] << kHex[octet & 0xF];
    }
  }
  out << Utf8(ansi.substr(debut)) << '"';
}

void EcritDebutCsv(std::ostream& out, TFormat format) {
  if (format == TFormat::Excel) {
    // The UTF-8 byte order mark lets the spreadsheet read the file as UTF-8.
    out << "\xEF\xBB\xBF";
  }
}

void EcritLigneCsv(std::ostream& out, TFormat format,
                   std::initializer_list<std::string_view> champs) {
  const char separateur = format == TFormat::Excel ? ';' : ',';
  // The trailing '\0' ends the list for find_first_of.
  const char speciaux[] = {separateur, '"', '\r', '\n', '\0'};
  bool premier = true;
  for (std::string_view champ : champs) {
    if (!premier) {
      out << separateur;
    }
    premier = false;
    std::string texte = Utf8(champ);
    // A spreadsheet takes a cell that starts like a formula for one: the names come from the
    // workstations, so a quote keeps them text (CSV injection). Plain CSV stays exact.
    if (format == TFormat::Excel && !texte.empty() &&
        std::string_view("=+-@\t\r").find(texte.front()) != std::string_view::npos) {
      texte.insert(texte.begin(), '\'');
    }
    if (texte.find_first_of(speciaux) == std::string::npos) {
      out << texte;
      continue;
    }
    // A quote inside the field is doubled: a"b is written as "a""b".
    out << '"';
    for (char c : texte) {
      if (c == '"') {
        out << '"';
      }
      out << c;
    }
    out << '"';
  }
  out << "\r\n";
}

TDateCivile DateCivile(std::int64_t jours) {
  // This is the civil-from-days method over 400-year eras starting in March. For example, day
  // 25569 gives z = 719468, era 4, day of era 135080, year of era 369, day of year 306 and mp =
  // 10, which is 01/01/1970.
  const std::int64_t z = jours - 25569 + 719468; // days since 01/03/0000
  const std::int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t jourEre = z - ere * 146097;
  const std::int64_t anEre = (jourEre - jourEre / 1460 + jourEre / 36524 - jourEre / 146096) / 365;
  const std::int64_t jourAn = jourEre - (365 * anEre + anEre / 4 - anEre / 100);
  const std::int64_t mp = (5 * jourAn + 2) / 153;
  TDateCivile date;
  date.Jour = jourAn - (153 * mp + 2) / 5 + 1;
  date.Mois = mp < 10 ? mp + 3 : mp - 9;
  date.Annee = anEre + ere * 400 + (date.Mois <= 2 ? 1 : 0);
  return date;
}

std::optional<std::string> DateIso(std::string_view texte) {
  double dateHeure = 0;
  if (!TexteVersDateHeure(texte, dateHeure)) {
    return std::nullopt;
  }
  // Whole seconds since 30/12/1899, then the civil date of the day count.
  const std::int64_t secondes = std::llround(dateHeure * 86400.0);
  std::int64_t jours = secondes / 86400;
  std::int64_t reste = secondes % 86400;
  // Division truncates toward zero: -1 second gives jours 0 and reste -1, corrected to 29/12/1899
  // at 23:59:59.
  if (reste < 0) {
    reste += 86400;
    --jours;
  }
  const TDateCivile date = DateCivile(jours);
  char tampon[128];
  std::snprintf(tampon, sizeof tampon, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                static_cast<long long>(date.Annee), static_cast<long long>(date.Mois),
                static_cast<long long>(date.Jour), static_cast<long long>(reste / 3600),
                static_cast<long long>(reste / 60 % 60), static_cast<long long>(reste % 60));
  return std::string(tampon);
}

void EcritDateIsoJson(std::ostream& out, std::string_view texte) {
  const std::optional<std::string> iso = DateIso(texte);
  if (iso) {
    out << '"' << *iso << '"';
  } else {
    out << "null";
  }
}

std::string TexteDecimal(double valeur, TFormat format) {
  char tampon[64];
  // to_chars writes the shortest text that reads back as the same double.
  const auto fin = std::to_chars(tampon, tampon + sizeof tampon, valeur).ptr;
  std::string texte(tampon, fin);
  if (format == TFormat::Excel) {
    std::replace(texte.begin(), texte.end(), '.', ',');
  }
  return texte;
}
