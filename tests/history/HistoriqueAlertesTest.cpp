#include "history/HistoriqueAlertes.h"

#include "history/SuiviAlertes.h"
#include "platform/UserCache.h"
#include "support/CacheTemporaire.h"
#include "support/Portable.h"
#include "support/RepertoireTemporaire.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/CacheTraces.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The groups as text: one line per group, its date, seen count and rows.
std::string Decrit(const TGroupesAlertes& groupes) {
  std::string texte;
  for (const auto& g : groupes) {
    texte += std::string(g->DateTexte) + " (" + std::to_string(g->Vues) + ")";
    for (const TUneAlerte& e : g->Entrees()) {
      texte += " | " + std::string(e.Station) + "/" + std::string(e.AdresseIP) + "/" +
               std::string(e.Utilisateurs) + "/" + std::string(e.DateVue);
    }
    texte += "\n";
  }
  return texte;
}

// Writes the bytes over those of the file from `place` on, the file's other bytes kept.
void EcritEn(const std::string& chemin, std::size_t place, const std::string& octets) {
  std::fstream flux(chemin, std::ios::binary | std::ios::in | std::ios::out);
  flux.seekp(static_cast<std::streamoff>(place));
  flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

// Writes a trace directory at random, as an alert server and an administrator would: lines
// appended (some cut while being written and finished later), new files, rotation, truncation,
// replacement, removal, a directory emptied or removed and made again, files made at their full
// size in advance and written over in place.
class TEcrivainAleatoire {
public:
  /// grandReseau: the shape of a large site instead of a few stations: a dozen files that start
  /// full, hundreds of stations, each with its address and users, most alerts seen by many of
  /// them, and seen dates written in every way (odd spacing, invalid, out of range).
  TEcrivainAleatoire(std::string repertoire, unsigned graine, bool grandReseau = false)
      : FRepertoire(std::move(repertoire)), FHasard(graine), FGrandReseau(grandReseau) {
    if (FGrandReseau) {
      for (int f = 0; f < 12; ++f) {
        Ajoute("Alertes-" + std::to_string(FNumero++) + ".log", Lignes(Nombre(50, 200)));
      }
    }
  }

  // One change; its name, for the failure's trace.
  std::string Change() {
    const int choix = Nombre(0, 111);
    if (!fs::exists(FRepertoire)) {
      if (choix < 50) {
        return "directory still gone";
      }
      fs::create_directory(FRepertoire);
      return "directory made again";
    }
    const auto fichiers = Fichiers();
    if (fichiers.empty() || choix < 8) {
      const std::string nom = "Alertes-" + std::to_string(FNumero++) + ".log";
      Ajoute(nom, Lignes(Nombre(0, 6)));
      return "new file " + nom;
    }
    const std::string nom =
        fichiers[static_cast<std::size_t>(Nombre(0, static_cast<int>(fichiers.size()) - 1))];
    const std::string chemin = FRepertoire + "/" + nom;
    if (choix >= 109) {
      // A backup copied over the file: the same file, size and last bytes, the bytes before
      // them changed, and a write time of its own (a copy within the same tick of the clock
      // would keep the old one).
      const std::string octets = Lit(chemin);
      if (octets.size() <= 64) {
        return "no backup for " + nom;
      }
      std::string copie = Lignes(static_cast<int>(octets.size() / 40) + 1);
      copie.resize(octets.size() - 64, '\n');
      copie += octets.substr(octets.size() - 64);
      Ecrit(chemin, copie);
      FDateCopie += std::chrono::seconds(1);
      fs::last_write_time(chemin, FDateCopie);
      return "backup copied over " + nom;
    }
    if (choix >= 106) {
      // Copied, truncated, and written on by a writer that kept its offset: NUL bytes where the
      // old text was, then the new lines.
      const auto taille = static_cast<std::size_t>(fs::file_size(chemin));
      const std::string copie = "Alertes-" + std::to_string(FNumero++) + ".log";
      fs::copy_file(chemin, FRepertoire + "/" + copie);
      fs::resize_file(chemin, 0);
      EcritEn(chemin, taille, Lignes(Nombre(0, 3)));
      return "copy of " + nom + " to " + copie + ", truncation and writing at the old offset";
    }
    if (choix >= 100) {
      // A file made at its full size in advance: lines, then zeros that later lines (or a line
      // cut anywhere) are written over in place, past their end at times.
      const std::string octets = Lit(chemin);
      const std::size_t zero = octets.find('\0');
      if (choix < 102 || zero == std::string::npos) {
        Ajoute(nom,
               Lignes(Nombre(0, 3)) + std::string(static_cast<std::size_t>(Nombre(1, 300)), '\0'));
        return "zero-filled tail in " + nom;
      }
      std::string ecrits = Lignes(Nombre(1, 3));
      if (choix % 2 == 0) {
        ecrits.resize(static_cast<std::size_t>(Nombre(1, static_cast<int>(ecrits.size()))));
      }
      EcritEn(chemin, zero, ecrits);
      return "written over the zeros of " + nom;
    }
    if (choix < 55) {
      Ajoute(nom, Lignes(Nombre(1, 5)));
      return "lines appended to " + nom;
    }
    if (choix < 70) {
      // A line cut anywhere, between the CR and the LF of its break too, the rest written later.
      const std::string ligne = Ligne() + (Nombre(0, 1) == 0 ? "\r\n" : "");
      const std::size_t coupure =
          static_cast<std::size_t>(Nombre(1, static_cast<int>(ligne.size())));
      Ajoute(nom, ligne.substr(0, coupure));
      FSuites.push_back({nom, ligne.substr(coupure)});
      return "torn line in " + nom;
    }
    if (choix < 78 && !FSuites.empty()) {
      const auto [cible, reste] = FSuites.front();
      FSuites.erase(FSuites.begin());
      if (fs::exists(FRepertoire + "/" + cible)) {
        Ajoute(cible, reste);
      }
      return "torn line finished in " + cible;
    }
    if (choix < 82) {
      // Rotation: the file takes another name, a new one takes its place.
      const std::string ancien = "Alertes-" + std::to_string(FNumero++) + ".log";
      fs::rename(chemin, FRepertoire + "/" + ancien);
      Ajoute(nom, Lignes(Nombre(0, 2)));
      return "rotation of " + nom + " to " + ancien;
    }
    if (choix < 86) {
      const auto taille = fs::file_size(chemin);
      fs::resize_file(chemin, static_cast<std::uintmax_t>(Nombre(0, static_cast<int>(taille))));
      return "truncation of " + nom;
    }
    if (choix < 90) {
      // Replaced by a file of the same size, through a new file or in place.
      std::string octets = Lit(chemin);
      std::string autre = Lignes(static_cast<int>(octets.size() / 40) + 1);
      autre.resize(octets.size(), '\n');
      if (autre == octets && !autre.empty()) {
        autre.back() = autre.back() == '\n' ? 'x' : '\n';
      }
      if (choix % 2 == 0) {
        Ecrit(FRepertoire + "/nouveau.tmp", autre);
        fs::rename(FRepertoire + "/nouveau.tmp", chemin);
      } else {
        Ecrit(chemin, autre);
      }
      return "same-size replacement of " + nom;
    }
    if (choix < 93) {
      fs::remove(chemin);
      return "removal of " + nom;
    }
    if (choix < 95) {
      // Odd bytes: a NUL, lone CRs, a CR at the very end.
      Ajoute(nom,
             choix % 2 == 0 ? std::string("\0", 1) + Ligne() : Ligne() + "\r" + Ligne() + "\r");
      return "odd bytes in " + nom;
    }
    if (choix < 97) {
      for (const auto& f : fichiers) {
        fs::remove(FRepertoire + "/" + f);
      }
      return "directory emptied";
    }
    fs::remove_all(FRepertoire);
    FSuites.clear();
    return "directory removed";
  }

private:
  int Nombre(int bas, int haut) { return std::uniform_int_distribution<int>(bas, haut)(FHasard); }

  // Few dates, stations and users, so that groups, merges and ties across files are frequent.
  std::string Ligne() {
    if (FGrandReseau) {
      return LigneGrandReseau();
    }
    const int minute = FMinute + Nombre(-2, 0);
    FMinute += Nombre(0, 1);
    const std::string date =
        "05/03/2024 14:" + std::to_string(10 + std::max(minute, 0) % 50) + ":00";
    std::string ligne = date + "  PC" + std::to_string(Nombre(1, 4)) + " [10.0.0." +
                        std::to_string(Nombre(1, 9)) + "] ; U" + std::to_string(Nombre(1, 2));
    if (Nombre(0, 2) == 0) {
      ligne += " ; 05/03/2024 15:" + std::to_string(10 + Nombre(0, 40)) + ":00";
    }
    if (Nombre(0, 30) == 0) {
      ligne = "ligne illisible";
    }
    return ligne;
  }

  // An alert goes to hundreds of stations and is seen by most; a station keeps its address and
  // users, which repeat together.
  std::string LigneGrandReseau() {
    const int alerte = FMinute + Nombre(-3, 0);
    FMinute += Nombre(0, 3) == 0 ? 1 : 0;
    const int a = std::max(alerte, 0);
    char date[32];
    std::snprintf(date, sizeof date, "%02d/03/2024 %02d:%02d:00", 1 + a / 600 % 28, a / 60 % 24,
                  a % 60);
    const int station = Nombre(1, 400);
    std::string ligne = std::string(date) + "  STATION-" + std::to_string(station) + " [10.1." +
                        std::to_string(station / 250) + "." + std::to_string(station % 250) +
                        "] ; DOMAINE\\u" + std::to_string(station % 97);
    if (Nombre(0, 4) != 0) {
      static const char* const kVues[] = {"05/03/2024 15:%02d:%02d",  "5/03/2024 15:%d:%02d",
                                          "05/03/2024  15:%02d:%02d", "31/02/2024 15:%02d:%02d",
                                          "05/03/2150 15:%02d:%02d",  "05/03/1969 15:%02d:%02d",
                                          "29/02/2024 23:%02d:%02d",  "05/03/2024 24:%02d:%02d"};
      const int forme = Nombre(0, 9);
      char vue[40];
      std::snprintf(vue, sizeof vue, kVues[forme < 8 ? forme : 0], Nombre(0, 59), Nombre(0, 59));
      ligne += std::string(" ; ") + vue;
    }
    if (Nombre(0, 200) == 0) {
      ligne = "ligne illisible";
    }
    return ligne;
  }

  std::string Lignes(int n) {
    std::string texte;
    for (int i = 0; i < n; ++i) {
      texte += Ligne() + (Nombre(0, 5) == 0 ? "\n" : "\r\n");
    }
    return texte;
  }

  std::vector<std::string> Fichiers() const {
    std::vector<std::string> noms;
    for (const auto& entree : fs::directory_iterator(FRepertoire)) {
      noms.push_back(entree.path().filename().string());
    }
    std::sort(noms.begin(), noms.end());
    return noms;
  }

  void Ajoute(const std::string& nom, const std::string& octets) {
    std::ofstream(FRepertoire + "/" + nom, std::ios::binary | std::ios::app) << octets;
  }
  static void Ecrit(const std::string& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary | std::ios::trunc) << octets;
  }
  static std::string Lit(const std::string& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), {});
  }

  std::string FRepertoire;
  std::mt19937 FHasard;
  bool FGrandReseau = false;
  int FNumero = 0;
  int FMinute = 0;
  // The write times given to copies: each its own, later than any write of the test.
  fs::file_time_type FDateCopie = fs::file_time_type::clock::now() + std::chrono::hours(1);
  std::vector<std::pair<std::string, std::string>> FSuites;
};

// The rows of the directory by the rule, read without the loader: each run of bytes that holds
// no CR, LF or NUL is a line (runs of NUL bytes are skipped, the lines after them read), and a
// line gives a row when it parses; sorted. `troues` receives the files where a NUL byte stands
// before another byte.
std::vector<std::string> LectureDeReference(const std::string& repertoire,
                                            std::set<std::string>& troues) {
  std::vector<std::string> lignes;
  troues.clear();
  std::error_code erreur;
  for (const auto& entree : fs::directory_iterator(repertoire, erreur)) {
    const std::string nom = entree.path().filename().string();
    if (!entree.is_regular_file() || !nom.starts_with("Alertes") || !nom.ends_with(".log")) {
      continue;
    }
    std::ifstream flux(entree.path(), std::ios::binary);
    const std::string octets{std::istreambuf_iterator<char>(flux), {}};
    const std::size_t nul = octets.find('\0');
    if (nul != std::string::npos && octets.find_first_not_of('\0', nul) != std::string::npos) {
      troues.insert(nom);
    }
    std::size_t debut = 0;
    while (debut < octets.size()) {
      const std::size_t fin =
          std::min(octets.find_first_of(std::string("\r\n\0", 3), debut), octets.size());
      TUneAlerte e;
      if (fin > debut &&
          AnalyseLigneAlerte(e, std::string_view(octets).substr(debut, fin - debut))) {
        lignes.push_back(std::string(e.DateTexte) + "|" + std::string(e.Station) + "/" +
                         std::string(e.AdresseIP) + "/" + std::string(e.Utilisateurs) + "/" +
                         std::string(e.DateVue));
      }
      debut = fin + 1;
    }
  }
  std::sort(lignes.begin(), lignes.end());
  return lignes;
}

// The rows in the loader's order, as LectureDeReference gives them.
std::vector<std::string> LignesDuChargeur(const TChargeurTraces& chargeur) {
  std::vector<std::string> lignes;
  const TLignesTraces& l = chargeur.Lignes();
  for (const std::uint32_t ligne : chargeur.Ordre()) {
    char tampon[19];
    lignes.push_back(std::string(l.DateTexte(ligne)) + "|" + std::string(l.Station(ligne)) + "/" +
                     std::string(l.AdresseIP(ligne)) + "/" + std::string(l.Utilisateurs(ligne)) +
                     "/" + std::string(l.DateVue(ligne, tampon)));
  }
  std::sort(lignes.begin(), lignes.end());
  return lignes;
}

// The files that a load tells about, by name: those where NUL bytes stand before other bytes.
std::set<std::string> Troues(const std::vector<TFichierIgnore>& ignores) {
  std::set<std::string> noms;
  for (const TFichierIgnore& f : ignores) {
    EXPECT_EQ(f.Code, 0) << f.Chemin;
    if (f.Coupe) {
      noms.insert(fs::path(f.Chemin).filename().string());
    }
  }
  return noms;
}

// Whatever happens to the files, each refresh gives what a full load of the same state gives:
// the same groups, rows and counts, and the same message. Following them reports every alert
// and every confirmation present (a line still being written excepted) once, never twice, even
// when the same texts come back or stand in two places.
TEST(THistoriqueAlertes, ChaqueRafraichissementEgaleUnChargementComplet) {
  // The last seeds take the shape of a large site.
  for (unsigned graine = 1; graine <= 16; ++graine) {
    SCOPED_TRACE(graine);
    RepertoireTemporaire racine;
    const std::string repertoire = racine.Chemin() + "/traces";
    fs::create_directory(repertoire);
    TEcrivainAleatoire ecrivain(repertoire, graine, graine > 12);
    // Files read in pieces of a few bytes, so that lines are cut between pieces, on one history
    // out of two.
    THistoriqueAlertes historique(graine % 2 == 0 ? TReglagesChargement{5 + graine}
                                                  : TReglagesChargement{});
    // What following the traces reports: each confirmation once, none lost.
    TSuiviAlertes suivi(true);
    std::map<std::string, std::size_t> signalees;
    std::set<std::string> alertesSignalees;
    std::string changements;
    for (int pas = 0; pas < 120; ++pas) {
      const std::string change = ecrivain.Change();
      changements += change + "\n";
      // Several changes between two refreshes; but a backup copied over a file is read by the
      // refresh that follows it: once the file grew beyond it, only its last bytes tell.
      if (pas % 3 == 2 && graine % 3 == 0 && !change.starts_with("backup copied")) {
        continue;
      }
      std::string message = "ancien";
      historique.MetAJour(repertoire, message);
      std::string attendu = "ancien";
      std::vector<TFichierIgnore> ignores;
      const TGroupesAlertes complets = ChargeGroupes(repertoire, attendu, &ignores);
      ASSERT_EQ(message, attendu) << changements;
      ASSERT_EQ(Decrit(historique.Groupes()), Decrit(complets)) << changements;
      if (!message.empty()) {
        continue;
      }
      // The rows and the files told, against a reading by the rule.
      std::set<std::string> troues;
      ASSERT_EQ(LignesDuChargeur(historique.Chargeur()), LectureDeReference(repertoire, troues))
          << changements;
      ASSERT_EQ(Troues(historique.Chargeur().FichiersIgnores(repertoire)), troues) << changements;
      ASSERT_EQ(Troues(ignores), troues) << changements;
      for (const TEvenementAlerte& e : suivi.Evenements(historique)) {
        if (e.Vue) {
          ++signalees[e.DateTexte + "|" + e.Station + "/" + e.AdresseIP + "/" + e.Utilisateurs +
                      "/" + e.DateVue];
        } else {
          ASSERT_TRUE(alertesSignalees.insert(e.DateTexte).second) << changements;
        }
      }
      std::set<std::string> presentes;
      const auto& provisoires = historique.Provisoires();
      for (const auto& g : historique.Groupes()) {
        // An alert is known once one of its lines is complete.
        const TEntreesGroupe entrees = g->Entrees();
        const auto provisoire = [&](std::size_t i) {
          return std::find(provisoires.begin(), provisoires.end(), entrees.Lignes()[i]) !=
                 provisoires.end();
        };
        bool complete = false;
        for (std::size_t i = 0; i < entrees.size(); ++i) {
          complete = complete || !provisoire(i);
        }
        if (complete) {
          EXPECT_TRUE(alertesSignalees.contains(std::string(g->DateTexte)));
        }
        for (std::size_t i = 0; i < entrees.size(); ++i) {
          const TUneAlerte& e = entrees[i];
          if (!e.DateVue.empty() && !provisoire(i)) {
            presentes.insert(std::string(g->DateTexte) + "|" + std::string(e.Station) + "/" +
                             std::string(e.AdresseIP) + "/" + std::string(e.Utilisateurs) + "/" +
                             std::string(e.DateVue));
          }
        }
      }
      for (const std::string& cle : presentes) {
        ASSERT_EQ(signalees[cle], 1u) << cle << "\n" << changements;
      }
      for (const auto& [cle, nombre] : signalees) {
        ASSERT_LE(nombre, 1u) << cle << "\n" << changements;
      }
    }
  }
}

// A copy of the groups that a holder keeps stays valid after the next refreshes, whatever they
// read: the copy holds the rows and tables that its groups read.
TEST(THistoriqueAlertes, LesGroupesRendusSurviventAuxRafraichissementsSuivants) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n"
                                  "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2");
  THistoriqueAlertes historique;
  std::string message;
  historique.MetAJour(repertoire.Chemin(), message);
  const TGroupesAlertes premiers = historique.Groupes();
  const std::string avant = Decrit(premiers);
  repertoire.Ecrit("Alertes.log", "06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3\r\n");
  historique.MetAJour(repertoire.Chemin(), message);
  fs::remove(repertoire.Chemin() + "/Alertes.log");
  historique.MetAJour(repertoire.Chemin(), message);
  EXPECT_EQ(Decrit(premiers), avant);
  EXPECT_EQ(avant, "05/03/2024 14:30:12 (0) | PC1/10.0.0.1/U1/ | PC2/10.0.0.2/U2/\n");
}

// A refresh that finds nothing new reads no line and makes no group again; a line appended
// makes only the last group again.
TEST(THistoriqueAlertes, NeRefaitQueLesGroupesTouches) {
  RepertoireTemporaire repertoire;
  std::string texte;
  for (int minute = 10; minute < 40; ++minute) {
    texte += "05/03/2024 14:" + std::to_string(minute) + ":00  PC1 [10.0.0.1] ; U1\r\n";
  }
  repertoire.Ecrit("Alertes.log", texte);
  THistoriqueAlertes historique;
  std::string message;
  historique.MetAJour(repertoire.Chemin(), message);
  ASSERT_EQ(historique.Groupes().size(), 30u);
  EXPECT_EQ(historique.PremierGroupeChange(), 0u);
  historique.MetAJour(repertoire.Chemin(), message);
  EXPECT_EQ(historique.PremierGroupeChange(), 30u);
  std::ofstream(repertoire.Chemin() + "/Alertes.log", std::ios::app)
      << "05/03/2024 14:39:00  PC1 [10.0.0.1] ; U1 ; 05/03/2024 15:00:00\r\n";
  historique.MetAJour(repertoire.Chemin(), message);
  EXPECT_EQ(historique.PremierGroupeChange(), 29u);
  EXPECT_EQ(historique.Groupes().back()->Vues, 1u);
}

// Bytes written in place over the NUL bytes that end a file's text (a file made at its full
// size in advance, or the tail of a crash) continue that text: the refresh sees them as a full
// load does, a line cut before the zeros included.
TEST(THistoriqueAlertes, VoitCeQuiSEcritSurLesZerosDeFinDeFichier) {
  const std::string envoi = "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1";
  const std::string vue = envoi + " ; 05/03/2024 14:31:00";
  const std::string autre = "06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3";
  const std::string zeros(4096, '\0');
  const struct {
    const char* Nom;
    std::string Avant; // the file at the first refresh
    std::size_t Place; // where the bytes are then written
    std::string Ecrits;
  } cas[] = {
      {"lines over the zeros", envoi + "\r\n" + zeros, envoi.size() + 2,
       vue + "\r\n" + autre + "\r\n"},
      {"a line finished over the zeros", envoi.substr(0, envoi.size() - 1) + zeros,
       envoi.size() - 1, envoi.substr(envoi.size() - 1) + "\r\n" + vue + "\r\n"},
      {"lines past the end of the zeros", envoi + "\n" + std::string(8, '\0'), envoi.size() + 1,
       vue + "\n" + autre + "\n"},
      {"zeros left after a NUL written", envoi + "\r\n" + zeros, envoi.size() + 2,
       vue + "\r\n" + std::string(1, '\0') + autre + "\r\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    RepertoireTemporaire repertoire;
    const std::string chemin = repertoire.Chemin() + "/Alertes.log";
    repertoire.Ecrit("Alertes.log", c.Avant);
    THistoriqueAlertes historique;
    std::string message, attendu;
    historique.MetAJour(repertoire.Chemin(), message);
    ASSERT_EQ(Decrit(historique.Groupes()), Decrit(ChargeGroupes(repertoire.Chemin(), attendu)));
    EcritEn(chemin, c.Place, c.Ecrits);
    for (int fois = 0; fois < 2; ++fois) {
      historique.MetAJour(repertoire.Chemin(), message);
      const TGroupesAlertes complets = ChargeGroupes(repertoire.Chemin(), attendu);
      EXPECT_EQ(Decrit(historique.Groupes()), Decrit(complets));
      EXPECT_NE(complets.size(), 0u);
    }
  }
}

// A file still listed that cannot be opened at the moment (on Windows, the one that the alert
// side is writing) keeps on a refresh what was last read from it, where a full load passes it
// over; once it can be read again, the refresh reads on from there.
TEST(THistoriqueAlertes, UnFichierMomentanementIllisibleGardeSesLignes) {
  RepertoireTemporaire repertoire;
  const std::string ligne = "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n";
  repertoire.Ecrit("Alertes.log", ligne);
  repertoire.Ecrit("Alertes-ancien.log", "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
  THistoriqueAlertes historique;
  std::string message, attendu;
  historique.MetAJour(repertoire.Chemin(), message);
  const std::string avant = Decrit(historique.Groupes());
  ASSERT_EQ(avant, "04/03/2024 08:00:00 (0) | PC9/10.0.0.9/U9/\n"
                   "05/03/2024 14:30:12 (0) | PC1/10.0.0.1/U1/\n");
  {
    const portable::FichierIllisible enCours(repertoire.Chemin() + "/Alertes.log");
    historique.MetAJour(repertoire.Chemin(), message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(Decrit(historique.Groupes()), avant);
    EXPECT_EQ(Decrit(ChargeGroupes(repertoire.Chemin(), attendu)),
              "04/03/2024 08:00:00 (0) | PC9/10.0.0.9/U9/\n");
  }
  std::ofstream(repertoire.Chemin() + "/Alertes.log", std::ios::binary | std::ios::app)
      << "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1 ; 05/03/2024 14:31:00\r\n";
  historique.MetAJour(repertoire.Chemin(), message);
  EXPECT_EQ(Decrit(historique.Groupes()), Decrit(ChargeGroupes(repertoire.Chemin(), attendu)));
  EXPECT_EQ(historique.Groupes().back()->Vues, 1u);
}

TReglagesChargement AvecCache(TUsageCache usage) {
  TReglagesChargement reglages;
  reglages.Cache = usage;
  return reglages;
}

// The one file of the cache folder, its bytes; empty when there is none.
std::filesystem::path FichierCache(const CacheTemporaire& cache) {
  std::error_code erreur;
  for (const auto& entree : fs::directory_iterator(cache.Dossier(), erreur)) {
    return entree.path();
  }
  return {};
}

std::string Lit(const std::filesystem::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// Writes over the file's bytes, the file itself (and its mode) kept.
void Remplace(const std::filesystem::path& chemin, const std::string& octets) {
  std::ofstream(chemin, std::ios::binary | std::ios::trunc)
      .write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

// A program that ends and starts again from its cache, whatever happened to the files
// meanwhile, sees what a full load of the directory sees.
TEST(THistoriqueAlertes, UnDemarrageDepuisLeCacheEgaleUnChargementComplet) {
  std::size_t depuisCache = 0;
  for (unsigned graine = 1; graine <= 10; ++graine) {
    SCOPED_TRACE(graine);
    const CacheTemporaire cache;
    // The cache read into memory, as on a network file system, for half of the histories.
    struct TDistant {
      explicit TDistant(bool distant) { platform::TreatFileSystemsAsRemote(distant); }
      ~TDistant() { platform::TreatFileSystemsAsRemote(false); }
    } distant(graine > 5);
    RepertoireTemporaire racine;
    const std::string repertoire = racine.Chemin() + "/traces";
    fs::create_directory(repertoire);
    TEcrivainAleatoire ecrivain(repertoire, graine);
    TReglagesChargement reglages = AvecCache(TUsageCache::LectureEcriture);
    // Files read in pieces of a few bytes on one history out of two.
    if (graine % 2 == 0) {
      reglages.OctetsMorceau = 5 + graine;
    }
    auto historique = std::make_unique<THistoriqueAlertes>(reglages);
    std::string changements;
    for (int pas = 0; pas < 90; ++pas) {
      changements += ecrivain.Change() + "\n";
      if (pas % (2 + graine % 3) == 1) {
        // The program ends, writing its cache when something changed, and starts again.
        historique.reset();
        historique = std::make_unique<THistoriqueAlertes>(reglages);
        changements += "start again\n";
      }
      std::string message = "ancien";
      historique->MetAJour(repertoire, message);
      std::string attendu = "ancien";
      const TGroupesAlertes complets = ChargeGroupes(repertoire, attendu);
      ASSERT_EQ(message, attendu) << changements;
      ASSERT_EQ(Decrit(historique->Groupes()), Decrit(complets)) << changements;
      if (message.empty()) {
        std::set<std::string> troues;
        ASSERT_EQ(LignesDuChargeur(historique->Chargeur()), LectureDeReference(repertoire, troues))
            << changements;
        ASSERT_EQ(Troues(historique->Chargeur().FichiersIgnores(repertoire)), troues)
            << changements;
      }
      if (historique->Chargeur().DepuisCache() && message.empty()) {
        ++depuisCache;
      }
    }
  }
  // The cache was used, not only refused.
  EXPECT_GT(depuisCache, 50u);
}

// A cache cut short at any length, with any byte changed, longer, or of another version, is
// refused and the start reads everything; the result is the same.
TEST(THistoriqueAlertes, UnCacheAbimeEstIgnoreSansRienChanger) {
  const CacheTemporaire cache;
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes-2024-02.log", "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n"
                                          "04/03/2024 08:00:00  PC8 [10.0.0.8] ; U8 ; x\r\n");
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n"
                                  "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1 ; "
                                  "05/03/2024 14:31:00\r\n05/03/2024 14:30:12  PC2 [10");
  {
    THistoriqueAlertes premier(AvecCache(TUsageCache::LectureEcriture));
    std::string message;
    premier.MetAJour(repertoire.Chemin(), message);
    ASSERT_EQ(message, "");
  }
  const std::filesystem::path chemin = FichierCache(cache);
  ASSERT_FALSE(chemin.empty());
  const std::string octets = Lit(chemin);
  // What changed since: the last line completed, a line more.
  std::ofstream(repertoire.Chemin() + "/Alertes.log", std::ios::binary | std::ios::app)
      << ".0.0.2] ; U2\r\n06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3\r\n";
  std::string attendu;
  const std::string complet = Decrit(ChargeGroupes(repertoire.Chemin(), attendu));
  const auto demarre = [&](const std::string& contenu) {
    Remplace(chemin, contenu);
    THistoriqueAlertes historique(AvecCache(TUsageCache::Lecture));
    std::string message;
    historique.MetAJour(repertoire.Chemin(), message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(Decrit(historique.Groupes()), complet);
    return historique.Chargeur().DepuisCache();
  };
  EXPECT_TRUE(demarre(octets));
  for (std::size_t n = 0; n < octets.size(); ++n) {
    EXPECT_FALSE(demarre(octets.substr(0, n))) << n;
  }
  EXPECT_FALSE(demarre(octets + std::string(8, '\0')));
  for (std::size_t i = 0; i < octets.size(); ++i) {
    std::string change = octets;
    change[i] = static_cast<char>(change[i] ^ 0x01);
    EXPECT_FALSE(demarre(change)) << i;
  }
  // Another version of the format, its checksum right.
  std::string autre = octets;
  autre[8] = static_cast<char>(autre[8] + 1);
  TSommeControle somme;
  somme.Ajoute(std::string_view(autre).substr(0, autre.size() - 8));
  const std::uint64_t valeur = somme.Valeur();
  std::memcpy(autre.data() + autre.size() - 8, &valeur, 8);
  EXPECT_FALSE(demarre(autre));
  // Any byte changed behind a checksum made right again: whatever the loader then takes, it
  // reads no memory that is not its own (the sanitizers watch), and ends with the directory.
  for (std::size_t i = 48; i < octets.size() - 8; ++i) {
    std::string forge = octets;
    forge[i] = static_cast<char>(forge[i] ^ 0x81);
    TSommeControle s;
    s.Ajoute(std::string_view(forge).substr(0, forge.size() - 8));
    const std::uint64_t v = s.Valeur();
    std::memcpy(forge.data() + forge.size() - 8, &v, 8);
    Remplace(chemin, forge);
    THistoriqueAlertes historique(AvecCache(TUsageCache::Lecture));
    std::string message;
    historique.MetAJour(repertoire.Chemin(), message);
    EXPECT_EQ(message, "") << i;
  }
}

// A cache that another may have written, or no cache folder at all: the start reads everything,
// as without a cache, and a cache that can be written is written anew for the user alone.
TEST(THistoriqueAlertes, UnCacheQuOnNePeutCroireOuEcrireNEmpecheRien) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  std::string attendu;
  const std::string complet = Decrit(ChargeGroupes(repertoire.Chemin(), attendu));
  const auto demarre = [&](TUsageCache usage) {
    THistoriqueAlertes historique(AvecCache(usage));
    std::string message;
    historique.MetAJour(repertoire.Chemin(), message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(Decrit(historique.Groupes()), complet);
    return historique.Chargeur().DepuisCache();
  };
  {
    const CacheTemporaire cache;
    // No cache folder can be made under a plain file.
    std::ofstream(cache.Racine() / "fichier") << "x";
    cache.Redirige((cache.Racine() / "fichier" / "dessous").string());
    EXPECT_FALSE(demarre(TUsageCache::LectureEcriture));
    EXPECT_FALSE(demarre(TUsageCache::LectureEcriture));
  }
  if (portable::kWindows) {
    GTEST_SKIP() << "the rights of others on the cache are those of the user's profile";
  }
  const CacheTemporaire cache;
  EXPECT_FALSE(demarre(TUsageCache::LectureEcriture));
  const std::filesystem::path chemin = FichierCache(cache);
  ASSERT_FALSE(chemin.empty());
  EXPECT_TRUE(demarre(TUsageCache::Lecture));
  fs::permissions(chemin, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
  EXPECT_FALSE(demarre(TUsageCache::Lecture));
  // Read everything, and written again for the user alone.
  EXPECT_FALSE(demarre(TUsageCache::LectureEcriture));
  EXPECT_EQ(fs::status(chemin).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(demarre(TUsageCache::Lecture));
}

// Rows of a file gone stay in the table, out of the order, until they are many: a cache saved
// with them is taken back as it is, wherever those rows lie in the table, and however many
// pieces the rows and the order take to be read.
TEST(THistoriqueAlertes, UnCacheAvecDesLignesHorsDeLOrdreEstRepris) {
  for (const int avant : {3, 40, 70, 70000}) {
    SCOPED_TRACE(avant);
    const CacheTemporaire cache;
    RepertoireTemporaire repertoire;
    std::string lignes;
    for (int i = 0; i < avant; ++i) {
      lignes += "04/03/2024 08:" + std::to_string(10 + i % 50) + ":00  PC" + std::to_string(i) +
                " [10.0.0.9] ; U9\r\n";
    }
    repertoire.Ecrit("Alertes-1.log", lignes);
    repertoire.Ecrit("Alertes-2.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n"
                                      "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2\r\n");
    repertoire.Ecrit("Alertes-3.log", "06/03/2024 09:00:00  PC3 [10.0.0.3] ; U3\r\n");
    {
      THistoriqueAlertes premier(AvecCache(TUsageCache::LectureEcriture));
      std::string message;
      premier.MetAJour(repertoire.Chemin(), message);
      fs::remove(repertoire.Chemin() + "/Alertes-2.log");
      premier.MetAJour(repertoire.Chemin(), message);
      ASSERT_EQ(message, "");
    }
    THistoriqueAlertes historique(AvecCache(TUsageCache::Lecture));
    std::string message, attendu;
    historique.MetAJour(repertoire.Chemin(), message);
    EXPECT_TRUE(historique.Chargeur().DepuisCache());
    EXPECT_EQ(message, "");
    EXPECT_EQ(Decrit(historique.Groupes()), Decrit(ChargeGroupes(repertoire.Chemin(), attendu)));
  }
}

// A file that cannot be read at a start from the cache is passed over, as a full load does,
// instead of keeping the rows that the cache had of it.
TEST(THistoriqueAlertes, UnFichierIllisibleAuDemarrageDepuisLeCacheEstPasse) {
  const CacheTemporaire cache;
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  repertoire.Ecrit("Alertes-ancien.log", "04/03/2024 08:00:00  PC9 [10.0.0.9] ; U9\r\n");
  {
    THistoriqueAlertes premier(AvecCache(TUsageCache::LectureEcriture));
    std::string message;
    premier.MetAJour(repertoire.Chemin(), message);
  }
  const portable::FichierIllisible enCours(repertoire.Chemin() + "/Alertes.log");
  THistoriqueAlertes historique(AvecCache(TUsageCache::Lecture));
  std::string message, attendu;
  historique.MetAJour(repertoire.Chemin(), message);
  EXPECT_TRUE(historique.Chargeur().DepuisCache());
  EXPECT_EQ(message, "");
  EXPECT_EQ(Decrit(historique.Groupes()), "04/03/2024 08:00:00 (0) | PC9/10.0.0.9/U9/\n");
  EXPECT_EQ(Decrit(historique.Groupes()), Decrit(ChargeGroupes(repertoire.Chemin(), attendu)));
}

} // namespace
