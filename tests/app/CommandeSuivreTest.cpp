#include "app/CommandeSuivre.h"

#include "platform/Paths.h"
#include "support/CacheTemporaire.h"
#include "support/RepertoireTemporaire.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kEnvoi1 = "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n";
const std::string kEnvoi2 = "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2\r\n";
const std::string kVue2 = "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2 ; 05/03/2024 14:31:00\r\n";
const std::string kVue1 = "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1 ; 05/03/2024 14:32:00\r\n";

void Ajoute(const std::string& chemin, const std::string& octets) {
  std::ofstream(chemin, std::ios::binary | std::ios::app) << octets;
}

// Runs the command with one change of the directory before each read after the first; it stops
// once the changes are done.
int Suit(const std::vector<std::string>& args, const std::vector<std::function<void()>>& changes,
         std::string& sortie, std::string& erreurs) {
  // The cache that the command writes goes to a folder of this run.
  const CacheTemporaire cache;
  std::ostringstream out, err;
  std::size_t suivant = 0;
  const int statut = CommandeSuivre(args, out, err, [&](std::int32_t) {
    if (suivant == changes.size()) {
      return true;
    }
    changes[suivant++]();
    return false;
  });
  sortie = out.str();
  erreurs = err.str();
  return statut;
}

// A torn line, a rotation and the directory gone for a while: each alert and confirmation is
// printed once, with the running count, and the message once while the directory is away.
TEST(CommandeSuivre, SuitLesTracesSansDoublonNiPerte) {
  RepertoireTemporaire racine;
  const std::string repertoire = racine.Chemin() + "/traces";
  fs::create_directory(repertoire);
  const std::string fichier = repertoire + "/Alertes.log";
  Ajoute(fichier, "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
  const std::vector<std::function<void()>> changes = {
      [&] { Ajoute(fichier, kEnvoi1 + kEnvoi2); },
      [&] { Ajoute(fichier, kVue2 + kVue1.substr(0, 45)); },
      [&] { Ajoute(fichier, kVue1.substr(45)); },
      [&] {
        fs::rename(fichier, repertoire + "/Alertes-ancien.log");
        Ajoute(fichier, "");
      },
      [&] { fs::rename(repertoire, racine.Chemin() + "/ailleurs"); },
      [] {},
      [&] {
        fs::rename(racine.Chemin() + "/ailleurs", repertoire);
        Ajoute(fichier, "06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3 ; 06/03/2024 09:05:00\r\n");
      },
  };
  std::string sortie, erreurs;
  EXPECT_EQ(Suit({repertoire}, changes, sortie, erreurs), 0);
  EXPECT_EQ(sortie, "05/03/2024 14:30:12  alerte envoyée à 2 stations\n"
                    "05/03/2024 14:30:12  vue 1/2  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n"
                    "05/03/2024 14:30:12  vue 2/2  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n"
                    "06/03/2024 09:00:00  alerte envoyée à 1 station\n"
                    "06/03/2024 09:00:00  vue 1/1  PC3 [10.0.0.3] U3  le 06/03/2024 09:05:00\n");
  EXPECT_EQ(erreurs.find("Erreur en lisant le répertoire " + repertoire + "\n"), 0u) << erreurs;
  EXPECT_EQ(erreurs.find("Erreur en lisant", 1), std::string::npos) << erreurs;
}

// A directory that had nothing to read when the follow began, missing or without trace file,
// is an empty start: the first alert that appears in it is reported, not taken as the start.
TEST(CommandeSuivre, UnRepertoireSansTracesAuDepartEstUnDepartVide) {
  const struct {
    const char* Nom;
    bool Existe;
  } cas[] = {{"empty directory", true}, {"missing directory", false}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    RepertoireTemporaire racine;
    const std::string repertoire = racine.Chemin() + "/traces";
    if (c.Existe) {
      fs::create_directory(repertoire);
      Ajoute(repertoire + "/autre.txt", kEnvoi1);
    }
    const std::vector<std::function<void()>> changes = {
        [&] {
          fs::create_directories(repertoire);
          Ajoute(repertoire + "/Alertes.log", kEnvoi1 + kEnvoi2);
        },
        [&] { Ajoute(repertoire + "/Alertes.log", kVue2); },
    };
    std::string sortie, erreurs;
    EXPECT_EQ(Suit({repertoire}, changes, sortie, erreurs), 0);
    EXPECT_EQ(sortie, "05/03/2024 14:30:12  alerte envoyée à 2 stations\n"
                      "05/03/2024 14:30:12  vue 1/2  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n");
  }
}

// A line is reported once its text is complete, whatever ends it: a writer that ends its lines
// with a lone CR is followed as one that ends them with CR LF.
TEST(CommandeSuivre, SignaleUneLigneDesQueSonTexteEstComplet) {
  for (const std::string fin : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(fin));
    RepertoireTemporaire repertoire;
    const std::string fichier = repertoire.Chemin() + "/Alertes.log";
    Ajoute(fichier, "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9" + fin);
    const auto ligne = [&](const std::string& crlf) {
      return crlf.substr(0, crlf.size() - 2) + fin;
    };
    const std::vector<std::function<void()>> changes = {
        [&] { Ajoute(fichier, ligne(kEnvoi1)); },
        [&] { Ajoute(fichier, ligne(kVue1)); },
    };
    std::string sortie, erreurs;
    EXPECT_EQ(Suit({repertoire.Chemin()}, changes, sortie, erreurs), 0);
    EXPECT_EQ(sortie, "05/03/2024 14:30:12  alerte envoyée à 1 station\n"
                      "05/03/2024 14:30:12  vue 1/1  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n");
  }
}

// A rotation that renames the current file out of the trace files ("Alertes.log.1", as
// logrotate names it by default) while lines were written to it after the last read: those
// lines are read from it under its new name, and the confirmations that land in the new file
// count against the sent lines that went out with it, besides those written after the rotation
// (the sending of an alert cut in two).
TEST(CommandeSuivre, LitJusquAuBoutUnFichierQuiQuitteLesTraces) {
  const std::string kEnvoi3 = "05/03/2024 14:30:12  PC3 [10.0.0.3] ; U3\r\n";
  const std::string kEnvoi4 = "06/03/2024 10:00:00  PC4 [10.0.0.4] ; U4\r\n";
  for (const char* nouveauNom : {"Alertes.log.1", "Alertes.log-20240306", "ancien.txt"}) {
    RepertoireTemporaire repertoire;
    const std::string fichier = repertoire.Chemin() + "/Alertes.log";
    Ajoute(fichier, "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
    const std::vector<std::function<void()>> changes = {
        [&] { Ajoute(fichier, kEnvoi1 + kEnvoi2); },
        [&] {
          Ajoute(fichier, kVue2 + kEnvoi4 + kVue1.substr(0, 30));
          fs::rename(fichier, repertoire.Chemin() + "/" + nouveauNom);
          Ajoute(fichier, kEnvoi3);
        },
        [&] { Ajoute(fichier, kVue1); },
    };
    std::string sortie, erreurs;
    EXPECT_EQ(Suit({repertoire.Chemin()}, changes, sortie, erreurs), 0);
    EXPECT_EQ(sortie, "05/03/2024 14:30:12  alerte envoyée à 2 stations\n"
                      "05/03/2024 14:30:12  vue 1/2  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n"
                      "06/03/2024 10:00:00  alerte envoyée à 1 station\n"
                      "05/03/2024 14:30:12  vue 2/3  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n")
        << nouveauNom;
    EXPECT_EQ(erreurs, "");
  }
}

// A rotation by copy and truncation: the lines written after the last read are only in the
// copy, which is read to its end when its name starts with the trace file's name and it holds
// the last bytes read of it at the same place; otherwise they are lost, as before. The file may
// have grown past its old size again before the next read.
TEST(CommandeSuivre, LitLaCopieDUnFichierTronque) {
  const std::string kEnvoi3 = "05/03/2024 14:30:12  PC3 [10.0.0.3] ; U3\r\n";
  const std::string kEnvoi4 = "06/03/2024 10:00:00  PC4 [10.0.0.4] ; U4\r\n";
  const std::string kLongue = std::string(300, '#') + "\r\n";
  const std::string kAvecCopie =
      "05/03/2024 14:30:12  alerte envoyée à 2 stations\n"
      "05/03/2024 14:30:12  vue 1/2  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n"
      "06/03/2024 10:00:00  alerte envoyée à 1 station\n"
      "05/03/2024 14:30:12  vue 2/3  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n";
  const std::string kSansCopie =
      "05/03/2024 14:30:12  alerte envoyée à 2 stations\n"
      "05/03/2024 14:30:12  vue 1/2  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n";
  const struct {
    const char* Copie;   // its name, or none
    bool Autre;          // a byte before the point read differs in the copy
    std::string Ensuite; // written to the truncated file before the next read
    const std::string& Attendu;
  } cas[] = {
      {"Alertes.log.1", false, kEnvoi3, kAvecCopie},
      {"Alertes.log-20240306", false, kEnvoi3, kAvecCopie},
      {"Alertes.log.1", false, kLongue + kEnvoi3, kAvecCopie},
      {"Alertes.log.1", true, kEnvoi3, kSansCopie},
      {"copie-Alertes.log.1", false, kEnvoi3, kSansCopie},
      {nullptr, false, kEnvoi3, kSansCopie},
      {nullptr, false, kLongue + kEnvoi3, kSansCopie},
  };
  for (const auto& c : cas) {
    const std::string nom = c.Copie ? c.Copie : "(aucune)";
    RepertoireTemporaire repertoire;
    const std::string fichier = repertoire.Chemin() + "/Alertes.log";
    Ajoute(fichier, "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
    const std::vector<std::function<void()>> changes = {
        [&] { Ajoute(fichier, kEnvoi1 + kEnvoi2); },
        [&] {
          Ajoute(fichier, kVue2 + kEnvoi4);
          if (c.Copie) {
            const std::string copie = repertoire.Chemin() + "/" + c.Copie;
            fs::copy_file(fichier, copie);
            if (c.Autre) {
              std::fstream(copie, std::ios::binary | std::ios::in | std::ios::out)
                  .seekp(100)
                  .put('X');
            }
          }
          fs::resize_file(fichier, 0);
          Ajoute(fichier, c.Ensuite);
        },
        [&] { Ajoute(fichier, kVue1); },
    };
    std::string sortie, erreurs;
    EXPECT_EQ(Suit({repertoire.Chemin()}, changes, sortie, erreurs), 0);
    EXPECT_EQ(sortie, c.Attendu) << nom << (c.Autre ? " autre" : "") << ' ' << c.Ensuite.size();
    EXPECT_EQ(erreurs, "");
  }
}

// An alert sent long before the rotation (a megabyte of other lines after it) and confirmed
// after it, in the new file: the confirmation still counts against all its stations.
TEST(CommandeSuivre, UneConfirmationApresLaRotationCompteToutesLesStations) {
  const std::string kEnvoi3 = "05/03/2024 14:30:12  PC3 [10.0.0.3] ; U3\r\n";
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/Alertes.log";
  std::string autres;
  for (int i = 0; autres.size() < (3u << 19); ++i) {
    autres += "05/03/2024 15:00:00  PC-" + std::to_string(i) + " [10.1.0.1] ; U\r\n";
  }
  Ajoute(fichier, kEnvoi1 + kEnvoi2 + kEnvoi3 + autres);
  const std::vector<std::function<void()>> changes = {
      [&] {
        fs::rename(fichier, repertoire.Chemin() + "/Alertes.log.1");
        Ajoute(fichier, "");
      },
      [&] { Ajoute(fichier, kVue2); },
  };
  std::string sortie, erreurs;
  EXPECT_EQ(Suit({repertoire.Chemin()}, changes, sortie, erreurs), 0);
  EXPECT_EQ(sortie, "05/03/2024 14:30:12  vue 1/3  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n");
}

// A copy of a trace file beside it (a backup, or a rotation that copies then truncates) holds
// confirmations already reported: none is reported again, and the counts of the next ones are
// those that the listing shows for the directory (rows and seen rows of the alert).
TEST(CommandeSuivre, UneCopieDesTracesNeRepeteAucuneConfirmation) {
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/Alertes.log";
  const std::string kEnvoi3 = "05/03/2024 14:30:12  PC3 [10.0.0.3] ; U3\r\n";
  Ajoute(fichier, "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
  const std::vector<std::function<void()>> changes = {
      [&] { Ajoute(fichier, kEnvoi1 + kEnvoi2 + kEnvoi3); },
      [&] { Ajoute(fichier, kVue2); },
      [&] { fs::copy_file(fichier, repertoire.Chemin() + "/Alertes-sauvegarde.log"); },
      [&] { Ajoute(fichier, kVue1); },
      [&] { fs::resize_file(fichier, 0); },
  };
  std::string sortie, erreurs;
  EXPECT_EQ(Suit({repertoire.Chemin()}, changes, sortie, erreurs), 0);
  EXPECT_EQ(sortie, "05/03/2024 14:30:12  alerte envoyée à 3 stations\n"
                    "05/03/2024 14:30:12  vue 1/3  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n"
                    "05/03/2024 14:30:12  vue 3/6  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n");
}

// Writes the bytes at `place` in the file, past its end too (the gap reads as NUL bytes).
void EcritEn(const std::string& chemin, std::size_t place, const std::string& octets) {
  std::fstream flux(chemin, std::ios::binary | std::ios::in | std::ios::out);
  flux.seekp(static_cast<std::streamoff>(place));
  flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

// A writer that does not append keeps its offset when its file is copied then truncated: the
// file starts with NUL bytes where the old text was, the new lines after them. They are
// followed, as are the lines written later in place over a tail of NUL bytes made in advance;
// the gap is told once.
TEST(CommandeSuivre, SuitLesLignesApresDesOctetsNuls) {
  RepertoireTemporaire repertoire;
  const std::string fichier = repertoire.Chemin() + "/Alertes.log";
  const std::string kEnvoi3 = "06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3\r\n";
  const std::string kVue3 = "06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3 ; 06/03/2024 09:01:00\r\n";
  Ajoute(fichier, "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
  std::size_t decalage = 0; // where the writer writes
  const auto ecrit = [&](const std::string& octets) {
    EcritEn(fichier, decalage, octets);
    decalage += octets.size();
  };
  const std::vector<std::function<void()>> changes = {
      [&] {
        decalage = static_cast<std::size_t>(fs::file_size(fichier));
        ecrit(kEnvoi1 + kEnvoi2);
      },
      [&] {
        fs::copy_file(fichier, repertoire.Chemin() + "/Alertes-1.log");
        fs::resize_file(fichier, 0);
        ecrit(kVue2 + kEnvoi3);
      },
      [&] {
        // A tail made in advance, written over in place later.
        Ajoute(fichier, std::string(4096, '\0'));
      },
      [&] { ecrit(kVue3); },
      [&] { ecrit(kVue1); },
  };
  std::string sortie, erreurs;
  EXPECT_EQ(Suit({repertoire.Chemin()}, changes, sortie, erreurs), 0);
  EXPECT_EQ(sortie, "05/03/2024 14:30:12  alerte envoyée à 2 stations\n"
                    "05/03/2024 14:30:12  vue 1/2  PC2 [10.0.0.2] U2  le 05/03/2024 14:31:00\n"
                    "06/03/2024 09:00:00  alerte envoyée à 1 station\n"
                    "06/03/2024 09:00:00  vue 1/1  PC3 [10.0.0.3] U3  le 06/03/2024 09:01:00\n"
                    "05/03/2024 14:30:12  vue 2/2  PC1 [10.0.0.1] U1  le 05/03/2024 14:32:00\n");
  EXPECT_EQ(erreurs, "alertes : fichier de traces troué par des octets nuls, sautés ; la suite "
                     "est lue : " +
                         repertoire.Chemin() + platform::kPathSeparator + "Alertes.log\n");
}

TEST(CommandeSuivre, RejoueLHistoireEnJsonLines) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", kEnvoi1 + kVue1);
  std::string sortie, erreurs;
  EXPECT_EQ(Suit({"--json", "--depuis-debut", "--intervalle", "0.5", repertoire.Chemin()}, {},
                 sortie, erreurs),
            0);
  EXPECT_EQ(sortie, "{\"evenement\":\"envoi\",\"date\":\"05/03/2024 14:30:12\",\"stations\":1}\n"
                    "{\"evenement\":\"vue\",\"date\":\"05/03/2024 14:30:12\",\"station\":\"PC1\","
                    "\"ip\":\"10.0.0.1\",\"utilisateurs\":\"U1\",\"vue\":\"05/03/2024 "
                    "14:32:00\",\"vues\":1,\"stations\":1}\n");
  EXPECT_EQ(erreurs, "");
}

// The same words as the other commands for the same faults, in one line as theirs.
TEST(CommandeSuivre, DitPourquoiLesArgumentsSontRefuses) {
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cas[] = {
      {{"--intervalle"}, "valeur manquante pour --intervalle"},
      {{"--intervalle=0"}, "--intervalle attend un nombre de secondes de 0.001 à 86400 : 0"},
      {{"--json=oui"}, "l'option --json ne prend pas de valeur"},
      {{"--json", "--json"}, "option répétée : --json"},
      {{"--inconnue=1"}, "option inconnue : --inconnue"},
      {{"--intervalle", "x"}, "--intervalle attend un nombre de secondes de 0.001 à 86400 : x"},
      {{"--inconnue"}, "option inconnue : --inconnue"},
      {{"a", "b"}, "argument en trop : « b »"},
      {{"--sans-cache=oui"}, "l'option --sans-cache ne prend pas de valeur"},
  };
  for (const auto& c : cas) {
    std::string sortie, erreurs;
    EXPECT_EQ(Suit(c.Args, {}, sortie, erreurs), 2) << c.Message;
    EXPECT_EQ(erreurs, "alertes suivre : " + c.Message + " ; voir « alertes suivre --help »\n");
    EXPECT_EQ(sortie, "");
  }
}

} // namespace
