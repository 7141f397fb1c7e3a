/*
 * Tests the report built from alert traces and the HTML page that shows it. A fixture writes
 * kTraces into a temporary directory and loads it with ChargeGroupes. AnalyseRapport turns the
 * loaded groups into totals, monthly figures, station figures, curves and share bands. These are
 * checked against numbers worked out from the traces and against RapportStations and the group
 * list. The page tests pass a report to EcritPageRapport and search the HTML for escaped text, no
 * external resources and chart titles, while the formatters are checked on their own.
 */
#include "app/RapportAlertes.h"

#include "app/PageRapport.h"
#include "support/RepertoireTemporaire.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Three alerts over two months. February: S1 sees after 60 s and S2 after 600 s, S3 and S4
// never. March 5th: S1 sees after 30 s, S2, S3 and "<b>S5</b>" never. March 6th: S1 sees after
// 2 h, S2 after 25 h (past the one day of the curves).
const char* const kTraces = "28/02/2024 10:00:00  S1 [10.0.0.1] ; U1\r\n"
                            "28/02/2024 10:00:00  S2 [10.0.0.2] ; U2\r\n"
                            "28/02/2024 10:00:00  S3 [10.0.0.3] ; U3\r\n"
                            "28/02/2024 10:00:00  S4 [10.0.0.4] ; U4\r\n"
                            "28/02/2024 10:00:00  S1 [10.0.0.1] ; U1 ; 28/02/2024 10:01:00\r\n"
                            "28/02/2024 10:00:00  S2 [10.0.0.2] ; U2 ; 28/02/2024 10:10:00\r\n"
                            "05/03/2024 09:00:00  S1 [10.0.0.1] ; U1\r\n"
                            "05/03/2024 09:00:00  S2 [10.0.0.2] ; U2\r\n"
                            "05/03/2024 09:00:00  S3 [10.0.0.3] ; U3\r\n"
                            "05/03/2024 09:00:00  <b>S5</b> [10.0.0.5] ; a&b\r\n"
                            "05/03/2024 09:00:00  S1 [10.0.0.1] ; U1 ; 05/03/2024 09:00:30\r\n"
                            "06/03/2024 09:00:00  S1 [10.0.0.1] ; U1\r\n"
                            "06/03/2024 09:00:00  S2 [10.0.0.2] ; U2\r\n"
                            "06/03/2024 09:00:00  S1 [10.0.0.1] ; U1 ; 06/03/2024 11:00:00\r\n"
                            "06/03/2024 09:00:00  S2 [10.0.0.2] ; U2 ; 07/03/2024 10:00:00\r\n";

class RapportAlertesTest : public testing::Test {
protected:
  // The fixture expects the three timestamps of kTraces to give three groups. The ASSERTs stop
  // each test before any check if the log failed to load.
  void SetUp() override {
    std::ofstream(std::filesystem::path(FRepertoire.Chemin()) / "Alertes.log", std::ios::binary)
        << kTraces;
    std::string message;
    FGroupes = ChargeGroupes(FRepertoire.Chemin(), message);
    ASSERT_EQ(message, "");
    ASSERT_EQ(FGroupes.size(), 3u);
  }

  // Returns the position of an instant in kInstantsCourbe, or one past the last element when it is
  // absent, which the callers reject by comparing with kNombreInstants.
  std::size_t Instant(std::int64_t secondes) const {
    return static_cast<std::size_t>(
        std::find(kInstantsCourbe.begin(), kInstantsCourbe.end(), secondes) -
        kInstantsCourbe.begin());
  }

  RepertoireTemporaire FRepertoire;
  TGroupesAlertes FGroupes;
};

// Compares the station figures field by field, so a difference in any listed field fails the row.
bool MemeStation(const TStatistiquesStation& a, const TStatistiquesStation& b) {
  return a.Station == b.Station && a.Recues == b.Recues && a.Vues == b.Vues &&
         a.DelaiMedian == b.DelaiMedian && a.DelaiP90 == b.DelaiP90 &&
         a.DerniereAlerte == b.DerniereAlerte && a.DerniereVue == b.DerniereVue &&
         a.AdresseIP == b.AdresseIP && a.Utilisateurs == b.Utilisateurs;
}

// The report's alerts are the lines of `liste` and its stations those of `stations`, over the
// whole history and over a range.
TEST_F(RapportAlertesTest, MemesChiffresQueListeEtStations) {
  // The default TPeriode covers the whole history. The second period starts at the March 5th alert
  // and has no end, which leaves the two March alerts.
  for (const TPeriode& periode : {TPeriode{}, TPeriode{45356, std::nullopt}}) { // from 05/03/2024
    const TRapportAlertes rapport = AnalyseRapport(FGroupes, periode);
    const auto stations = RapportStations(FGroupes, periode);
    ASSERT_EQ(rapport.Stations.size(), stations.size());
    for (std::size_t i = 0; i < stations.size(); ++i) {
      EXPECT_TRUE(MemeStation(rapport.Stations[i], stations[i])) << stations[i].Station;
    }
    // The expected alerts are the groups DansPeriode keeps, in load order, so the report must list
    // its alerts in that same order.
    std::vector<const GroupeAlerte*> groupes;
    for (const auto& g : FGroupes) {
      if (DansPeriode(*g, periode)) {
        groupes.push_back(g);
      }
    }
    ASSERT_EQ(rapport.Alertes.size(), groupes.size());
    for (std::size_t i = 0; i < groupes.size(); ++i) {
      EXPECT_EQ(rapport.Alertes[i].DateTexte, groupes[i]->DateTexte);
      // Lignes is the number of entries in the group and LignesVues is its count of seen lines.
      EXPECT_EQ(rapport.Alertes[i].Lignes, static_cast<std::int64_t>(groupes[i]->Entrees().size()));
      EXPECT_EQ(rapport.Alertes[i].LignesVues, static_cast<std::int64_t>(groupes[i]->Vues));
    }
  }
}

TEST_F(RapportAlertesTest, MoisDelaisEtCourbes) {
  const TRapportAlertes r = AnalyseRapport(FGroupes);
  // There are ten received lines: four on February 28th, four on March 5th and two on March 6th.
  // Five of them have a seen time.
  EXPECT_EQ(r.Lignes, 10);
  EXPECT_EQ(r.LignesVues, 5);
  // Delays 30, 60, 600, 7200 and 90000 s: the third and the fifth by nearest rank.
  EXPECT_EQ(r.DelaiMedian, 600);
  EXPECT_EQ(r.DelaiP90, 90000);
  ASSERT_EQ(r.Mois.size(), 2u);
  EXPECT_EQ(r.Mois[0].Annee, 2024);
  EXPECT_EQ(r.Mois[0].Mois, 2);
  EXPECT_EQ(r.Mois[0].Alertes, 1);
  EXPECT_EQ(r.Mois[0].Lignes, 4);
  EXPECT_EQ(r.Mois[0].LignesVues, 2);
  // February has delays of 60 and 600 s, and by nearest rank the median of two values is the
  // first, 60. March has 30, 7200 and 90000 s, with median 7200.
  EXPECT_EQ(r.Mois[0].DelaiMedian, 60);
  EXPECT_EQ(r.Mois[1].Mois, 3);
  EXPECT_EQ(r.Mois[1].Alertes, 2);
  EXPECT_EQ(r.Mois[1].Lignes, 6);
  EXPECT_EQ(r.Mois[1].LignesVues, 3);
  EXPECT_EQ(r.Mois[1].DelaiMedian, 7200);
  // Stations counts the distinct stations of each alert: four, four and two.
  EXPECT_EQ(r.Alertes[0].Stations, 4);
  EXPECT_EQ(r.Alertes[1].Stations, 4);
  EXPECT_EQ(r.Alertes[2].Stations, 2);

  // Shares of the stations by then, in hundredths of a percent.
  struct TPoint {
    std::int64_t Secondes, Mediane, Derniere;
  };
  // Mediane is the median, over the three alerts, of the share of stations that had seen each
  // alert by that instant. Derniere is that share for the last alert. At 7200 s, S1 has seen the
  // March 6th alert after 2 h, giving one station of two. S2 took 25 h, which is past 86400 s, so
  // the value at 86400 stays 5000.
  const TPoint points[] = {
      {60, 2500, 0},      // 25 %, 25 % and 0 %
      {600, 2500, 0},     // 50 %, 25 % and 0 %
      {7200, 5000, 5000}, // 50 %, 25 % and 50 %
      {86400, 5000, 5000},
  };
  for (const TPoint& p : points) {
    const std::size_t i = Instant(p.Secondes);
    ASSERT_LT(i, kNombreInstants) << p.Secondes;
    EXPECT_EQ(r.CourbeMediane[i], p.Mediane) << p.Secondes;
    EXPECT_EQ(r.CourbeDerniere[i], p.Derniere) << p.Secondes;
  }
  // S1 saw all three, S2 two of three; S3, S4 and "<b>S5</b>" none.
  std::array<std::int64_t, kNombreTranches> tranches{};
  // Band 0 holds the three stations that saw nothing, band 7 holds S2 with two of three, and band
  // 11 holds S1 with all three.
  tranches[0] = 3;
  tranches[7] = 1;
  tranches[11] = 1;
  EXPECT_EQ(r.Tranches, tranches);
}

TEST(RapportAlertes, TranchesDesParts) {
  struct TCas {
    std::int64_t Vues, Recues;
    std::size_t Tranche;
  };
  // A station that saw nothing falls in band 0 and one that saw everything in band 11, even with
  // seven of seven. One of 100 and one of 10 already land in different bands.
  const TCas cas[] = {{0, 5, 0}, {1, 100, 1}, {1, 10, 2}, {99, 100, 10}, {1, 2, 6}, {7, 7, 11}};
  for (const TCas& c : cas) {
    EXPECT_EQ(TrancheVues(c.Vues, c.Recues), c.Tranche) << c.Vues << "/" << c.Recues;
  }
}

TEST(PageRapport, TextesEtNombresEnFrancais) {
  struct TCas {
    std::string Obtenu, Attendu;
  };
  // The expected texts are written as bytes, so the checks do not depend on how the source file is
  // encoded. In the third row the bytes 0x1B and 0x07 become '?' and each 0xE9 becomes a two-byte
  // sequence. PartFrancaise(0, 0) gives the same text as a missing delay.
  const TCas cas[] = {
      {TexteHtml("<script>alert('x')</script>"), "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {TexteHtml("a&b \"c\""), "a&amp;b &quot;c&quot;"},
      {TexteHtml("PC\x1B]0;x\x07 \xE9t\xE9"), "PC?]0;x? \xC3\xA9t\xC3\xA9"},
      {EntierFrancais(0), "0"},
      {EntierFrancais(999), "999"},
      {EntierFrancais(1234567), "1\xE2\x80\xAF"
                                "234\xE2\x80\xAF"
                                "567"},
      {EntierFrancais(-1234), "-1\xE2\x80\xAF"
                              "234"},
      {PourcentFrancais(9234), "92,3\xC2\xA0%"},
      {PourcentFrancais(10000), "100,0\xC2\xA0%"},
      {PartFrancaise(2, 3), "66,7\xC2\xA0%"},
      {PartFrancaise(0, 0), "\xE2\x80\x94"},
      {DelaiFrancais(42), "42\xC2\xA0s"},
      {DelaiFrancais(185), "3\xC2\xA0min\xC2\xA0"
                           "05\xC2\xA0s"},
      {DelaiFrancais(7500), "2\xC2\xA0h\xC2\xA0"
                            "05\xC2\xA0min"},
      {DelaiFrancais(90000), "1\xC2\xA0j\xC2\xA0"
                             "01\xC2\xA0h"},
      {DelaiFrancais(std::nullopt), "\xE2\x80\x94"},
  };
  for (const TCas& c : cas) {
    EXPECT_EQ(c.Obtenu, c.Attendu);
  }
}

// The page names what the traces hold only as text, and fetches nothing.
TEST_F(RapportAlertesTest, PageAutonomeEtTextesEchappes) {
  std::ostringstream page;
  // The directory mixes markup, valid UTF-8, a control byte and a byte that is not text, so each
  // case of the escaping is exercised.
  EcritPageRapport(page, AnalyseRapport(FGroupes),
                   {"/srv/<traces>/\xC3\xA9t\xC3\xA9\x01\xFF", "18/12/2026 00:45:12", "PC-<A>"},
                   {});
  const std::string html = page.str();
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"fr\">"));
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // The station name with markup from the traces must appear only escaped, inside a table cell.
  EXPECT_NE(html.find("<td class=\"t\">&lt;b&gt;S5&lt;/b&gt;</td>"), std::string::npos);
  EXPECT_NE(html.find("a&amp;b"), std::string::npos);
  // The directory is UTF-8, shown once decoded; what is not text is not passed on.
  EXPECT_NE(html.find("<span class=\"chemin\" id=\"repertoire\">/srv/&lt;traces&gt;/"
                      "\xC3\xA9t\xC3\xA9?\xEF\xBF\xBD</span>, rapport fait le <time "
                      "id=\"genere\">18/12/2026 00:45:12</time> sur l'ordinateur <span "
                      "id=\"ordinateur\">PC-&lt;A&gt;</span>"),
            std::string::npos);
  for (const char* externe : {"http:", "https:", "src=", "url(", "@import"}) {
    // The SVG namespace is a name, not a resource.
    std::string reste = html;
    for (std::size_t i;
         (i = reste.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;) {
      // 34 is the length of the whole xmlns attribute. It is erased before searching so that its
      // URL is not counted as a fetched resource.
      reste.erase(i, 34);
    }
    EXPECT_EQ(reste.find(externe), std::string::npos) << externe;
  }
  // Every chart has its title and its text equivalent.
  for (const char* id : {"graphique-alertes", "graphique-parts", "graphique-delais",
                         "graphique-courbes", "graphique-repartition"}) {
    EXPECT_NE(html.find(std::string("<title id=\"") + id + "-titre\">"), std::string::npos) << id;
    EXPECT_NE(html.find(std::string("<desc id=\"") + id + "-desc\">"), std::string::npos) << id;
  }
}

TEST(PageRapport, PeriodeSansAlerte) {
  std::ostringstream page;
  // An empty report over a given period must still close the page and draw no chart.
  EcritPageRapport(page, {}, {"/srv/traces", "18/12/2026 00:45:12", "PC"}, {45000, 45001});
  const std::string html = page.str();
  EXPECT_NE(html.find("Aucune alerte dans la p\xC3\xA9riode."), std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

} // namespace
