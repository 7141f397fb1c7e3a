/*
 * Checks the trace-reading functions: TexteVersDateHeure turns a "day/month/year
 * hour:minute:second" text into a day count with the time as a fraction of a day; ExtraitChamp and
 * ExtraitChampNet cut a field from a position up to a delimiter; AnalyseLigneAlerte splits a whole
 * alert line into date, station, address, users and seen date. Each test walks a table of cases
 * under SCOPED_TRACE, so a failure names the text that caused it. The last tests compare the quick
 * and general date readings, the one- and two-argument line readings, and huge lines against the
 * plain expectations.
 */
#include "trace/AnalyseLigneAlerte.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The day count of a date (days since 30/12/1899) plus the time of day.
double Date(int jours, int heure = 0, int minute = 0, int seconde = 0) {
  // The time is turned into milliseconds and divided by the 86400000 ms of a day: for 14:30:12,
  // 50400000 + 1800000 + 12000 = 52212000 ms, which adds about 0.6043 to the day count.
  return jours + (heure * 3600000.0 + minute * 60000.0 + seconde * 1000.0) / 86400000.0;
}

constexpr int k05_03_2024 = 45356;

struct CasDate {
  const char* texte;
  bool valide;
  double attendu;
};

// The table expects an empty year to read as 2000 (36590 days), a year below 100 to gain 2000
// ("99" gives 72749 days, "0024" reads as 2024), and years to be kept only from 1900 to 3000.
// Missing time parts count as zero, and one blank or colon may end the text early. A leading
// blank, a doubled blank or a trailing blank after the seconds are refused.
TEST(TexteVersDateHeure, LitLesDatesEtRefuseLesAutresTextes) {
  const CasDate cas[] = {
      {"05/03/2024 14:30:12", true, Date(k05_03_2024, 14, 30, 12)},
      {"5/3/24 14:30:12", true, Date(k05_03_2024, 14, 30, 12)},
      {"0005/003/2024 014:030:012", true, Date(k05_03_2024, 14, 30, 12)},
      {"05/03/2024", true, Date(k05_03_2024)},
      {"05/03/2024 ", true, Date(k05_03_2024)},
      {"05/03/2024 14", true, Date(k05_03_2024, 14)},
      {"05/03/2024 14:", true, Date(k05_03_2024, 14)},
      {"05/03/2024 14:30", true, Date(k05_03_2024, 14, 30)},
      {"05/03/2024 14:30:", true, Date(k05_03_2024, 14, 30)},
      {"05/03/ 14:30:12", true, Date(36590, 14, 30, 12)},
      {"05/03/99", true, Date(72749)},
      {"05/03/0024 14:30:12", true, Date(k05_03_2024, 14, 30, 12)},
      {"05/03/3000", true, Date(401832)},
      {"05/03/1900", true, Date(65)},
      {"01/01/1900 00:00:00", true, Date(2)},
      {"31/12/3000 23:59:59", true, Date(402133, 23, 59, 59)},
      {"29/02/2024 10:00:00", true, Date(45351, 10)},
      {"29/02/2000", true, Date(36585)},
      {"05/03/2024 23:59:59", true, Date(k05_03_2024, 23, 59, 59)},
      {"05/03/100", false, 0},
      {"05/03/1899", false, 0},
      {"05/03/3001", false, 0},
      {"31/04/2024 10:00:00", false, 0},
      {"29/02/2023 10:00:00", false, 0},
      {"29/02/2100 10:00:00", false, 0},
      {"05/03/2024 24:00:00", false, 0},
      {"05/03/2024 23:60:00", false, 0},
      {"05/03/2024 23:59:60", false, 0},
      {"00/03/2024", false, 0},
      {"32/03/2024", false, 0},
      {"05/00/2024", false, 0},
      {"05/13/2024", false, 0},
      {"05/03/2024  14:30:12", false, 0},
      {" 05/03/2024 14:30:12", false, 0},
      {"05-03-2024 14:30:12", false, 0},
      {"05/03/2024 14.30:12", false, 0},
      {"05/03/2024 14:30:12:00", false, 0},
      {"05/03/2024 14:30:12 ", false, 0},
      {"05/03/2024 14:30:1x", false, 0},
      {"05/03", false, 0},
      {"05/", false, 0},
      {"05", false, 0},
      {"", false, 0},
      {"/03/2024", false, 0},
      // A number may not grow past 10000 before its next digit.
      {"05/03/0010000", false, 0},
      {"05/03/2024 000010000:00", false, 0},
      {"100000/03/2024", false, 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    // Starting at -1 lets a refused case show that the out value was left unwritten.
    double valeur = -1;
    EXPECT_EQ(TexteVersDateHeure(c.texte, valeur), c.valide);
    if (c.valide) {
      EXPECT_DOUBLE_EQ(valeur, c.attendu);
    } else {
      EXPECT_EQ(valeur, -1) << "the out value is written only for a valid text";
    }
  }
}

TEST(TexteVersDateHeure, LaFormeCompleteSeLitCommeLesAutres) {
  // The full form "DD/MM/YYYY HH:MM:SS" has its own quick reading; one more leading zero on the
  // seconds sends the same date through the general reading, which must agree.
  unsigned graine = 12345;
  // A fixed seed makes every run draw the same 20000 texts; the shift drops the low bits of the
  // congruential step, whose cycle is the shortest.
  const auto tire = [&graine](unsigned n) {
    graine = graine * 1103515245u + 12345u;
    return (graine >> 8) % n;
  };
  char texte[20];
  for (int i = 0; i < 20000; ++i) {
    // Days up to 32, months up to 13, hours up to 25, and minutes and seconds up to 61 go past the
    // valid ranges, so the two readings must agree on refusals too. One year in three is drawn
    // from 0 to 9999, the others from 1890 to 3009, around the accepted span.
    std::snprintf(texte, sizeof texte, "%02u/%02u/%04u %02u:%02u:%02u", tire(33), tire(14),
                  tire(3) == 0 ? tire(10000) : 1890 + tire(1120), tire(26), tire(62), tire(62));
    std::string general(texte);
    // Index 17 is the first digit of the seconds: "…14:30:12" becomes "…14:30:012", 20 characters
    // long and no longer the full form.
    general.insert(17, "0");
    double rapide = -1;
    double lent = -1;
    ASSERT_EQ(TexteVersDateHeure(texte, rapide), TexteVersDateHeure(general, lent)) << texte;
    // ASSERT_EQ compares the doubles exactly, so both readings must give the same value and not
    // just a close one; on refusal both keep -1.
    ASSERT_EQ(rapide, lent) << texte;
  }
}

TEST(TexteVersDateHeure, LitUnTexteQuiNEstPasTermineParUnNul) {
  // Only the first 19 characters form the date; if the reading ran past the view's end, it would
  // see the seconds as 129999.
  const std::string ligne = "05/03/2024 14:30:129999";
  double valeur = 0;
  ASSERT_TRUE(TexteVersDateHeure(std::string_view(ligne).substr(0, 19), valeur));
  EXPECT_DOUBLE_EQ(valeur, Date(k05_03_2024, 14, 30, 12));
}

struct CasChamp {
  const char* texte;
  char delimiteur;
  // Positions count from 1. A position of 0, a negative one or one past the end fails and leaves
  // both the field and the position as they were.
  std::int64_t position;
  bool resultat;
  const char* champ;    // ExtraitChamp
  // Only spaces are trimmed: the row with tabs keeps them in the trimmed field.
  const char* champNet; // ExtraitChampNet
  std::int64_t positionApres;
};

TEST(ExtraitChamp, CoupeJusquAuDelimiteurEtAvanceLaPosition) {
  // From 1 in "ab;cd" the field is "ab" and the position moves past the ';' to 4. When no
  // delimiter follows, the field runs to the end and the position becomes the length plus one, as
  // with "cd" ending at 6.
  const CasChamp cas[] = {
      {"ab;cd", ';', 1, true, "ab", "ab", 4},
      {"ab;cd", ';', 4, true, "cd", "cd", 6},
      {"ab;cd", ';', 3, true, "", "", 4},
      {"ab;cd", ';', 5, true, "d", "d", 6},
      {"  a b  ;x", ';', 1, true, "  a b  ", "a b", 9},
      {"    ;x", ';', 1, true, "    ", "", 6},
      {"\t a \t;", ';', 1, true, "\t a \t", "\t a \t", 7},
      {"abc", '[', 1, true, "abc", "abc", 4},
      {"abc", '[', 4, false, "<>", "<>", 4},
      {"abc", '[', 0, false, "<>", "<>", 0},
      {"abc", '[', -5, false, "<>", "<>", -5},
      {"", ';', 1, false, "<>", "<>", 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.texte) + " from " + std::to_string(c.position));
    std::string_view champ = "<>";
    std::int64_t position = c.position;
    EXPECT_EQ(ExtraitChamp(c.delimiteur, c.texte, champ, position), c.resultat);
    EXPECT_EQ(champ, c.champ);
    EXPECT_EQ(position, c.positionApres);

    champ = "<>";
    position = c.position;
    EXPECT_EQ(ExtraitChampNet(c.delimiteur, c.texte, champ, position), c.resultat);
    EXPECT_EQ(champ, c.champNet);
    EXPECT_EQ(position, c.positionApres);
  }
}

struct CasLigne {
  const char* nom;
  std::string ligne;
  bool acceptee;
  // The defaults let refused cases give only their name, line and false.
  const char* station = "";
  const char* adresse = "";
  const char* utilisateurs = "";
  const char* vue = "";
};

TEST(AnalyseLigneAlerte, DecoupeLesLignesSelonLeursRegles) {
  const std::string date = "05/03/2024 14:30:12";
  // In these cases the 19-character date is followed by two characters that are skipped unread.
  // The station runs from character 22 to the first '[' and is trimmed; the address runs to the
  // next ']' as it stands. Runs of blanks and ';' are skipped before the users field and before
  // the seen date. An empty users field therefore takes the seen date's text.
  const CasLigne cas[] = {
      {"sent line", date + "  PC-COMPTA [192.168.1.20] ; UTIL01", true, "PC-COMPTA", "192.168.1.20",
       "UTIL01", ""},
      {"seen line", date + "  PC-COMPTA [192.168.1.20] ; UTIL01 ; 05/03/2024 14:35:40", true,
       "PC-COMPTA", "192.168.1.20", "UTIL01", "05/03/2024 14:35:40"},
      {"positions 20 and 21 are not read", date + "xyPC1 [a] ; u", true, "PC1", "a", "u", ""},
      {"blanks around the station are trimmed", date + "    PC1    [a] ; u", true, "PC1", "a", "u",
       ""},
      {"blanks inside the brackets remain", date + "  PC1 [ 10.0.0.1 ] ; u", true, "PC1",
       " 10.0.0.1 ", "u", ""},
      {"empty station", date + "  [a] ; u", true, "", "a", "u", ""},
      {"runs of blanks and ; after the address", date + "  PC1 [a] ;; ;;u ; v", true, "PC1", "a",
       "u", "v"},
      {"empty users field cannot be written", date + "  PC1 [a] ; ; 05/03/2024 14:35:40", true,
       "PC1", "a", "05/03/2024 14:35:40", ""},
      {"text after the seen date is ignored", date + "  PC1 [a] ; u ; v ; reste ; encore", true,
       "PC1", "a", "u", "v"},
      {"tab next to the users remains", date + "  PC1 [a] ;\tu\t; v", true, "PC1", "a", "\tu\t",
       "v"},
      {"second [ belongs to the address", date + "  PC1 [a[b] ; u", true, "PC1", "a[b", "u", ""},
      {"seen date with blanks only", date + "  PC1 [a] ; u ;    ", true, "PC1", "a", "u", ""},
      {"ends right after the users' ;", date + "  PC1 [a] ; u;", true, "PC1", "a", "u", ""},
      {"windows-1252 bytes kept",
       date + "  PC-R\xC9"
              "CEPTION [a] ; DOM\\h\xE9l\xE8ne",
       true,
       "PC-R\xC9"
       "CEPTION",
       "a", "DOM\\h\xE9l\xE8ne", ""},
      {"shorter date then a blank", "5/3/2024 14:30:12   PC1 [a] ; u", false},
      {"shorter date then a letter", "5/3/2024 14:30:12x  PC1 [a] ; u", false},
      {"invalid date", "31/04/2024 14:30:12  PC1 [a] ; u", false},
      {"fewer than 22 characters", date + "  ", false},
      {"exactly 22 characters", date + "  [", false},
      {"no [", date + "  PC1 a] ; u", false},
      {"no ]", date + "  PC1 [a ; u", false},
      {"ends right after ]", date + "  PC1 [a]", false},
      {"only blanks and ; after ]", date + "  PC1 [a] ; ;  ;", false},
      {"[ before position 22", date + " [PC1 a] ; u", false},
      {"empty line", "", false},
      {"header line", "# Journal des alertes", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TUneAlerte alerte;
    ASSERT_EQ(AnalyseLigneAlerte(alerte, c.ligne), c.acceptee);
    if (!c.acceptee) {
      continue;
    }
    EXPECT_EQ(alerte.Station, c.station);
    EXPECT_EQ(alerte.AdresseIP, c.adresse);
    EXPECT_EQ(alerte.Utilisateurs, c.utilisateurs);
    EXPECT_EQ(alerte.DateVue, c.vue);
    // DateTexte keeps the date as written, and DateEnvoi must equal the value that
    // TexteVersDateHeure gives for that text.
    EXPECT_EQ(alerte.DateTexte, std::string_view(c.ligne).substr(0, 19));
    double envoi = 0;
    ASSERT_TRUE(TexteVersDateHeure(alerte.DateTexte, envoi));
    EXPECT_EQ(alerte.DateEnvoi, envoi);
  }
}

// The three-argument reading takes an earlier alert of the same date; every line, whether it has
// the same date, a later one, an impossible one, is cut short or is empty, must give the result of
// the reading without it.
TEST(AnalyseLigneAlerte, LaDateDeLaLignePrecedenteNeSertQueSiElleEstLaMeme) {
  const std::string lignes[] = {
      "05/03/2024 14:30:12  PC1 [a] ; u",
      "05/03/2024 14:30:12  PC2 [b] ; v ; 05/03/2024 15:00:00",
      "05/03/2024 14:30:13  PC3 [c] ; w",
      "31/04/2024 14:30:13  PC4 [d] ; x",
      "05/03/2024 14:30:1",
      "",
  };
  TUneAlerte precedente;
  ASSERT_TRUE(AnalyseLigneAlerte(precedente, lignes[0]));
  for (const auto& ligne : lignes) {
    SCOPED_TRACE(ligne);
    TUneAlerte seule;
    TUneAlerte suivante;
    const bool acceptee = AnalyseLigneAlerte(seule, ligne);
    ASSERT_EQ(AnalyseLigneAlerte(suivante, ligne, precedente), acceptee);
    if (acceptee) {
      EXPECT_EQ(suivante.DateEnvoi, seule.DateEnvoi);
      EXPECT_EQ(suivante.DateTexte, seule.DateTexte);
      EXPECT_EQ(suivante.Station, seule.Station);
      EXPECT_EQ(suivante.DateVue, seule.DateVue);
    }
  }
}

TEST(AnalyseLigneAlerte, LitUneLigneImmenseSansSortirDeSesOctets) {
  // One huge line of users, and lines of separators only.
  std::string ligne = "05/03/2024 14:30:12  PC1 [a] ; ";
  // 100u << 20 is 104857600 bytes of users, all of which must land in Utilisateurs.
  ligne.append(100u << 20, 'u');
  TUneAlerte alerte;
  ASSERT_TRUE(AnalyseLigneAlerte(alerte, ligne));
  EXPECT_EQ(alerte.Utilisateurs.size(), 100u << 20);
  EXPECT_TRUE(alerte.DateVue.empty());

  // Each line is 1 MiB of a single separator: every one must be refused without reading beyond its
  // bytes.
  for (const char separateur : {' ', ';', '[', ']', '/', ':'}) {
    const std::string seule(1 << 20, separateur);
    TUneAlerte autre;
    EXPECT_FALSE(AnalyseLigneAlerte(autre, seule)) << separateur;
  }
}

} // namespace
