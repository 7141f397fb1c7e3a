#pragma once

#include "trace/TUneAlerte.h"

#include <cstdint>
#include <string_view>

// The trace line parser and the routines it is built from. Positions count from 1. None of
// them raises or reports why a text was rejected.

/// Fills the entry from one trace line; false when the line does not follow the layout. The
/// entry's texts point into the line. A line that parses sets every field but DateVue, which it
/// sets only when the line has a seen date: the entry must come with an empty DateVue.
bool AnalyseLigneAlerte(TUneAlerte& alerte, std::string_view ligne);

/// The same, for a file's lines in a row: when the line starts with the 19 characters of the
/// date of an entry accepted before, that entry's date-time and date text are taken instead of
/// reading them again (the date text then points into that entry's line, which must live as long
/// as this one). The lines of one sent alert share their date.
bool AnalyseLigneAlerte(TUneAlerte& alerte, std::string_view ligne, const TUneAlerte& precedente);

/// Reads "day/month/year hour:minute:second" (parts may be shortened); the out value is
/// written only when the text is a valid date and time.
bool TexteVersDateHeure(std::string_view texte, double& dateHeure);

/// Cuts the field that starts at the position and ends before the delimiter (or at the end of
/// the text), and moves the position past the delimiter. False, with nothing changed, when the
/// position lies outside the text.
bool ExtraitChamp(char delimiteur, std::string_view texte, std::string_view& champ,
                  std::int64_t& position);

/// ExtraitChamp, with blanks (code 32 only) trimmed from both ends of the field.
bool ExtraitChampNet(char delimiteur, std::string_view texte, std::string_view& champ,
                     std::int64_t& position);
