/*
 * Tests the trace generator: the same parameters and seed give the same bytes, and a change of
 * seed changes them. The generated lines are parsed back and checked against the summary the
 * generator returns. Out-of-range parameters are refused, and existing traces are left untouched
 * unless `Ecrase` is set. A directory that cannot be made is reported with the system's own
 * message. `Contenus` snapshots a directory so that two runs can be compared as whole maps.
 */
#include "GenerateurTraces.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "support/RepertoireTemporaire.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

// Maps each directory entry's file name to its raw bytes; as a std::map it compares equal only
// when every name and every content match.
std::map<std::string, std::string> Contenus(const std::string& repertoire) {
  std::map<std::string, std::string> contenus;
  for (const auto& entree : std::filesystem::directory_iterator(repertoire)) {
    std::ifstream fichier(entree.path(), std::ios::binary);
    contenus[entree.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(fichier), {});
  }
  return contenus;
}

TEST(GenereTraces, MemesOptionsMemesOctetsEtDesLignesVraisemblables) {
  TParametresTraces p;
  p.Alertes = 60;
  p.Stations = 15;
  p.Fichiers = 3;
  p.Graine = 42;
  RepertoireTemporaire a, b, c;
  TBilanTraces bilan, autre;
  std::string erreur;
  p.Repertoire = a.Chemin();
  ASSERT_TRUE(GenereTraces(p, bilan, erreur)) << erreur;
  p.Repertoire = b.Chemin();
  ASSERT_TRUE(GenereTraces(p, autre, erreur)) << erreur;
  // Only the seed differs for `c`; `autre` is overwritten here, so only `bilan` from the run into
  // `a` is checked below.
  p.Repertoire = c.Chemin();
  p.Graine = 43;
  ASSERT_TRUE(GenereTraces(p, autre, erreur)) << erreur;

  const auto contenus = Contenus(a.Chemin());
  EXPECT_EQ(contenus, Contenus(b.Chemin()));
  EXPECT_NE(contenus, Contenus(c.Chemin()));
  ASSERT_EQ(contenus.size(), 3u);
  EXPECT_TRUE(contenus.count("Alertes-2024-01.log") && contenus.count("Alertes-2024-02.log") &&
              contenus.count("Alertes.log"));

  std::int64_t lignes = 0, refusees = 0, vues = 0, accentuees = 0;
  for (const auto& [nom, contenu] : contenus) {
    // Every file must end with a CRLF line end.
    EXPECT_EQ(contenu.substr(contenu.size() - 2), "\r\n") << nom;
    DecoupeLignes(contenu, [&](std::string_view ligne) {
      ++lignes;
      // Lines holding any of these four single-byte letters count as accented.
      accentuees += ligne.find_first_of("\xE9\xE8\xE7\xC9") != std::string_view::npos;
      TUneAlerte alerte;
      if (!AnalyseLigneAlerte(alerte, ligne)) {
        ++refusees;
        return;
      }
      // A seen date must parse and must not fall before the send date.
      if (!alerte.DateVue.empty()) {
        ++vues;
        double vue = 0;
        ASSERT_TRUE(TexteVersDateHeure(alerte.DateVue, vue)) << ligne;
        EXPECT_GE(vue, alerte.DateEnvoi) << ligne;
      }
    });
  }
  // The counts found by parsing must equal the generator's summary; with seed 42 and these
  // parameters, exactly 9 lines are rejected.
  EXPECT_EQ(lignes, bilan.Lignes);
  EXPECT_EQ(refusees, bilan.Rejets);
  EXPECT_EQ(refusees, 9);
  EXPECT_EQ(vues, bilan.Vues);
  EXPECT_GT(vues, 0);
  EXPECT_GT(accentuees, 0);
}

TEST(GenereTraces, RefuseLesParametresHorsLimites) {
  RepertoireTemporaire repertoire;
  TParametresTraces p;
  p.Repertoire = repertoire.Chemin();
  TBilanTraces bilan;
  std::string erreur;
  // Each bad value is tried alone: zero stations, then a seen share above 1.
  p.Stations = 0;
  EXPECT_FALSE(GenereTraces(p, bilan, erreur));
  p.Stations = 5;
  p.PartVues = 1.5;
  EXPECT_FALSE(GenereTraces(p, bilan, erreur));
  EXPECT_FALSE(erreur.empty());
}

// Pointed at real traces, the generator writes nothing unless told to replace them; the name is
// matched as the history matches it, whatever the case of its letters.
TEST(GenereTraces, NEcrasePasDesTracesSansLeDemander) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("ALERTES-vraies.LOG", "vraies traces\r\n");
  TParametresTraces p;
  p.Repertoire = repertoire.Chemin();
  TBilanTraces bilan;
  std::string erreur;
  EXPECT_FALSE(GenereTraces(p, bilan, erreur));
  EXPECT_EQ(erreur, repertoire.Chemin() +
                        " contient déjà des traces (ALERTES-vraies.LOG) : rien n'est écrit ; "
                        "--ecrase les remplace");
  const auto contenus = Contenus(repertoire.Chemin());
  EXPECT_EQ(contenus.size(), 1u);
  EXPECT_EQ(contenus.begin()->second, "vraies traces\r\n");
  p.Ecrase = true;
  EXPECT_TRUE(GenereTraces(p, bilan, erreur)) << erreur;
  EXPECT_EQ(Contenus(repertoire.Chemin()).size(), 4u);
}

// A directory that cannot be made is said in the system's French words, as everywhere else.
TEST(GenereTraces, LesErreursDuSystemeEnFrancais) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("fichier");
  TParametresTraces p;
  // The path runs through a regular file, so creation fails with path-not-found, whose system text
  // is converted from the ANSI code page to UTF-8.
  p.Repertoire = repertoire.Chemin() + "/fichier/traces";
  TBilanTraces bilan;
  std::string erreur;
  EXPECT_FALSE(GenereTraces(p, bilan, erreur));
  EXPECT_EQ(erreur,
            "impossible de créer " + p.Repertoire + " : " +
                platform::AnsiToUtf8(platform::SystemMessage(platform::kErrorPathNotFound)));
}

} // namespace
