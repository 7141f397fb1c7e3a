#include "app/CommandeHistorique.h"

#include "app/Supervision.h"
#include "support/CacheTemporaire.h"
#include "support/Portable.h"
#include "support/RegistreTemporaire.h"
#include "trace/AnalyseLigneAlerte.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Two alerts; the second has a station with an accented letter (Windows-1252 E9), users with a
// comma, a quote, a backslash and a tab, and one seen line.
const char* const kTraces =
    "05/03/2024 14:30:12  PC-B [10.0.0.2] ; UTIL02\r\n"
    "05/03/2024 14:30:12  PC-A [10.0.0.1] ; UTIL01\r\n"
    "06/03/2024 09:00:00  PC-\xE9t\xE9 [10.0.0.3] ; Jean \"Le\" Dupont, \\x\t2\r\n"
    "06/03/2024 09:00:00  PC-A [10.0.0.1] ; UTIL01\r\n"
    "06/03/2024 09:00:00  PC-A [10.0.0.1] ; UTIL01 ; 06/03/2024 09:05:00\r\n";

class CommandeHistoriqueTest : public testing::Test {
protected:
  void SetUp() override {
    FRepertoire = FRegistre.Racine() / "traces";
    std::filesystem::create_directories(FRepertoire);
    std::ofstream(FRepertoire / "Alertes.log", std::ios::binary) << kTraces;
  }

  int Lance(std::vector<std::string> args) {
    FSortie.str("");
    FErreurs.str("");
    return CommandeHistorique(args, FSortie, FErreurs);
  }

  RegistreTemporaire FRegistre;
  CacheTemporaire FCache;
  std::filesystem::path FRepertoire;
  std::ostringstream FSortie;
  std::ostringstream FErreurs;
};

struct TCas {
  std::vector<std::string> Args; // the directory is added last
  std::string Sortie;
};

TEST_F(CommandeHistoriqueTest, SortiesDesListes) {
  const TCas cas[] = {
      {{"liste"},
       "Date d'envoi\tLignes\tLignes vues\n05/03/2024 14:30:12\t2\t0\n06/03/2024 09:00:00\t2\t1\n"},
      {{"liste", "--csv"},
       "date,lignes,lignes_vues\r\n05/03/2024 14:30:12,2,0\r\n06/03/2024 09:00:00,2,1\r\n"},
      {{"--json", "liste"},
       "[\n {\"date\": \"05/03/2024 14:30:12\", \"envoi_iso\": \"2024-03-05T14:30:12\", "
       "\"lignes\": 2, \"lignes_vues\": 0},\n"
       " {\"date\": \"06/03/2024 09:00:00\", \"envoi_iso\": \"2024-03-06T09:00:00\", "
       "\"lignes\": 2, \"lignes_vues\": 1}\n]\n"},
      {{"liste", "--excel"},
       "\xEF\xBB\xBF"
       "date;lignes;lignes_vues\r\n05/03/2024 14:30:12;2;0\r\n"
       "06/03/2024 09:00:00;2;1\r\n"},
      {{"details"},
       "Stations\tIP\tUtilisateurs\tDate alerte vue\n"
       "PC-A\t10.0.0.1\tUTIL01\t06/03/2024 09:05:00\n"
       "PC-\xC3\xA9t\xC3\xA9\t10.0.0.3\tJean \"Le\" Dupont, \\x?2\t\n"},
      {{"details", "--date", "05/03/2024 14:30:12"},
       "Stations\tIP\tUtilisateurs\tDate alerte vue\nPC-A\t10.0.0.1\tUTIL01\t\n"
       "PC-B\t10.0.0.2\tUTIL02\t\n"},
      {{"details", "--csv"},
       "station,ip,utilisateurs,vue\r\nPC-A,10.0.0.1,UTIL01,06/03/2024 09:05:00\r\n"
       "PC-\xC3\xA9t\xC3\xA9,10.0.0.3,\"Jean \"\"Le\"\" Dupont, \\x\t2\",\r\n"},
      {{"details", "--json", "--date=06/03/2024 09:00:00"},
       "{\"date\": \"06/03/2024 09:00:00\", \"envoi_iso\": \"2024-03-06T09:00:00\", "
       "\"lignes\": [\n"
       "  {\"station\": \"PC-A\", \"ip\": \"10.0.0.1\", \"utilisateurs\": \"UTIL01\", "
       "\"vue\": \"06/03/2024 09:05:00\", \"vue_iso\": \"2024-03-06T09:05:00\"},\n"
       "  {\"station\": \"PC-\xC3\xA9t\xC3\xA9\", \"ip\": \"10.0.0.3\", \"utilisateurs\": "
       "\"Jean \\\"Le\\\" Dupont, \\\\x\\u00092\", \"vue\": \"\", \"vue_iso\": null}\n]}\n"},
  };
  for (const TCas& c : cas) {
    std::vector<std::string> args = c.Args;
    args.push_back(FRepertoire.string());
    EXPECT_EQ(Lance(args), 0) << args[0];
    EXPECT_EQ(FSortie.str(), c.Sortie) << args[0] << " " << args[1];
    EXPECT_EQ(FErreurs.str(), "");
  }
}

// Bytes of a trace file that a terminal would obey: an escape sequence in the station, DEL
// and an undefined byte of the code page (a C1 control once decoded) in the users, a tab in the
// address. The plain output shows each as "?", JSON escapes it, CSV keeps it in its field.
TEST_F(CommandeHistoriqueTest, CaracteresDeControleDesTraces) {
  std::filesystem::create_directories(FRepertoire / "controles");
  std::ofstream(FRepertoire / "controles" / "Alertes.log", std::ios::binary)
      << "05/03/2024 14:30:12  PC\x1B]0;pris\x07 [10.0.0.1\t] ; a\x7F\x81,b\r\n";
  const std::string dir = (FRepertoire / "controles").string();
  const TCas cas[] = {
      {{"details"},
       "Stations\tIP\tUtilisateurs\tDate alerte vue\nPC?]0;pris?\t10.0.0.1?\ta??,b\t\n"},
      {{"details", "--json"},
       "{\"date\": \"05/03/2024 14:30:12\", \"envoi_iso\": \"2024-03-05T14:30:12\", "
       "\"lignes\": [\n"
       "  {\"station\": \"PC\\u001b]0;pris\\u0007\", \"ip\": \"10.0.0.1\\u0009\", "
       "\"utilisateurs\": \"a\\u007f\\u0081,b\", \"vue\": \"\", \"vue_iso\": null}\n]}\n"},
      {{"details", "--csv"},
       "station,ip,utilisateurs,vue\r\nPC\x1B]0;pris\x07,10.0.0.1\t,\"a\x7F\xC2\x81,b\",\r\n"},
  };
  for (const TCas& c : cas) {
    std::vector<std::string> args = c.Args;
    args.push_back(dir);
    EXPECT_EQ(Lance(args), 0);
    EXPECT_EQ(FSortie.str(), c.Sortie) << args[1];
  }
}

TEST_F(CommandeHistoriqueTest, RepertoireSansAlerte) {
  std::filesystem::create_directories(FRepertoire / "vide");
  std::ofstream(FRepertoire / "vide" / "Alertes.log") << "rien d'utile\n";
  const std::string vide = (FRepertoire / "vide").string();
  EXPECT_EQ(Lance({"liste", "--json", vide}), 0);
  EXPECT_EQ(FSortie.str(), "[]\n");
  EXPECT_EQ(Lance({"details", "--json", vide}), 0);
  EXPECT_EQ(FSortie.str(), "{\"date\": null, \"envoi_iso\": null, \"lignes\": []}\n");
  EXPECT_EQ(Lance({"stations", "--json", vide}), 0);
  EXPECT_EQ(FSortie.str(), "[]\n");
  EXPECT_EQ(Lance({"details", vide}), 0);
  EXPECT_EQ(FSortie.str(), "Stations\tIP\tUtilisateurs\tDate alerte vue\n");
}

// Each command with wrong, missing and repeated options: status 2 and one line that says what
// was wrong; an unreadable directory or an unknown date: status 1 and the message.
TEST_F(CommandeHistoriqueTest, EchecsEtArgumentsIncorrects) {
  const std::string dir = FRepertoire.string();
  const std::string absent = (FRepertoire / "absent").string();
  struct TEchec {
    std::vector<std::string> Args;
    int Statut;
    std::string Erreur; // the whole first line, without " ; voir ..." for status 2
  };
  const TEchec cas[] = {
      {{"liste", absent}, 1, "Erreur en lisant le r\xC3\xA9pertoire " + absent},
      {{"stations", absent}, 1, "Erreur en lisant le r\xC3\xA9pertoire " + absent},
      {{"details", "--date", "07/03/2024 10:00:00", dir},
       1,
       "Aucune alerte envoy\xC3\xA9"
       "e le 07/03/2024 10:00:00"},
      {{"details", "--date", "traces"},
       2,
       "alertes : date invalide pour --date : \xC2\xAB traces \xC2\xBB (JJ/MM/AAAA HH:MM:SS)"},
      {{"details", "--date", "31/02/2024 10:00:00", dir},
       2,
       "alertes : date invalide pour --date : \xC2\xAB 31/02/2024 10:00:00 \xC2\xBB "
       "(JJ/MM/AAAA HH:MM:SS)"},
      {{}, 2, "alertes : commande manquante"},
      {{"efface", dir}, 2, "alertes : commande inconnue : \xC2\xAB efface \xC2\xBB"},
      {{"liste", "--xml", dir}, 2, "alertes : option inconnue : --xml"},
      {{"liste", "-x", dir}, 2, "alertes : option inconnue : -x"},
      {{"liste", dir, "autre"}, 2, "alertes : argument en trop : \xC2\xAB autre \xC2\xBB"},
      {{"liste", "--csv", "--json", dir}, 2, "alertes : --csv, --excel et --json s'excluent"},
      {{"stations", "--excel", "--csv", dir}, 2, "alertes : --csv, --excel et --json s'excluent"},
      {{"liste", "--csv", "--csv", dir},
       2,
       "alertes : option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --csv"},
      {{"liste", "--json=oui", dir}, 2, "alertes : l'option --json ne prend pas de valeur"},
      {{"liste", "--date", "05/03/2024 14:30:12", dir},
       2,
       "alertes : --date ne s'emploie qu'avec details"},
      {{"details", "--date"}, 2, "alertes : valeur manquante pour --date"},
      {{"details", "--date", "05/03/2024 14:30:12", "--date=06/03/2024 09:00:00", dir},
       2,
       "alertes : option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --date"},
      {{"details", "--tri", "date", dir},
       2,
       "alertes : colonne inconnue pour --tri : \xC2\xAB date \xC2\xBB (station, ip, "
       "utilisateurs ou vue)"},
      {{"details", "--tri"}, 2, "alertes : valeur manquante pour --tri"},
      {{"details", "--tri", "ip", "--tri", "vue", dir},
       2,
       "alertes : option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --tri"},
      {{"details", "--decroissant", dir}, 2, "alertes : --decroissant s'emploie avec --tri"},
      {{"details", "--tri", "ip", "--decroissant", "--decroissant", dir},
       2,
       "alertes : option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --decroissant"},
      {{"liste", "--tri", "ip", dir}, 2, "alertes : --tri ne s'emploie qu'avec details"},
      {{"details", "--depuis", "01/03/2024", dir},
       2,
       "alertes : --depuis ne s'emploie qu'avec stations et rapport"},
      {{"rapport", absent}, 1, "Erreur en lisant le r\xC3\xA9pertoire " + absent},
      {{"rapport", "--json", dir},
       2,
       "alertes : rapport \xC3\xA9"
       "crit une page HTML : --csv, --excel et --json ne s'emploient pas avec lui"},
      {{"liste", "--sortie", "page.html", dir},
       2,
       "alertes : --sortie ne s'emploie qu'avec rapport"},
      {{"stations", "--ouvrir", dir}, 2, "alertes : --ouvrir ne s'emploie qu'avec rapport"},
      {{"rapport", "--sortie=", dir},
       2,
       "alertes : valeur invalide pour --sortie : \xC2\xAB \xC2\xBB"},
      {{"rapport", "--ouvrir=oui", dir}, 2, "alertes : l'option --ouvrir ne prend pas de valeur"},
      {{"stations", "--depuis", "2024-03-01", dir},
       2,
       "alertes : date invalide pour --depuis : \xC2\xAB 2024-03-01 \xC2\xBB (JJ/MM/AAAA)"},
      {{"stations", "--jusqu-a", "31/02/2024", dir},
       2,
       "alertes : date invalide pour --jusqu-a : \xC2\xAB 31/02/2024 \xC2\xBB (JJ/MM/AAAA)"},
      {{"stations", "--jusqu-a", "05/03/24", dir},
       2,
       "alertes : date invalide pour --jusqu-a : \xC2\xAB 05/03/24 \xC2\xBB (JJ/MM/AAAA)"},
      {{"stations", "--depuis", "06/03/2024", "--jusqu-a", "05/03/2024", dir},
       2,
       "alertes : --depuis \xC2\xAB 06/03/2024 \xC2\xBB est apr\xC3\xA8s --jusqu-a \xC2\xAB "
       "05/03/2024 \xC2\xBB"},
      {{"stations", "--depuis"}, 2, "alertes : valeur manquante pour --depuis"},
      {{"stations", "--depuis", "01/03/2024", "--depuis", "02/03/2024", dir},
       2,
       "alertes : option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --depuis"},
      {{"liste", "--cache", "--sans-cache", dir},
       2,
       "alertes : --cache et --sans-cache s'excluent"},
      {{"rapport", "--sans-cache", "--cache", dir},
       2,
       "alertes : --cache et --sans-cache s'excluent"},
      {{"liste", "--cache=oui", dir}, 2, "alertes : l'option --cache ne prend pas de valeur"},
  };
  for (const TEchec& c : cas) {
    EXPECT_EQ(Lance(c.Args), c.Statut) << c.Erreur;
    const std::string suite = " ; voir \xC2\xAB alertes --help \xC2\xBB";
    if (c.Statut == 2) {
      EXPECT_EQ(FErreurs.str(), c.Erreur + suite + "\n");
    } else {
      EXPECT_TRUE(FErreurs.str().starts_with(c.Erreur + "\n")) << FErreurs.str();
    }
    EXPECT_EQ(FSortie.str(), "");
  }
}

// A command that reads once starts from the cache when it is valid, writes it only when asked,
// and prints the same with or without it.
TEST_F(CommandeHistoriqueTest, NEcritLeCacheQueSurDemande) {
  const std::string dir = FRepertoire.string();
  const auto fichiersCache = [this] {
    std::error_code erreur;
    return std::distance(fs::directory_iterator(FCache.Dossier(), erreur),
                         fs::directory_iterator());
  };
  ASSERT_EQ(Lance({"liste", dir}), 0);
  const std::string sansCache = FSortie.str();
  EXPECT_EQ(fichiersCache(), 0);
  ASSERT_EQ(Lance({"liste", "--sans-cache", "--cache", dir}), 2);
  EXPECT_EQ(fichiersCache(), 0);
  ASSERT_EQ(Lance({"liste", "--cache", dir}), 0);
  EXPECT_EQ(FSortie.str(), sansCache);
  EXPECT_EQ(fichiersCache(), 1);
  const fs::path cache = fs::directory_iterator(FCache.Dossier())->path();
  const auto ecrit = fs::last_write_time(cache);
  std::ofstream(FRepertoire / "Alertes.log", std::ios::binary | std::ios::app)
      << "07/03/2024 10:00:00  PC-C [10.0.0.4] ; UTIL04\r\n";
  for (const char* commande : {"liste", "details", "stations"}) {
    ASSERT_EQ(Lance({commande, dir}), 0);
    const std::string depuisCache = FSortie.str();
    ASSERT_EQ(Lance({commande, "--sans-cache", dir}), 0);
    EXPECT_EQ(depuisCache, FSortie.str()) << commande;
    if (commande == std::string("liste")) {
      // The line appended since the cache was written is there.
      EXPECT_NE(depuisCache, sansCache);
    }
  }
  // Read, never written again without --cache.
  EXPECT_EQ(fs::last_write_time(cache), ecrit);
  EXPECT_EQ(fichiersCache(), 1);
}

// With --cache, a cache that cannot be written is said on the error output, with the reason,
// and the result and the status stay those of the load; the user's folder is left as it was.
// Without --cache nothing is said.
TEST_F(CommandeHistoriqueTest, UnCacheNonEcritEstSignaleAvecCache) {
  const std::string dir = FRepertoire.string();
  ASSERT_EQ(Lance({"liste", "--sans-cache", dir}), 0);
  const std::string attendu = FSortie.str();
  const bool superUtilisateur = portable::EstSuperUtilisateur();
  struct TCas {
    const char* Nom;
    std::function<void(const CacheTemporaire&)> Prepare; // puts the folder in its state
    bool Posix;          // only where folders have POSIX permissions
    std::string Message; // what the error output says; empty: the cache is written
  };
  const fs::perms tous = fs::perms::all;
  const fs::perms lectureSeule = fs::perms::owner_read | fs::perms::owner_exec;
  const TCas cas[] = {
      {"others may write it",
       [&](const CacheTemporaire& cache) {
         fs::create_directory(cache.Dossier());
         fs::permissions(cache.Dossier(), tous);
       },
       true,
       "peut être modifié par d'autres utilisateurs : le cache des traces n'y est ni lu ni écrit"},
      {"read only for its owner",
       [&](const CacheTemporaire& cache) {
         fs::create_directory(cache.Dossier());
         fs::permissions(cache.Dossier(), lectureSeule);
       },
       true, superUtilisateur ? "" : "alertes : cache des traces non écrit dans "},
      {"a link",
       [&](const CacheTemporaire& cache) {
         fs::create_directory(cache.Racine() / "ailleurs");
         fs::create_directory_symlink(cache.Racine() / "ailleurs", cache.Dossier());
       },
       true, "n'est pas un dossier de l'utilisateur : le cache des traces n'y est ni lu ni écrit"},
      {"under a plain file",
       [&](const CacheTemporaire& cache) {
         std::ofstream(cache.Racine() / "fichier") << "x";
         cache.Redirige((cache.Racine() / "fichier" / "dessous").string());
       },
       false, "alertes : cache des traces non écrit : "},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    if (c.Posix && portable::kWindows) {
      continue;
    }
    const CacheTemporaire cache;
    c.Prepare(cache);
    std::error_code erreur;
    const fs::file_status avant = fs::symlink_status(cache.Dossier(), erreur);
    for (const char* usage : {"--cache", ""}) {
      std::vector<std::string> args = {"liste", dir};
      if (*usage != 0) {
        args.insert(args.begin() + 1, usage);
      }
      ASSERT_EQ(Lance(args), 0) << usage;
      EXPECT_EQ(FSortie.str(), attendu) << usage;
      if (*usage == 0 || c.Message.empty()) {
        EXPECT_EQ(FErreurs.str(), "") << usage;
      } else {
        const std::string erreurs = FErreurs.str();
        EXPECT_NE(erreurs.find(c.Message), std::string::npos) << erreurs;
        EXPECT_EQ(std::count(erreurs.begin(), erreurs.end(), '\n'), 1) << erreurs;
      }
    }
    const fs::file_status apres = fs::symlink_status(cache.Dossier(), erreur);
    EXPECT_EQ(apres.type(), avant.type());
    EXPECT_EQ(apres.permissions(), avant.permissions());
    if (avant.type() == fs::file_type::directory) {
      fs::permissions(cache.Dossier(), fs::perms::owner_all);
      // Nothing beside: a cache when it was written, no temporary file.
      std::vector<std::string> noms;
      for (const auto& entree : fs::directory_iterator(cache.Dossier())) {
        noms.push_back(entree.path().filename().string());
      }
      EXPECT_EQ(noms.size(), c.Message.empty() ? 1u : 0u);
    }
  }
#ifndef _WIN32
  // A file system that takes no more bytes (a full one): a process limit on the size of the
  // files it writes stands for it, whatever the user's rights.
  {
    const CacheTemporaire cache;
    struct rlimit ancienne {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit petite = ancienne;
    petite.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &petite), 0);
    const int statut = Lance({"liste", "--cache", dir});
    ::setrlimit(RLIMIT_FSIZE, &ancienne);
    std::signal(SIGXFSZ, signal);
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(FSortie.str(), attendu);
    EXPECT_NE(FErreurs.str().find("alertes : cache des traces non écrit dans "), std::string::npos)
        << FErreurs.str();
    EXPECT_TRUE(fs::is_empty(cache.Dossier()));
  }
#endif
}

// A cron job must not show a stale history without a word: each file that could not be read,
// or where a run of NUL bytes stands before other lines (which are read), gives one line on the
// error output; the status stays 0. On Windows the file that the alert server is writing,
// sharing reading, is read, and one that a program holds without sharing it is refused calmly.
TEST_F(CommandeHistoriqueTest, SignaleLesFichiersNonLus) {
  const fs::path dir = FRepertoire / "partiels";
  fs::create_directories(dir);
  std::ofstream(dir / "Alertes-nul.log", std::ios::binary)
      << "05/03/2024 14:30:12  PC-A [10.0.0.1] ; U1\r\n"
      << std::string(1, '\0') << "05/03/2024 14:30:12  PC-B [10.0.0.2] ; U2\r\n";
  const std::string prefixe = dir.string() + (portable::kWindows ? "\\" : "/");
  const std::string coupe = "alertes : fichier de traces troué par des octets nuls, sautés ; la "
                            "suite est lue : " +
                            prefixe + "Alertes-nul.log\n";
  std::optional<portable::FichierEnEcriture> enCours;
  std::optional<portable::FichierIllisible> verrouille;
  std::string attendu; // in the order of the names
  std::string lignes = "2";
  if (portable::kWindows) {
    enCours.emplace((dir / "Alertes.log").string(), "05/03/2024 14:30:12  PC-C [1] ; U3\r\n");
    lignes = "3";
    verrouille.emplace((dir / "Alertes-verrou.log").string());
    attendu = coupe + "alertes : " + prefixe +
              "Alertes-verrou.log est en cours d'écriture par un autre programme ; il n'est pas "
              "lu cette fois\n";
  } else {
    fs::create_symlink(dir / "disparu", dir / "Alertes-lien.log");
    attendu = "alertes : fichier de traces illisible, ignoré : " + prefixe +
              "Alertes-lien.log : Le fichier spécifié est introuvable\n" + coupe;
  }
  EXPECT_EQ(Lance({"liste", "--csv", dir.string()}), 0);
  EXPECT_EQ(FSortie.str(), "date,lignes,lignes_vues\r\n05/03/2024 14:30:12," + lignes + ",0\r\n");
  EXPECT_EQ(FErreurs.str(), attendu);
}

// Writes over the file's bytes from `place` on, the file itself kept (same inode, its other
// bytes kept), and gives it a write time of its own, which a copy within the same tick of the
// clock would not get.
void EcritSurPlace(const fs::path& chemin, std::size_t place, const std::string& octets) {
  const auto avant = fs::last_write_time(chemin);
  {
    std::fstream flux(chemin, std::ios::binary | std::ios::in | std::ios::out);
    flux.seekp(static_cast<std::streamoff>(place));
    flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  }
  fs::last_write_time(chemin, avant + std::chrono::seconds(7));
}

// Whatever happened to the files since the cache was written, every command that starts from
// it prints what a full read prints, warnings and status included: a backup copied over a file
// (same size, same last bytes), NUL bytes appended or cut off, a writer that kept its offset
// after its file was copied then truncated, a tail made in advance written over in place.
TEST_F(CommandeHistoriqueTest, DepuisLeCacheCommeSansCache) {
  const std::string envoi = "05/03/2024 14:30:12  PC-A [10.0.0.1] ; UTIL01\r\n";
  const std::string autre = "06/03/2024 09:00:00  PC-B [10.0.0.2] ; UTIL02\r\n";
  const std::string vue = "06/03/2024 09:00:00  PC-B [10.0.0.2] ; UTIL02 ; 06/03/2024 09:01:00\r\n";
  const std::string fin = "07/03/2024 10:00:00  PC-C [10.0.0.3] ; UTIL03 ; 07/03/2024 10:05:00\r\n";
  const std::string zeros(4096, '\0');
  const fs::path fichier = FRepertoire / "Alertes.log";
  const struct {
    const char* Nom;
    std::string Avant; // the file when the cache is written
    std::function<void()> Change;
  } cas[] = {
      {"backup copied over it", envoi + autre + fin,
       [&] {
         // The same size and the same last bytes: other stations.
         EcritSurPlace(fichier, 0,
                       "05/03/2024 14:30:12  PC-Z [10.0.0.1] ; UTIL01\r\n"
                       "06/03/2024 09:00:00  PC-Y [10.0.0.2] ; UTIL02\r\n");
       }},
      {"NUL bytes and a break appended", envoi + autre,
       [&] { std::ofstream(fichier, std::ios::binary | std::ios::app) << zeros << "\n"; }},
      {"NUL bytes and lines appended", envoi,
       [&] { std::ofstream(fichier, std::ios::binary | std::ios::app) << zeros << vue; }},
      {"NUL bytes cut off", envoi + autre + zeros + "\n",
       [&] { fs::resize_file(fichier, envoi.size() + autre.size()); }},
      {"copied, truncated, then written at the writer's old offset", envoi + autre,
       [&] {
         fs::copy_file(fichier, FRepertoire / "Alertes-1.log");
         fs::resize_file(fichier, 0);
         EcritSurPlace(fichier, envoi.size() + autre.size(), vue + fin);
       }},
      {"tail made in advance written over in place", envoi + zeros,
       [&] { EcritSurPlace(fichier, envoi.size(), autre + vue); }},
      {"tail made in advance, written past a gap", envoi + zeros,
       [&] { EcritSurPlace(fichier, envoi.size() + 100, autre + vue); }},
  };
  const std::vector<std::vector<std::string>> commandes = {
      {"liste"},
      {"details", "--json"},
      {"stations", "--csv"},
      {"stations", "--supervision", "--dernieres", "2"},
      {"rapport"},
  };
  // The report's page says when it was made: one date for every run.
  const std::optional<std::string> epoque = portable::Variable("SOURCE_DATE_EPOCH");
  portable::DefinitVariable("SOURCE_DATE_EPOCH", "1766018712");
  const std::string dir = FRepertoire.string();
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    std::error_code erreur;
    fs::remove(FRepertoire / "Alertes-1.log", erreur);
    fs::remove_all(FCache.Dossier(), erreur);
    std::ofstream(fichier, std::ios::binary | std::ios::trunc) << c.Avant;
    ASSERT_EQ(Lance({"liste", "--cache", dir}), 0);
    // What every command printed before the change, to see that it shows.
    const auto sorties = [&] {
      std::string tout;
      for (auto args : commandes) {
        args.push_back(dir);
        args.insert(args.begin() + 1, "--sans-cache");
        Lance(args);
        tout += FSortie.str() + FErreurs.str();
      }
      return tout;
    };
    const std::string avant = sorties();
    c.Change();
    for (auto args : commandes) {
      SCOPED_TRACE(args.front());
      args.push_back(dir);
      const int statut = Lance(args);
      const std::string depuisCache = FSortie.str() + "\n--\n" + FErreurs.str();
      args.insert(args.begin() + 1, "--sans-cache");
      EXPECT_EQ(Lance(args), statut);
      EXPECT_EQ(depuisCache, FSortie.str() + "\n--\n" + FErreurs.str());
    }
    // The change shows: the cache was not merely right by chance.
    EXPECT_NE(sorties(), avant);
  }
  portable::DefinitVariable("SOURCE_DATE_EPOCH", epoque);
}

// Three alerts of five stations, written by hand for the definitions of the report: "pc-a" is
// not "PC-A"; PC-A has two rows in the second and third alerts, sees the first after 100 s and
// the second first after 30 s; PC-B sees the second before it was sent (delay 0) and the third
// at a date that cannot be read (seen, no delay); PC-C and PC-D never see anything.
const char* const kTracesStations =
    "01/03/2024 10:00:00  PC-A [10.0.0.1] ; U1\r\n"
    "01/03/2024 10:00:00  pc-a [10.0.0.5] ; U5\r\n"
    "01/03/2024 10:00:00  PC-B [10.0.0.2] ; U2\r\n"
    "01/03/2024 10:00:00  PC-C [10.0.0.6] ; U6\r\n"
    "01/03/2024 10:00:00  PC-D [10.0.0.4] ; U4\r\n"
    "01/03/2024 10:00:00  PC-A [10.0.0.1] ; U1 ; 01/03/2024 10:01:40\r\n"
    "02/03/2024 10:00:00  PC-A [10.0.0.1] ; U1\r\n"
    "02/03/2024 10:00:00  PC-A [10.0.0.3] ; U9\r\n"
    "02/03/2024 10:00:00  PC-B [10.0.0.2] ; U2\r\n"
    "02/03/2024 10:00:00  PC-D [10.0.0.4] ; U4\r\n"
    "02/03/2024 10:00:00  PC-A [10.0.0.1] ; U1 ; 02/03/2024 10:00:50\r\n"
    "02/03/2024 10:00:00  PC-A [10.0.0.3] ; U9 ; 02/03/2024 10:00:30\r\n"
    "02/03/2024 10:00:00  PC-B [10.0.0.2] ; U2 ; 02/03/2024 09:59:00\r\n"
    "03/03/2024 10:00:00  PC-A [10.0.0.1] ; U1\r\n"
    "03/03/2024 10:00:00  PC-A [10.0.0.7] ; U7\r\n"
    "03/03/2024 10:00:00  PC-B [10.0.0.2] ; U2\r\n"
    "03/03/2024 10:00:00  PC-B [10.0.0.2] ; U2 ; 32/03/2024 10:00:00\r\n";

const char* const kEnteteStations = "station,recues,vues,part_vues,delai_median_s,delai_p90_s,"
                                    "derniere_alerte,derniere_vue,ip,utilisateurs\r\n";

TEST_F(CommandeHistoriqueTest, RapportDesStations) {
  std::filesystem::create_directories(FRepertoire / "stations");
  std::ofstream(FRepertoire / "stations" / "Alertes.log", std::ios::binary) << kTracesStations;
  const std::string dir = (FRepertoire / "stations").string();
  const std::string tout =
      std::string(kEnteteStations) +
      "PC-D,2,0,0,,,02/03/2024 10:00:00,,10.0.0.4,U4\r\n"
      "PC-C,1,0,0,,,01/03/2024 10:00:00,,10.0.0.6,U6\r\n"
      "pc-a,1,0,0,,,01/03/2024 10:00:00,,10.0.0.5,U5\r\n"
      "PC-A,3,2,0.6666666666666666,30,100,03/03/2024 10:00:00,02/03/2024 10:00:00,10.0.0.7,U7\r\n"
      "PC-B,3,2,0.6666666666666666,0,0,03/03/2024 10:00:00,03/03/2024 10:00:00,10.0.0.2,U2\r\n";
  const TCas cas[] = {
      {{"stations", "--csv"}, tout},
      {{"stations", "--csv", "--depuis", "02/03/2024", "--jusqu-a", "02/03/2024"},
       std::string(kEnteteStations) + "PC-D,1,0,0,,,02/03/2024 10:00:00,,10.0.0.4,U4\r\n"
                                      "PC-A,1,1,1,30,30,02/03/2024 10:00:00,02/03/2024 "
                                      "10:00:00,10.0.0.3,U9\r\n"
                                      "PC-B,1,1,1,0,0,02/03/2024 10:00:00,02/03/2024 "
                                      "10:00:00,10.0.0.2,U2\r\n"},
      {{"stations", "--csv", "--jusqu-a=01/03/2024"},
       std::string(kEnteteStations) +
           "PC-B,1,0,0,,,01/03/2024 10:00:00,,10.0.0.2,U2\r\n"
           "PC-C,1,0,0,,,01/03/2024 10:00:00,,10.0.0.6,U6\r\n"
           "PC-D,1,0,0,,,01/03/2024 10:00:00,,10.0.0.4,U4\r\n"
           "pc-a,1,0,0,,,01/03/2024 10:00:00,,10.0.0.5,U5\r\n"
           "PC-A,1,1,1,100,100,01/03/2024 10:00:00,01/03/2024 10:00:00,10.0.0.1,U1\r\n"},
      {{"stations", "--csv", "--depuis", "04/03/2024"}, kEnteteStations},
      {{"stations", "--excel", "--depuis", "03/03/2024"},
       "\xEF\xBB\xBFstation;recues;vues;part_vues;delai_median_s;delai_p90_s;derniere_alerte;"
       "derniere_vue;ip;utilisateurs\r\n"
       "PC-A;1;0;0;;;03/03/2024 10:00:00;;10.0.0.7;U7\r\n"
       "PC-B;1;1;1;;;03/03/2024 10:00:00;03/03/2024 10:00:00;10.0.0.2;U2\r\n"},
      {{"stations", "--json", "--depuis", "02/03/2024", "--jusqu-a", "02/03/2024"},
       "[\n {\"station\": \"PC-D\", \"recues\": 1, \"vues\": 0, \"part_vues\": 0, "
       "\"delai_median_s\": null, \"delai_p90_s\": null, \"derniere_alerte\": \"02/03/2024 "
       "10:00:00\", \"derniere_alerte_iso\": \"2024-03-02T10:00:00\", \"derniere_vue\": null, "
       "\"derniere_vue_iso\": null, \"ip\": \"10.0.0.4\", \"utilisateurs\": \"U4\"},\n"
       " {\"station\": \"PC-A\", \"recues\": 1, \"vues\": 1, \"part_vues\": 1, "
       "\"delai_median_s\": 30, \"delai_p90_s\": 30, \"derniere_alerte\": \"02/03/2024 "
       "10:00:00\", \"derniere_alerte_iso\": \"2024-03-02T10:00:00\", \"derniere_vue\": "
       "\"02/03/2024 10:00:00\", \"derniere_vue_iso\": \"2024-03-02T10:00:00\", \"ip\": "
       "\"10.0.0.3\", \"utilisateurs\": \"U9\"},\n"
       " {\"station\": \"PC-B\", \"recues\": 1, \"vues\": 1, \"part_vues\": 1, "
       "\"delai_median_s\": 0, \"delai_p90_s\": 0, \"derniere_alerte\": \"02/03/2024 "
       "10:00:00\", \"derniere_alerte_iso\": \"2024-03-02T10:00:00\", \"derniere_vue\": "
       "\"02/03/2024 10:00:00\", \"derniere_vue_iso\": \"2024-03-02T10:00:00\", \"ip\": "
       "\"10.0.0.2\", \"utilisateurs\": \"U2\"}\n]\n"},
      {{"stations", "--depuis", "03/03/2024"},
       "Station  Re\xC3\xA7ues  Vues  Part vues  D\xC3\xA9lai m\xC3\xA9"
       "dian (s)  D\xC3\xA9lai "
       "p90 (s)  Derni\xC3\xA8re alerte      Derni\xC3\xA8re vue         IP        "
       "Utilisateurs\n"
       "PC-A     1       0     0,00                                        03/03/2024 10:00:00  "
       "                     10.0.0.7  U7\n"
       "PC-B     1       1     1,00                                        03/03/2024 10:00:00  "
       "03/03/2024 10:00:00  10.0.0.2  U2\n"},
  };
  for (const TCas& c : cas) {
    std::vector<std::string> args = c.Args;
    args.push_back(dir);
    EXPECT_EQ(Lance(args), 0) << FErreurs.str();
    EXPECT_EQ(FSortie.str(), c.Sortie) << args[1] << " " << args[2];
  }
}

#ifndef _WIN32
// Once the check's line is out, its status is final: what the check still does past the time
// limit (a write of the cache) is abandoned and the process ends with that status, saying
// nothing more; before it, the limit says UNKNOWN. The work that outlasts the limit never ends
// here.
TEST(TLimiteDureeSupervision, ApresLaLigneLeStatutNeChangePlus) {
  for (const bool resultat : {true, false}) {
    SCOPED_TRACE(resultat);
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      ::dup2(tube[1], 1);
      TLimiteDureeSupervision limite("ALERTES", 1);
      if (resultat) {
        limite.Resultat(EtatAvertissement);
      }
      for (;;) {
        ::pause();
      }
    }
    ::close(tube[1]);
    std::string sortie;
    char octets[256];
    for (ssize_t n; (n = ::read(tube[0], octets, sizeof octets)) > 0;) {
      sortie.append(octets, static_cast<std::size_t>(n));
    }
    ::close(tube[0]);
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    if (resultat) {
      EXPECT_EQ(WEXITSTATUS(statut), EtatAvertissement);
      EXPECT_EQ(sortie, "");
    } else {
      EXPECT_EQ(WEXITSTATUS(statut), EtatInconnu);
      EXPECT_EQ(sortie, "ALERTES UNKNOWN - pas de résultat au bout de 1 s (-t)\n");
    }
  }
}
#endif

// The check on the newest alerts: the share of rows seen against the thresholds, the stations
// that saw none of them and the median delay, as the report counts them; UNKNOWN when it
// cannot tell.
TEST_F(CommandeHistoriqueTest, SupervisionDesAlertesVues) {
  std::filesystem::create_directories(FRepertoire / "stations");
  std::ofstream(FRepertoire / "stations" / "Alertes.log", std::ios::binary) << kTracesStations;
  const std::string dir = (FRepertoire / "stations").string();
  struct TSupervision {
    std::vector<std::string> Options;
    int Etat;
    std::string Ligne;
  };
  const TSupervision cas[] = {
      {{"--dernieres", "3"},
       0,
       "ALERTES OK - 41,7 % des lignes vues sur les 3 derni\xC3\xA8res alertes, 3 station(s) "
       "sans aucune vue, d\xC3\xA9lai m\xC3\xA9"
       "dian 30 s | part_vues=41.7%;;;0;100 stations_sans_vue=3;;;0;5 delai_median=30s;;;0;"},
      {{"--dernieres=2", "-w", "60:", "-c", "50:"},
       1,
       "ALERTES WARNING - 57,1 % des lignes vues sur les 2 derni\xC3\xA8res alertes, 1 "
       "station(s) sans aucune vue, d\xC3\xA9lai m\xC3\xA9"
       "dian 0 s | part_vues=57.1%;60:;50:;0;100 stations_sans_vue=1;;;0;3 "
       "delai_median=0s;;;0;"},
      {{"--dernieres", "2", "-c", "57.2:"},
       2,
       "ALERTES CRITICAL - 57,1 % des lignes vues sur les 2 derni\xC3\xA8res alertes, 1 "
       "station(s) sans aucune vue, d\xC3\xA9lai m\xC3\xA9"
       "dian 0 s | part_vues=57.1%;;57.2:;0;100 stations_sans_vue=1;;;0;3 "
       "delai_median=0s;;;0;"},
      // The only seen date of the newest alert cannot be read: no delay.
      {{"--dernieres", "1", "-w", "@0:40"},
       1,
       "ALERTES WARNING - 33,3 % des lignes vues sur les 1 derni\xC3\xA8res alertes, 1 "
       "station(s) sans aucune vue | part_vues=33.3%;@40;;0;100 stations_sans_vue=1;;;0;2 "
       "delai_median=U;;;0;"},
      {{},
       3,
       "ALERTES UNKNOWN - 3 alerte(s) dans les traces, moins que les 10 demand\xC3\xA9"
       "es"},
      {{"--dernieres", "0"},
       3,
       "ALERTES UNKNOWN - valeur invalide pour --dernieres : \xC2\xAB 0 \xC2\xBB ; voir "
       "\xC2\xAB alertes --help \xC2\xBB"},
      {{"-t", "-1"},
       3,
       "ALERTES UNKNOWN - valeur invalide pour -t : \xC2\xAB -1 \xC2\xBB ; voir "
       "\xC2\xAB alertes --help \xC2\xBB"},
      {{"-t", "5", "--timeout=6"},
       3,
       "ALERTES UNKNOWN - option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
       "e : --timeout ; voir \xC2\xAB alertes --help \xC2\xBB"},
      {{"--json"},
       3,
       "ALERTES UNKNOWN - --supervision porte sur les derni\xC3\xA8res alertes (--dernieres) : "
       "ni --csv, --excel, --json, ni --depuis, --jusqu-a ; voir \xC2\xAB alertes --help "
       "\xC2\xBB"},
  };
  for (const TSupervision& c : cas) {
    std::vector<std::string> args = {"stations", "--supervision"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(dir);
    EXPECT_EQ(Lance(args), c.Etat) << c.Ligne;
    EXPECT_EQ(FSortie.str(), c.Ligne + "\n");
    EXPECT_EQ(FErreurs.str(), "");
  }

  // A directory that cannot be read is UNKNOWN; its name cannot break the line, and the
  // system's reason comes after a separator.
  const std::string absent = (FRepertoire / "a|b\nc").string();
  EXPECT_EQ(Lance({"stations", "--supervision", absent}), 3);
  const std::string lisible = (FRepertoire / "a/b c").string();
  EXPECT_TRUE(FSortie.str().starts_with("ALERTES UNKNOWN - Erreur en lisant le r\xC3\xA9pertoire " +
                                        lisible + " : "))
      << FSortie.str();
  EXPECT_GT(FSortie.str().size(), 64 + lisible.size()) << FSortie.str();
  EXPECT_EQ(FSortie.str().find('|'), std::string::npos);
  EXPECT_EQ(FSortie.str().find('\n'), FSortie.str().size() - 1);

  // Without --supervision, its options are a mistake of the command line.
  EXPECT_EQ(Lance({"stations", "--dernieres", "3", dir}), 2);
  EXPECT_EQ(FErreurs.str(), "alertes : --dernieres s'emploie avec --supervision ; voir \xC2\xAB "
                            "alertes --help \xC2\xBB\n");
  EXPECT_EQ(Lance({"liste", "--supervision", dir}), 3);
  EXPECT_EQ(FSortie.str(), "ALERTES UNKNOWN - --supervision ne s'emploie qu'avec stations (ou "
                           "teste) ; voir \xC2\xAB alertes --help \xC2\xBB\n");
}

// The plugins' forms of the options give the very line of the spaced form; a wrong form is
// UNKNOWN with the reason.
TEST_F(CommandeHistoriqueTest, FormesDesOptionsDeSupervision) {
  std::filesystem::create_directories(FRepertoire / "stations");
  std::ofstream(FRepertoire / "stations" / "Alertes.log", std::ios::binary) << kTracesStations;
  const std::string dir = (FRepertoire / "stations").string();
  const std::string attendue =
      "ALERTES WARNING - 57,1 % des lignes vues sur les 2 derni\xC3\xA8res alertes, 1 "
      "station(s) sans aucune vue, d\xC3\xA9lai m\xC3\xA9"
      "dian 0 s | part_vues=57.1%;60:;50:;0;100 stations_sans_vue=1;;;0;3 "
      "delai_median=0s;;;0;\n";
  const std::vector<std::vector<std::string>> formes = {
      {"-w", "60:", "-c", "50:", "-t", "5"},
      {"-w60:", "-c50:", "-t5"},
      {"-w=60:", "-c=50:", "-t=5"},
      {"--warning=60:", "--critical=50:", "--timeout=5"},
      {"--warning", "60:", "--critical", "50:", "--timeout", "5"},
      {"-w", "60.00:", "-c", "050:"},
  };
  for (std::vector<std::string> args : formes) {
    args.insert(args.begin(), {"stations", "--supervision", "--dernieres", "2"});
    args.push_back(dir);
    EXPECT_EQ(Lance(args), 1) << args[4];
    EXPECT_EQ(FSortie.str(), attendue) << args[4];
    EXPECT_EQ(FErreurs.str(), "");
  }
  const std::string plages = " (plage [@]d\xC3\xA9"
                             "but:fin de nombres d\xC3\xA9"
                             "cimaux, par exemple 10, 80:, 5:20, @5:20, ~:20)";
  const std::string duree = " (un nombre entier et son unit\xC3\xA9 : 90s, 15m, 2h, 3j)";
  const std::string repetee = "option r\xC3\xA9p\xC3\xA9t\xC3\xA9"
                              "e : ";
  const std::pair<std::vector<std::string>, std::string> erreurs[] = {
      {{"-w", "1e1:"}, "seuil invalide pour -w : \xC2\xAB 1e1: \xC2\xBB" + plages},
      {{"-c1E1"}, "seuil invalide pour -c : \xC2\xAB 1E1 \xC2\xBB" + plages},
      {{"--warning=0x10:"}, "seuil invalide pour --warning : \xC2\xAB 0x10: \xC2\xBB" + plages},
      {{"-w10:", "--warning", "20:"}, repetee + "--warning"},
      {{"--critical=5", "-c6"}, repetee + "-c"},
      {{"-t3", "--timeout=4"}, repetee + "--timeout"},
      {{"--age-max", "2"},
       "dur\xC3\xA9"
       "e invalide pour --age-max : \xC2\xAB 2 \xC2\xBB" +
           duree},
      {{"--age-min=1.5h"},
       "dur\xC3\xA9"
       "e invalide pour --age-min : \xC2\xAB 1.5h \xC2\xBB" +
           duree},
      {{"--age-max-critique", "3d"},
       "dur\xC3\xA9"
       "e invalide pour --age-max-critique : \xC2\xAB 3d \xC2\xBB" +
           duree},
      {{"--age-max", "1h", "--age-max", "2h"}, repetee + "--age-max"},
      {{"-v=2"}, "l'option -v ne prend pas de valeur"},
      {{"-vV"}, "option inconnue : -vV"},
  };
  for (const auto& [options, erreur] : erreurs) {
    std::vector<std::string> args = {"stations", "--supervision"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir);
    EXPECT_EQ(Lance(args), 3) << erreur;
    EXPECT_EQ(FSortie.str(),
              "ALERTES UNKNOWN - " + erreur + " ; voir \xC2\xAB alertes --help \xC2\xBB\n");
  }
  // Without --supervision, the check's options are a mistake of the command line.
  for (const char* option : {"--age-max=1h", "--age-max-critique=1h", "--age-min=1h", "-v"}) {
    EXPECT_EQ(Lance({"stations", option, dir}), 2) << option;
    const std::string nom = std::string(option).substr(0, std::string(option).find('='));
    EXPECT_EQ(FErreurs.str(), "alertes : " + nom +
                                  " s'emploie avec --supervision ; voir \xC2\xAB alertes --help "
                                  "\xC2\xBB\n");
  }
  for (const char* option : {"-h", "--help"}) {
    EXPECT_EQ(Lance({"stations", "--supervision", option}), 0);
    EXPECT_EQ(FSortie.str(), UsageAlertes());
  }
  for (const char* option : {"-V", "--version"}) {
    EXPECT_EQ(Lance({"stations", "--supervision", option}), 0);
    EXPECT_TRUE(FSortie.str().starts_with("alertes ")) << FSortie.str();
    EXPECT_EQ(FSortie.str().find('\n'), FSortie.str().size() - 1);
  }
}

// While it lives, the check's clock stands at a date written as the traces write theirs.
class HorlogeFixee {
public:
  explicit HorlogeFixee(std::string_view date) {
    double valeur = 0;
    EXPECT_TRUE(TexteVersDateHeure(date, valeur)) << date;
    FixeMaintenantLocal(valeur);
  }
  ~HorlogeFixee() { FixeMaintenantLocal(std::nullopt); }
  HorlogeFixee(const HorlogeFixee&) = delete;
  HorlogeFixee& operator=(const HorlogeFixee&) = delete;
};

// Traces that stopped growing are no longer OK: the newest alert's age against --age-max and
// --age-max-critique (past it, not at it). An alert younger than --age-min is left out of the
// count: the check then says what it says of the traces without that alert.
TEST_F(CommandeHistoriqueTest, SupervisionDeLaFraicheur) {
  std::filesystem::create_directories(FRepertoire / "stations");
  std::ofstream(FRepertoire / "stations" / "Alertes.log", std::ios::binary) << kTracesStations;
  const std::string dir = (FRepertoire / "stations").string();
  const std::string figures =
      "41,7 % des lignes vues sur les 3 derni\xC3\xA8res alertes, 3 station(s) sans aucune vue, "
      "d\xC3\xA9lai m\xC3\xA9"
      "dian 30 s";
  const std::string performances =
      " | part_vues=41.7%;;;0;100 stations_sans_vue=3;;;0;5 delai_median=30s;;;0;";
  struct TCas {
    const char* Maintenant;
    std::vector<std::string> Options;
    int Etat;
    std::string Ligne;
  };
  // The newest alert was sent on 03/03/2024 at 10:00:00.
  const TCas cas[] = {
      {"03/03/2024 12:00:00",
       {"--age-max", "2h"},
       0,
       "ALERTES OK - " + figures + ", derni\xC3\xA8re alerte il y a 2 h" + performances +
           " age_derniere=7200s;7200;;0;"},
      {"03/03/2024 12:00:01",
       {"--age-max", "2h"},
       1,
       "ALERTES WARNING - aucune alerte depuis 2 h 1 s (--age-max 2 h) ; " + figures +
           performances + " age_derniere=7201s;7200;;0;"},
      {"05/03/2024 10:30:00",
       {"--age-max=120m", "--age-max-critique", "2j"},
       2,
       "ALERTES CRITICAL - aucune alerte depuis 2 j 30 min (--age-max-critique 2 j) ; " + figures +
           performances + " age_derniere=174600s;7200;172800;0;"},
      {"04/03/2024 10:30:00",
       {"--age-max-critique", "2j"},
       0,
       "ALERTES OK - " + figures + ", derni\xC3\xA8re alerte il y a 1 j 30 min" + performances +
           " age_derniere=88200s;;172800;0;"},
      // A clock behind the traces' newest date: the alert is fresh.
      {"01/03/2024 09:00:00",
       {"--age-max", "90s"},
       0,
       "ALERTES OK - " + figures + ", derni\xC3\xA8re alerte il y a 0 s" + performances +
           " age_derniere=0s;90;;0;"},
      // The thresholds on the share and on the age each give their state; the worse wins.
      {"03/03/2024 12:00:01",
       {"--age-max", "2h", "-c", "50:"},
       2,
       "ALERTES CRITICAL - aucune alerte depuis 2 h 1 s (--age-max 2 h) ; " + figures +
           " | part_vues=41.7%;;50:;0;100 stations_sans_vue=3;;;0;5 delai_median=30s;;;0; "
           "age_derniere=7201s;7200;;0;"},
      {"03/03/2024 10:00:10",
       {"--age-min", "1m"},
       3,
       "ALERTES UNKNOWN - 2 alerte(s) dans les traces envoy\xC3\xA9"
       "e(s) depuis plus de 1 min, "
       "moins que les 3 demand\xC3\xA9"
       "es"},
  };
  for (const TCas& c : cas) {
    const HorlogeFixee horloge(c.Maintenant);
    std::vector<std::string> args = {"stations", "--supervision", "--dernieres", "3"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(dir);
    EXPECT_EQ(Lance(args), c.Etat) << c.Ligne;
    EXPECT_EQ(FSortie.str(), c.Ligne + "\n");
  }

  // The reference for --age-min: the same traces without the alert that is too young.
  const std::string texte = kTracesStations;
  std::filesystem::create_directories(FRepertoire / "sans-la-derniere");
  std::ofstream(FRepertoire / "sans-la-derniere" / "Alertes.log", std::ios::binary)
      << texte.substr(0, texte.find("03/03/2024"));
  const std::string sans = (FRepertoire / "sans-la-derniere").string();
  for (const char* dernieres : {"1", "2"}) {
    EXPECT_EQ(Lance({"stations", "--supervision", "--dernieres", dernieres, "-w", "50:", sans}),
              std::stoi(dernieres) == 1 ? 0 : 1);
    const std::string reference = FSortie.str();
    for (const auto& [maintenant, ageMin] :
         {std::pair{"03/03/2024 10:00:10", "11s"}, std::pair{"03/03/2024 10:59:00", "1h"},
          std::pair{"04/03/2024 09:00:00", "1j"}}) {
      const HorlogeFixee horloge(maintenant);
      Lance({"stations", "--supervision", "--dernieres", dernieres, "-w", "50:", "--age-min",
             ageMin, dir});
      EXPECT_EQ(FSortie.str(), reference) << maintenant << " " << ageMin;
    }
    // Old enough, the alert counts again.
    const HorlogeFixee horloge("03/03/2024 10:00:10");
    Lance({"stations", "--supervision", "--dernieres", dernieres, "-w", "50:", "--age-min", "10s",
           dir});
    EXPECT_NE(FSortie.str(), reference);
  }
}

// A history with a file missing is not a good one: a file that could not be read makes the
// check UNKNOWN and names it, even when the other files look fine, as they do here; a file read
// in part makes it WARNING at least. Both from a full read and from the cache.
TEST_F(CommandeHistoriqueTest, SupervisionSurUnHistoriqueIncomplet) {
  const fs::path dir = FRepertoire / "incomplet";
  fs::create_directories(dir);
  const auto mois = [](int m, bool vu) {
    const std::string date = "0" + std::to_string(m) + "/0" + std::to_string(m) + "/2024 10:00:00";
    return date + "  PC-A [10.0.0.1] ; U1\r\n" +
           (vu ? date + "  PC-A [10.0.0.1] ; U1 ; " + date + "\r\n" : std::string());
  };
  std::ofstream(dir / "Alertes-2024-01.log", std::ios::binary) << mois(1, true) << mois(2, true);
  std::ofstream(dir / "Alertes-2024-02.log", std::ios::binary) << mois(3, true) << mois(4, true);
  // The current month: its alerts were not seen, which the check must not miss.
  const std::string courant = (dir / "Alertes.log").string();
  std::ofstream(courant, std::ios::binary) << mois(5, false) << mois(6, false);
  const std::string prefixe = dir.string() + (portable::kWindows ? "\\" : "/");
  const std::vector<std::string> args = {
      "stations", "--supervision", "--dernieres", "2", "-w", "80:", "-c", "50:", dir.string()};
  EXPECT_EQ(Lance(args), 2);
  EXPECT_TRUE(FSortie.str().starts_with("ALERTES CRITICAL - 0,0 % des lignes vues"))
      << FSortie.str();
  std::vector<std::string> avecCache = args;
  avecCache.insert(avecCache.begin() + 2, "--cache");
  EXPECT_EQ(Lance(avecCache), 2);

  const std::string illisible =
      "ALERTES UNKNOWN - historique incomplet, fichier de traces illisible : " + prefixe +
      "Alertes.log (";
  for (const char* cache : {"--sans-cache", "--cache"}) {
    const portable::FichierIllisible verrou(courant);
    std::vector<std::string> a = args;
    a.insert(a.begin() + 2, cache);
    EXPECT_EQ(Lance(a), 3) << cache;
    EXPECT_TRUE(FSortie.str().starts_with(illisible)) << cache << " " << FSortie.str();
    EXPECT_TRUE(FSortie.str().ends_with(")\n")) << FSortie.str();
    EXPECT_EQ(FSortie.str().find('|'), std::string::npos) << FSortie.str();
    // -vvv names every file that the load reported.
    a.insert(a.begin() + 2, "-vvv");
    EXPECT_EQ(Lance(a), 3) << cache;
    EXPECT_NE(FSortie.str().find("\nfichiers signal\xC3\xA9s : " + prefixe + "Alertes.log ("),
              std::string::npos)
        << FSortie.str();
  }

  // A NUL byte in the current month's file: the lines it hides may be the newest alerts.
  std::ofstream(courant, std::ios::binary | std::ios::app)
      << std::string(16, '\0') << mois(7, true);
  const std::string partiel = " ; fichier de traces lu en partie (octets nuls, des lignes ont pu "
                              "\xC3\xAAtre perdues) : " +
                              prefixe + "Alertes.log | ";
  const std::vector<std::string> sansSeuil = {"stations", "--supervision", "--dernieres",
                                              "2",        "--sans-cache",  dir.string()};
  EXPECT_EQ(Lance(sansSeuil), 1);
  EXPECT_TRUE(FSortie.str().starts_with("ALERTES WARNING - ")) << FSortie.str();
  EXPECT_NE(FSortie.str().find(partiel), std::string::npos) << FSortie.str();
  // A worse state of the thresholds stays.
  std::vector<std::string> critique = sansSeuil;
  critique.insert(critique.end() - 1, {"-c", "101:"});
  EXPECT_EQ(Lance(critique), 2);
  EXPECT_NE(FSortie.str().find(partiel), std::string::npos) << FSortie.str();
  // An unreadable file weighs more than a file read in part.
  {
    const portable::FichierIllisible verrou((dir / "Alertes-2024-01.log").string());
    EXPECT_EQ(Lance(sansSeuil), 3);
    EXPECT_TRUE(FSortie.str().starts_with(
        "ALERTES UNKNOWN - historique incomplet, fichier de traces illisible : " + prefixe +
        "Alertes-2024-01.log ("))
        << FSortie.str();
  }
}

// Each -v adds detail to the check: the period counted and the newest alert's age on the line,
// then a line on what was read, then a line with the files reported and the stations without a
// view.
TEST_F(CommandeHistoriqueTest, NiveauxDeDetailDeLaSupervision) {
  std::filesystem::create_directories(FRepertoire / "stations");
  std::ofstream(FRepertoire / "stations" / "Alertes.log", std::ios::binary) << kTracesStations;
  const std::string dir = (FRepertoire / "stations").string();
  const HorlogeFixee horloge("03/03/2024 11:00:00");
  const std::string debut = "ALERTES OK - 57,1 % des lignes vues sur les 2 derni\xC3\xA8res "
                            "alertes, 1 station(s) sans aucune vue, d\xC3\xA9lai m\xC3\xA9"
                            "dian 0 s";
  const std::string detail =
      ", alertes du 02/03/2024 10:00:00 au 03/03/2024 10:00:00, derni\xC3\xA8re alerte il y a 1 h";
  const std::string performances =
      " | part_vues=57.1%;;;0;100 stations_sans_vue=1;;;0;3 delai_median=0s;;;0;\n";
  const std::string ligne2 = "r\xC3\xA9pertoire " + dir +
                             ", 3 alerte(s) dans les traces, 0 fichier(s) signal\xC3\xA9(s) "
                             "par la lecture\n";
  const std::string ligne3 = "fichiers signal\xC3\xA9s : aucun ; stations sans aucune vue : PC-D\n";
  const std::pair<std::vector<std::string>, std::string> cas[] = {
      {{}, debut + performances},
      {{"-v"}, debut + detail + performances},
      {{"--verbose"}, debut + detail + performances},
      {{"-vv"}, debut + detail + performances + ligne2},
      {{"-v", "-v"}, debut + detail + performances + ligne2},
      {{"-vvv"}, debut + detail + performances + ligne2 + ligne3},
      {{"-vv", "--verbose", "-v"}, debut + detail + performances + ligne2 + ligne3},
  };
  for (const auto& [options, attendu] : cas) {
    std::vector<std::string> args = {"stations", "--supervision", "--dernieres", "2"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir);
    EXPECT_EQ(Lance(args), 0);
    EXPECT_EQ(FSortie.str(), attendu);
  }
}

// The rows of one alert sorted as a click on a column of the window sorts them: letter case
// is folded, ties go by the column's own tie-break, and the tie-break is never reversed.
TEST_F(CommandeHistoriqueTest, DetailsTriesCommeLaFenetre) {
  std::filesystem::create_directories(FRepertoire / "tri");
  std::ofstream(FRepertoire / "tri" / "Alertes.log", std::ios::binary)
      << "01/03/2024 10:00:00  PC-B [10.0.0.2] ; UB\r\n"
         "01/03/2024 10:00:00  pc-a [10.0.0.9] ; UZ\r\n"
         "01/03/2024 10:00:00  PC-A [10.0.0.1] ; UA\r\n"
         "01/03/2024 10:00:00  PC-A [10.0.0.1] ; UA ; 02/03/2024 08:00:00\r\n";
  const std::string dir = (FRepertoire / "tri").string();
  struct TTri {
    std::vector<std::string> Options;
    std::string Ordre; // users of the rows, in order
  };
  const TTri cas[] = {
      {{}, "UA UB UZ"},
      {{"--tri", "station"}, "UA UZ UB"},
      {{"--tri", "station", "--decroissant"}, "UB UA UZ"},
      {{"--tri=ip"}, "UA UB UZ"},
      {{"--decroissant", "--tri", "ip"}, "UZ UB UA"},
      {{"--tri", "utilisateurs"}, "UA UB UZ"},
      {{"--tri", "utilisateurs", "--decroissant"}, "UZ UB UA"},
      {{"--tri", "vue"}, "UZ UB UA"},
      {{"--tri", "vue", "--decroissant"}, "UA UZ UB"},
  };
  for (const TTri& c : cas) {
    std::vector<std::string> args = {"details", "--csv"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(dir);
    ASSERT_EQ(Lance(args), 0) << FErreurs.str();
    std::string ordre;
    std::istringstream lignes(FSortie.str());
    std::string ligne;
    std::getline(lignes, ligne);
    while (std::getline(lignes, ligne)) {
      const std::size_t debut = ligne.find(",U") + 1;
      ordre += (ordre.empty() ? "" : " ") + ligne.substr(debut, 2);
    }
    EXPECT_EQ(ordre, c.Ordre) << (c.Options.empty() ? "" : c.Options.back());
  }
}

// A full disk or a closed pipe must not end with the status of a success.
TEST_F(CommandeHistoriqueTest, UneSortieQuiEchoueDonneLeStatut1) {
  for (const char* commande : {"liste", "details"}) {
    std::ostream fermee(nullptr);
    EXPECT_EQ(CommandeHistorique({commande, FRepertoire.string()}, fermee, FErreurs), 1);
  }
  EXPECT_NE(FErreurs.str().find("erreur d'\xC3\xA9"
                                "criture"),
            std::string::npos);
}

TEST_F(CommandeHistoriqueTest, AideSurLaSortieStandard) {
  for (const char* option : {"--help", "-h"}) {
    EXPECT_EQ(Lance({option}), 0);
    EXPECT_TRUE(FSortie.str().starts_with("Usage :"));
    EXPECT_NE(FSortie.str().find("--json"), std::string::npos);
    EXPECT_EQ(FErreurs.str(), "");
  }
  // Every command is described, not only named in the synopsis.
  for (const char* commande : {"liste", "details", "stations", "suivre", "teste"}) {
    EXPECT_NE(FSortie.str().find("\n  " + std::string(commande) + " "), std::string::npos)
        << commande;
  }
  EXPECT_EQ(Lance({"details", "--help"}), 0);
  EXPECT_TRUE(FSortie.str().starts_with("Usage :"));
}

// Without a directory the command takes the window's default: the Windows directory (here
// %WINDIR%) followed by "/Alertes".
TEST_F(CommandeHistoriqueTest, SansRepertoireLeRepertoireDeLaFenetre) {
  const std::filesystem::path windows = FRegistre.Racine() / "windows";
  std::filesystem::create_directories(windows / "Alertes");
  std::filesystem::copy_file(FRepertoire / "Alertes.log", windows / "Alertes" / "Alertes.log");
  const auto ancien = portable::Variable("WINDIR");
  portable::DefinitVariable("WINDIR", windows.string());
  const int statut = Lance({"liste", "--csv"});
  portable::DefinitVariable("WINDIR", ancien);
  EXPECT_EQ(statut, 0) << FErreurs.str();
  EXPECT_EQ(FSortie.str(),
            "date,lignes,lignes_vues\r\n05/03/2024 14:30:12,2,0\r\n06/03/2024 09:00:00,2,1\r\n");
}

} // namespace
