#include "support/AllocationsDefaillantes.h"
#include "support/CacheTemporaire.h"
#include "support/Portable.h"
#include "support/RepertoireTemporaire.h"
#include "trace/CacheTraces.h"
#include "trace/ChargeurTraces.h"
#include "trace/TracesAlertes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>

using allocations_defaillantes::OctetsVivants;
using allocations_defaillantes::TEchecArme;

namespace {

// Every allocation of a load fails in turn, on one thread or with readers on several: the load
// never throws, and it keeps whole files only (a file is all its lines or none), in file order.
TEST(LitTracesAlertes, UneAllocationRefuseeNeLaisseQueDesFichiersEntiers) {
  RepertoireTemporaire repertoire;
  std::map<std::string, std::size_t> lignesParStation;
  for (int f = 0; f < 4; ++f) {
    std::string texte;
    const std::string station = "PC" + std::to_string(f);
    for (int l = 0; l < 30; ++l) {
      texte +=
          "05/03/2024 14:30:" + std::to_string(10 + l) + "  " + station + " [10.0.0.1] ; U\r\n";
    }
    lignesParStation[station] = 30;
    repertoire.Ecrit("Alertes" + std::to_string(f) + ".log", texte);
  }
  struct Cas {
    const char* Nom;
    TReglagesChargement Reglages;
  };
  for (const Cas& c : {Cas{"one file at a time", {}}, Cas{"small pieces", {7}}}) {
    SCOPED_TRACE(c.Nom);
    for (long avant = 0;; ++avant) {
      SCOPED_TRACE(avant);
      TListeAlertes liste;
      std::string message = "ancien";
      std::int32_t code = -1;
      TEchecArme echec(avant);
      EXPECT_NO_THROW(code = LitTracesAlertes(repertoire.Chemin(), liste, message, c.Reglages));
      const bool echouee = echec.Desarme();
      if (code != 0) {
        // Only the enumeration itself may fail, and then with its message and no entry.
        EXPECT_EQ(code, 8);
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(liste.empty());
      } else {
        EXPECT_EQ(message, "");
        std::map<std::string, std::size_t> vus;
        std::string precedente;
        for (const TUneAlerte* a : liste) {
          const std::string station(a->Station);
          EXPECT_LE(precedente, station);
          precedente = station;
          ++vus[station];
        }
        for (const auto& [station, nombre] : vus) {
          EXPECT_EQ(nombre, lignesParStation[station]) << station;
        }
        if (!echouee) {
          EXPECT_EQ(vus, lignesParStation);
          break;
        }
      }
      ASSERT_LT(avant, 10000);
    }
  }
}

// Every allocation of a sort fails in turn, while the sort may be using the list's own memory:
// the entries still come out complete and in order.
TEST(TrieAlertes, UneAllocationRefuseeLaisseLaListeEntiereEtTriee) {
  TListeAlertes liste;
  const char* const stations[] = {"PC3", "PC1", "PC20", "PC2"};
  for (int i = 0; i < 400; ++i) {
    TUneAlerte* alerte = liste.NouvelleAlerte();
    alerte->DateEnvoi = 45000 + (i * 37 % 11) / 24.0;
    alerte->Station = stations[i * 7 % 4];
    alerte->DateVue = i % 3 == 0 ? "vue" : "";
    liste.Entrees().push_back(alerte);
  }
  const std::vector<TUneAlerte*> depart = liste.Entrees();
  std::vector<TUneAlerte*> attendu = depart;
  std::stable_sort(attendu.begin(), attendu.end(), [](const TUneAlerte* a, const TUneAlerte* b) {
    return CompareAlertes(*a, *b) < 0;
  });
  for (const unsigned fils : {1u, 2u}) {
    for (long avant = 0;; ++avant) {
      SCOPED_TRACE(testing::Message() << fils << " fil(s), échec " << avant);
      liste.Entrees() = depart;
      TEchecArme echec(avant);
      EXPECT_NO_THROW(TrieEntrees(liste.Entrees(), fils));
      const bool echouee = echec.Desarme();
      EXPECT_TRUE(liste.Entrees() == attendu);
      if (!echouee) {
        break;
      }
      ASSERT_LT(avant, 1000);
    }
  }
}

// The rows of a loader, one line each, in their order.
std::vector<std::string> Decrit(const TChargeurTraces& chargeur) {
  std::vector<std::string> lignes;
  for (const std::uint32_t l : chargeur.Ordre()) {
    char tampon[19];
    const TUneAlerte a = chargeur.Lignes().Entree(l, tampon);
    lignes.push_back(std::string(a.DateTexte) + "|" + std::string(a.Station) + "|" +
                     std::string(a.AdresseIP) + "|" + std::string(a.Utilisateurs) + "|" +
                     std::string(a.DateVue));
  }
  return lignes;
}

// The file of a line described by Decrit: the users' number is the file's, times 1000, plus the
// line's.
char Fichier(const std::string& ligne) {
  return ligne[ligne.find("|U") + 2];
}

// Every allocation of a start from the cache fails in turn, on the reading's thread or only on
// the thread that checks the sections taken from the file: the start never throws nor ends the
// process, and it gives what a load without the cache gives (but for a file that memory failed,
// passed over whole as a full load passes it over), or the message of a full load that memory
// failed.
TEST(TChargeurTraces, UneAllocationRefuseeAuDemarrageDepuisLeCacheDonneUnChargementComplet) {
  CacheTemporaire cache;
  RepertoireTemporaire repertoire;
  for (int f = 0; f < 3; ++f) {
    std::string texte;
    for (int l = 0; l < 200; ++l) {
      texte += "05/03/2024 14:" + std::to_string(10 + f) + ":" + std::to_string(10 + l % 50) +
               "  PC" + std::to_string(l % 7) + " [10.0.0." + std::to_string(l) + "] ; U" +
               std::to_string(1000 + f * 1000 + l) + (l % 3 == 0 ? " ; 05/03/2024 15:00:00" : "") +
               "\r\n";
    }
    repertoire.Ecrit("Alertes" + std::to_string(f) + ".log", texte);
  }
  TReglagesChargement sans, lecture, ecriture;
  lecture.Cache = TUsageCache::Lecture;
  ecriture.Cache = TUsageCache::LectureEcriture;
  std::string message;
  std::vector<std::string> attendu;
  {
    TChargeurTraces reference(sans), premier(ecriture);
    ASSERT_EQ(reference.Rafraichit(repertoire.Chemin(), message), 0) << message;
    ASSERT_EQ(premier.Rafraichit(repertoire.Chemin(), message), 0) << message;
    attendu = Decrit(reference);
  }
  AttendEcrituresCache();
  ASSERT_FALSE(std::filesystem::is_empty(cache.Dossier()));
  std::size_t depuisCache = 0;
  for (const bool horsDuFil : {true, false}) {
    for (long avant = 0;; ++avant) {
      SCOPED_TRACE(testing::Message()
                   << (horsDuFil ? "checking thread" : "any thread") << ", failure " << avant);
      TChargeurTraces chargeur(lecture);
      message.clear();
      std::int32_t code = -1;
      TEchecArme echec(avant, horsDuFil);
      EXPECT_NO_THROW(code = chargeur.Rafraichit(repertoire.Chemin(), message));
      const bool echouee = echec.Desarme();
      depuisCache += chargeur.DepuisCache() ? 1 : 0;
      if (code == 0) {
        EXPECT_EQ(message, "");
        const std::vector<std::string> lues = Decrit(chargeur);
        std::set<char> fichiers;
        for (const std::string& ligne : lues) {
          fichiers.insert(Fichier(ligne));
        }
        std::vector<std::string> gardees;
        std::copy_if(attendu.begin(), attendu.end(), std::back_inserter(gardees),
                     [&](const std::string& ligne) { return fichiers.count(Fichier(ligne)) != 0; });
        EXPECT_EQ(lues, gardees);
        if (horsDuFil) {
          // The checking thread holds no file: its failure never costs one.
          EXPECT_EQ(lues, attendu);
        }
      } else {
        EXPECT_EQ(code, 8);
        EXPECT_FALSE(message.empty());
      }
      if (!echouee) {
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(chargeur.DepuisCache());
        break;
      }
      ASSERT_LT(avant, 20000);
    }
  }
  // Some failures left the start from the cache standing, others made it a full load.
  EXPECT_GT(depuisCache, 2u);
}

// A refresh that finds a file it cannot read, as a follow on Windows meets the file being
// written at every refresh, keeps the memory that it holds as it was, however many times.
TEST(TChargeurTraces, UnFichierIllisibleNeFaitPasCroitreLaMemoire) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  const portable::FichierIllisible illisible(repertoire.Chemin() + "/Alertes-en-cours.log");
  TChargeurTraces chargeur;
  const auto rafraichit = [&](int fois) {
    for (int i = 0; i < fois; ++i) {
      std::string message;
      ASSERT_EQ(chargeur.Rafraichit(repertoire.Chemin(), message), 0) << message;
    }
  };
  rafraichit(10);
  const long long avant = OctetsVivants();
  rafraichit(100);
  EXPECT_EQ(OctetsVivants(), avant);
  EXPECT_EQ(chargeur.Ordre().size(), 1u);
}

} // namespace
