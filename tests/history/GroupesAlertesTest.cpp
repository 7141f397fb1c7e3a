/*
 * Tests the grouping of alert entries. Entries come in sorted order and are cut into groups
 * wherever the date text changes; a seen line takes the place of the nearest earlier unseen row of
 * the same station and users, or else adds a row. GroupeAlertes is checked on hand-made cases and
 * on a large load against a slow reference. ChargeGroupes is checked reading and ordering a trace
 * directory. EcritGroupes and LitGroupes are checked to round-trip groups and to refuse every
 * damaged byte image.
 */
#include "history/GroupesAlertes.h"

#include "platform/Ansi.h"
#include "support/RepertoireTemporaire.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

// One entry of a load, in the order that TrieAlertes gives.
struct TEntree {
  const char* DateTexte;
  const char* Station;
  const char* Utilisateurs;
  const char* DateVue;
  // Has a default so most cases leave it out; only the cases that test which row's address
  // survives a merge give their own.
  const char* AdresseIP = "10.0.0.1";
};

// Nom also becomes the gtest parameter name through the generator below, so it must stay made of
// letters and digits only.
struct TCas {
  const char* Nom;
  std::vector<TEntree> Entrees;
  // One text per group: its date, then each row as station/address/users/seen date.
  std::vector<std::string> Groupes;
};

std::string Decrit(const GroupeAlerte& groupe) {
  std::string texte(groupe.DateTexte);
  for (const TUneAlerte& a : groupe.Entrees()) {
    texte += " | ";
    texte += std::string(a.Station) + "/" + std::string(a.AdresseIP) + "/" +
             std::string(a.Utilisateurs) + "/" + std::string(a.DateVue);
  }
  return texte;
}

const char* const D1 = "05/03/2024 14:30:12";
const char* const D2 = "06/03/2024 09:00:00";
// The same instant as D1, written otherwise.
const char* const D1Bis = "5/03/2024 14:30:012";
const char* const Vu = "05/03/2024 14:35:40";
const char* const Vu2 = "05/03/2024 15:00:00";

// For example, in LEnvoiLePlusProcheDeLaFinEstRemplace the sent rows A and B are followed by the
// seen row C. C takes B's place because B is nearer the end, so A stays.
const TCas kCas[] = {
    {"UnGroupeParDate",
     {{D1, "PC1", "U1", ""}, {D1, "PC2", "U2", ""}, {D2, "PC1", "U1", ""}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/ | PC2/10.0.0.1/U2/",
      "06/03/2024 09:00:00 | PC1/10.0.0.1/U1/"}},
    {"LaLigneVueRemplaceLEnvoiEtGardeSonAdresse",
     {{D1, "PC1", "U1", ""}, {D1, "PC1", "U1", Vu, "10.9.9.9"}, {D1, "PC2", "U2", ""}},
     {"05/03/2024 14:30:12 | PC1/10.9.9.9/U1/05/03/2024 14:35:40 | PC2/10.0.0.1/U2/"}},
    {"AutresUtilisateursNonFusionnes",
     {{D1, "PC1", "U1", ""}, {D1, "PC1", "U2", Vu}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/ | PC1/10.0.0.1/U2/05/03/2024 14:35:40"}},
    {"VueSansEnvoiFaitSaLigne",
     {{D1, "PC1", "U1", Vu}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/05/03/2024 14:35:40"}},
    {"DeuxiemeVueAjoutee",
     {{D1, "PC1", "U1", ""}, {D1, "PC1", "U1", Vu}, {D1, "PC1", "U1", Vu2}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/05/03/2024 14:35:40 | "
      "PC1/10.0.0.1/U1/05/03/2024 15:00:00"}},
    {"LEnvoiLePlusProcheDeLaFinEstRemplace",
     {{D1, "PC1", "U1", "", "A"}, {D1, "PC1", "U1", "", "B"}, {D1, "PC1", "U1", Vu, "C"}},
     {"05/03/2024 14:30:12 | PC1/A/U1/ | PC1/C/U1/05/03/2024 14:35:40"}},
    {"LaCasseDistingueLesOrdinateurs",
     {{D1, "PC1", "U1", ""}, {D1, "PC1", "u1", Vu}, {D1, "pc1", "U1", Vu}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/ | PC1/10.0.0.1/u1/05/03/2024 14:35:40 | "
      "pc1/10.0.0.1/U1/05/03/2024 14:35:40"}},
    {"UneVueNeFusionnePasAvecLeGroupePrecedent",
     {{D1, "PC1", "U1", ""}, {D2, "PC1", "U1", Vu}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/",
      "06/03/2024 09:00:00 | PC1/10.0.0.1/U1/05/03/2024 14:35:40"}},
    {"DeuxTextesDeLaMemeDateSEntrelacent",
     {{D1, "PC1", "U1", ""}, {D1Bis, "PC2", "U2", ""}, {D1, "PC3", "U3", ""}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/", "5/03/2024 14:30:012 | PC2/10.0.0.1/U2/",
      "05/03/2024 14:30:12 | PC3/10.0.0.1/U3/"}},
    {"LesFusionsRaccourcissentChaqueGroupe",
     {{D1, "PC1", "U1", ""},
      {D1, "PC1", "U1", Vu},
      {D1, "PC2", "U2", ""},
      {D1, "PC2", "U2", Vu2},
      {D2, "PC1", "U1", ""},
      {D2, "PC1", "U1", Vu},
      {D2, "PC3", "U3", ""}},
     {"05/03/2024 14:30:12 | PC1/10.0.0.1/U1/05/03/2024 14:35:40 | "
      "PC2/10.0.0.1/U2/05/03/2024 15:00:00",
      "06/03/2024 09:00:00 | PC1/10.0.0.1/U1/05/03/2024 14:35:40 | PC3/10.0.0.1/U3/"}},
    {"AucuneEntree", {}, {}},
};

// Adds the entries to the list, in order, as the trace reader would.
void Remplit(TListeAlertes& liste, std::span<const TEntree> entrees) {
  for (const TEntree& e : entrees) {
    // The list hands out each entry. The pointer is then appended to Entrees, so Entrees keeps the
    // order of `entrees`.
    TUneAlerte* alerte = liste.NouvelleAlerte();
    alerte->DateTexte = e.DateTexte;
    alerte->Station = e.Station;
    alerte->Utilisateurs = e.Utilisateurs;
    alerte->DateVue = e.DateVue;
    alerte->AdresseIP = e.AdresseIP;
    liste.Entrees().push_back(alerte);
  }
}

// A case shows as its name in test listings, not as the bytes of the structure.
void PrintTo(const TCas& cas, std::ostream* os) {
  *os << cas.Nom;
}

class GroupeAlertesCas : public testing::TestWithParam<TCas> {};

TEST_P(GroupeAlertesCas, GroupeEtFusionne) {
  const TCas& cas = GetParam();
  TListeAlertes liste;
  Remplit(liste, cas.Entrees);
  const TGroupesAlertes groupes = GroupeAlertes(liste);
  std::vector<std::string> obtenus;
  for (const auto& groupe : groupes) {
    const TEntreesGroupe entrees = groupe->Entrees();
    // Checks each group's counters against its rows: Lignes is the row count and Vues the count of
    // rows with a seen date.
    EXPECT_FALSE(entrees.empty());
    EXPECT_EQ(groupe->Lignes, entrees.size());
    EXPECT_EQ(groupe->Vues, std::count_if(entrees.begin(), entrees.end(),
                                          [](const TUneAlerte& a) { return !a.DateVue.empty(); }));
    obtenus.push_back(Decrit(*groupe));
  }
  EXPECT_EQ(obtenus, cas.Groupes);
  // The grouping is expected to take the entries out of the list, leaving it empty.
  EXPECT_TRUE(liste.empty());
}

INSTANTIATE_TEST_SUITE_P(Cas, GroupeAlertesCas, testing::ValuesIn(kCas),
                         [](const auto& info) { return std::string(info.param.Nom); });

TEST(ChargeGroupes, OrdonneLesFichiersPuisGroupe) {
  RepertoireTemporaire repertoire;
  // The seen line comes first in the files; the order puts it after its sent line.
  repertoire.Ecrit("Alertes2.log", "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2 ; 05/03/2024 "
                                   "14:40:00\r\n06/03/2024 09:00:00  PC1 [10.0.0.1] ; U1\r\n");
  repertoire.Ecrit("Alertes1.log", "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2\r\nligne illisible\r\n"
                                   "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  // Starts non-empty so the test shows that a successful load clears the message.
  std::string message = "ancien";
  const TGroupesAlertes groupes = ChargeGroupes(repertoire.Chemin(), message);
  EXPECT_EQ(message, "");
  ASSERT_EQ(groupes.size(), 2u);
  EXPECT_EQ(Decrit(*groupes[0]),
            "05/03/2024 14:30:12 | PC1/10.0.0.1/U1/ | PC2/10.0.0.2/U2/05/03/2024 14:40:00");
  EXPECT_EQ(Decrit(*groupes[1]), "06/03/2024 09:00:00 | PC1/10.0.0.1/U1/");
}

TEST(ChargeGroupes, RepertoireAbsentDonneLeMessageEtAucunGroupe) {
  RepertoireTemporaire repertoire;
  std::string message;
  const TGroupesAlertes groupes = ChargeGroupes(repertoire.Chemin() + "/absent", message);
  // Only the prefix is compared, in the platform's ANSI encoding, because the rest of the message
  // varies.
  EXPECT_TRUE(message.starts_with(platform::Ansi("Erreur en lisant le répertoire "))) << message;
  EXPECT_TRUE(groupes.empty());
}

TEST(ChargeGroupes, LesGroupesSurviventALaListeChargee) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  std::string message;
  TGroupesAlertes groupes = ChargeGroupes(repertoire.Chemin(), message);
  // A second load must not reuse the memory that the first groups still point into.
  TGroupesAlertes seconds = ChargeGroupes(repertoire.Chemin(), message);
  ASSERT_EQ(groupes.size(), 1u);
  EXPECT_EQ(Decrit(*groupes[0]), "05/03/2024 14:30:12 | PC1/10.0.0.1/U1/");
  VideGroupes(groupes);
  EXPECT_TRUE(groupes.empty());
  EXPECT_EQ(Decrit(*seconds[0]), "05/03/2024 14:30:12 | PC1/10.0.0.1/U1/");
}

// The groups kept in the cache come back as they were made; bytes that do not make groups of
// the order they come back with are refused whole.
TEST(LitGroupes, RendLesGroupesEcritsEtRefuseCeQuiNeColleParALOrdre) {
  TListeAlertes liste;
  const TEntree entrees[] = {{D1, "PC1", "U1", ""}, {D1, "PC1", "U1", Vu}, {D1, "PC2", "U2", ""},
                             {D2, "PC1", "U1", ""}, {D2, "PC3", "U3", ""}, {D2, "PC3", "U3", Vu2}};
  Remplit(liste, entrees);
  const TGroupesAlertes groupes = GroupeAlertes(liste);
  ASSERT_EQ(groupes.size(), 2u);
  // The groups are written and read against the same line table, since the bytes refer to it.
  const TLignesTraces& lignes = *groupes.Source;
  const std::string octets = EcritGroupes(lignes, groupes.Liste);

  std::vector<GroupeAlerte> lus;
  ASSERT_TRUE(LitGroupes(octets, lignes, lus));
  ASSERT_EQ(lus.size(), groupes.size());
  for (std::size_t g = 0; g < lus.size(); ++g) {
    EXPECT_EQ(Decrit(lus[g]), Decrit(*groupes[g]));
    EXPECT_EQ(lus[g].DateEnvoi, groupes[g]->DateEnvoi);
    EXPECT_EQ(lus[g].Premier, groupes[g]->Premier);
    EXPECT_EQ(lus[g].Lignes, groupes[g]->Lignes);
    EXPECT_EQ(lus[g].Vues, groupes[g]->Vues);
  }

  // Each group: send date (4 bytes), places, entries, seen rows (8 bytes each), after a count.
  struct TAbime {
    const char* Nom;
    std::size_t Ou;
    std::uint64_t Valeur;
    std::size_t Taille;
  };
  // From the layout above: the group count sits at 0, the first group's date at 8, places at 12,
  // entries at 20 and seen rows at 28, and the second group starts at 36. For example, "un groupe
  // de plus" writes 3 over the count of 2.
  const TAbime abimes[] = {
      {"un groupe de plus", 0, 3, 8},
      {"un groupe de moins", 0, 1, 8},
      {"nombre immense", 0, ~std::uint64_t{0}, 8},
      {"date d'envoi hors des tables", 8, 1000, 4},
      {"date d'envoi d'un autre groupe", 8, 1, 4},
      {"aucune place", 12, 0, 8},
      {"places sur le groupe suivant", 12, 4, 8},
      {"places au-dela de l'ordre", 12, 7, 8},
      {"places sans fin", 12, ~std::uint64_t{0}, 8},
      {"plus d'entrees que de places", 20, 4, 8},
      {"plus de vues que de places", 28, 4, 8},
      {"le second groupe deborde", 36 + 4, 4, 8},
      {"le second groupe s'arrete avant la fin", 36 + 4, 2, 8},
      {"deux groupes de la meme date", 36, 0, 4},
  };
  for (const TAbime& abime : abimes) {
    SCOPED_TRACE(abime.Nom);
    std::string change = octets;
    // Keeps every damage inside the written bytes.
    ASSERT_LE(abime.Ou + abime.Taille, change.size());
    std::memcpy(change.data() + abime.Ou, &abime.Valeur, abime.Taille);
    // Cleared so that the next check shows a refused read leaves nothing behind.
    lus.clear();
    EXPECT_FALSE(LitGroupes(change, lignes, lus));
    EXPECT_TRUE(lus.empty());
  }
  // Every shorter prefix, down to empty, must be refused, as must trailing bytes after the last
  // group.
  for (std::size_t n = 0; n < octets.size(); ++n) {
    EXPECT_FALSE(LitGroupes(octets.substr(0, n), lignes, lus)) << n;
  }
  EXPECT_FALSE(LitGroupes(octets + std::string(4, '\0'), lignes, lus));
}

// The grouping as the design states it, one entry at a time with the full backward search: the
// reference that the fast grouping of a large load must match.
std::vector<std::vector<const TUneAlerte*>>
GroupesDeReference(const std::vector<TUneAlerte*>& ordre) {
  std::vector<std::vector<const TUneAlerte*>> groupes;
  // Starts at a text that none of the test dates have, so the first entry opens the first group.
  std::string_view cle = "\x01";
  for (const TUneAlerte* e : ordre) {
    // Only adjacent equal texts share a group, so a date text that comes back later opens a new
    // one.
    if (e->DateTexte != cle) {
      cle = e->DateTexte;
      groupes.emplace_back();
    }
    auto& g = groupes.back();
    auto x = g.end();
    if (!e->DateVue.empty()) {
      // The search runs backward for an unseen row with the same station and users; the address is
      // not compared. base() points one past the match, and begin() means nothing was found. For
      // example, in [A, B] with both matching, the match is B, and x - 1 is B.
      x = std::find_if(g.rbegin(), g.rend(), [&](const TUneAlerte* a) {
            return a->DateVue.empty() && a->Station == e->Station &&
                   a->Utilisateurs == e->Utilisateurs;
          }).base();
      x = x == g.begin() ? g.end() : x - 1;
    }
    // A row that is unseen, or that has no match, is appended. A match is overwritten where it
    // stands, so it keeps its place in the group.
    if (x == g.end()) {
      g.push_back(e);
    } else {
      *x = e;
    }
  }
  return groupes;
}

// The texts of an entry, to compare entries made from rows with those they were made from.
std::string Textes(const TUneAlerte& a) {
  // Unlike Decrit, this includes the date, since entries are compared one by one outside their
  // group.
  return std::string(a.DateTexte) + "/" + std::string(a.Station) + "/" + std::string(a.AdresseIP) +
         "/" + std::string(a.Utilisateurs) + "/" + std::string(a.DateVue);
}

TEST(GroupeAlertes, UnGrandChargementDonneLesGroupesDeLaRegle) {
  // Thousands of entries in runs of many stations. Per station: sent lines, seen lines that
  // match, seen lines of other users, and seen lines without any sent line.
  std::vector<std::string> textes;
  // The views below point into these strings, so textes must never reallocate. Only 125 texts are
  // added, well under the 2000 reserved.
  textes.reserve(2000);
  auto texte = [&](std::string t) -> std::string_view { return textes.emplace_back(std::move(t)); };
  std::vector<std::string_view> dates, stations, utilisateurs;
  for (int d = 0; d < 101; ++d) {
    // Day 10 + d % 18 and second 10 + d % 50 repeat together only every 450 values, and d = 100
    // moves to month 02, so all 101 dates differ. For example, d = 0 gives "10/01/2024 10:00:10".
    dates.push_back(texte(std::to_string(10 + d % 18) + "/0" + std::to_string(1 + d / 100) +
                          "/2024 10:00:" + std::to_string(10 + d % 50)));
  }
  for (int s = 0; s < 21; ++s) {
    stations.push_back(texte("PC" + std::to_string(1000 + s)));
  }
  utilisateurs = {texte("U1"), texte("U2")};
  const std::string_view vu = texte("01/01/2025 08:00:00");

  TListeAlertes liste;
  auto ajoute = [&](std::string_view date, std::string_view station, std::string_view users,
                    std::string_view dateVue) {
    TUneAlerte* a = liste.NouvelleAlerte();
    a->DateTexte = date;
    a->Station = station;
    a->Utilisateurs = users;
    a->DateVue = dateVue;
    liste.Entrees().push_back(a);
  };
  for (std::size_t d = 0; d < dates.size(); ++d) {
    for (std::size_t s = 0; s < stations.size(); ++s) {
      // k picks each station's pattern. 0: one sent line. 1: two sent, one seen. 2: sent by U1,
      // seen by U2. 3: two sent, two seen. 4: seen only. For example, d = 0 and s = 4 gives k = 4.
      const std::size_t k = (d * 7 + s) % 5;
      if (k != 4) {
        ajoute(dates[d], stations[s], utilisateurs[0], "");
      }
      if (k == 1 || k == 3) {
        ajoute(dates[d], stations[s], utilisateurs[0], ""); // two sent lines, one seen
      }
      if (k != 0) {
        ajoute(dates[d], stations[s], utilisateurs[k == 2 ? 1 : 0], vu);
      }
      if (k == 3) {
        ajoute(dates[d], stations[s], utilisateurs[0], vu); // a second seen line
      }
    }
  }
  // 101 dates times 21 stations already give 2121 entries, each with at least one line.
  ASSERT_GT(liste.size(), 2000u);
  // Computed before GroupeAlertes, which empties the list.
  const auto reference = GroupesDeReference(liste.Entrees());

  const TGroupesAlertes groupes = GroupeAlertes(liste);
  ASSERT_EQ(groupes.size(), reference.size());
  for (std::size_t g = 0; g < groupes.size(); ++g) {
    const TEntreesGroupe entrees = groupes[g]->Entrees();
    // The four-iterator form also fails when the lengths differ.
    ASSERT_TRUE(std::equal(
        entrees.begin(), entrees.end(), reference[g].begin(), reference[g].end(),
        [](const TUneAlerte& a, const TUneAlerte* b) { return Textes(a) == Textes(*b); }))
        << "groupe " << g;
    EXPECT_EQ(groupes[g]->Lignes, reference[g].size());
    EXPECT_EQ(groupes[g]->DateTexte, reference[g].front()->DateTexte);
    EXPECT_EQ(groupes[g]->Vues,
              std::count_if(reference[g].begin(), reference[g].end(),
                            [](const TUneAlerte* a) { return !a->DateVue.empty(); }));
  }
}

} // namespace
