#include "app/CommandeHistorique.h"

#include "../platform/RegistreTemporaire.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
       "Date d'envoi\tStations\tVues\n05/03/2024 14:30:12\t2\t0\n06/03/2024 09:00:00\t2\t1\n"},
      {{"liste", "--csv"},
       "date,stations,vues\r\n05/03/2024 14:30:12,2,0\r\n06/03/2024 09:00:00,2,1\r\n"},
      {{"--json", "liste"},
       "[\n {\"date\": \"05/03/2024 14:30:12\", \"stations\": 2, \"vues\": 0},\n"
       " {\"date\": \"06/03/2024 09:00:00\", \"stations\": 2, \"vues\": 1}\n]\n"},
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
       "{\"date\": \"06/03/2024 09:00:00\", \"lignes\": [\n"
       "  {\"station\": \"PC-A\", \"ip\": \"10.0.0.1\", \"utilisateurs\": \"UTIL01\", "
       "\"vue\": \"06/03/2024 09:05:00\"},\n"
       "  {\"station\": \"PC-\xC3\xA9t\xC3\xA9\", \"ip\": \"10.0.0.3\", \"utilisateurs\": "
       "\"Jean \\\"Le\\\" Dupont, \\\\x\\u00092\", \"vue\": \"\"}\n]}\n"},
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
       "{\"date\": \"05/03/2024 14:30:12\", \"lignes\": [\n"
       "  {\"station\": \"PC\\u001b]0;pris\\u0007\", \"ip\": \"10.0.0.1\\u0009\", "
       "\"utilisateurs\": \"a\\u007f\\u0081,b\", \"vue\": \"\"}\n]}\n"},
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
  EXPECT_EQ(FSortie.str(), "{\"date\": null, \"lignes\": []}\n");
  EXPECT_EQ(Lance({"details", vide}), 0);
  EXPECT_EQ(FSortie.str(), "Stations\tIP\tUtilisateurs\tDate alerte vue\n");
}

TEST_F(CommandeHistoriqueTest, EchecsEtArgumentsIncorrects) {
  const std::string dir = FRepertoire.string();
  const std::string absent = (FRepertoire / "absent").string();
  struct TEchec {
    std::vector<std::string> Args;
    int Statut;
    std::string DebutErreur;
  };
  const TEchec cas[] = {
      {{"liste", absent}, 1, "Erreur en lisant le r\xC3\xA9pertoire " + absent + "\n"},
      {{"details", "--date", "07/03/2024 10:00:00", dir}, 1, "Aucune alerte envoy\xC3\xA9"},
      {{}, 2, "alertes : commande manquante"},
      {{"efface", dir}, 2, "alertes : commande inconnue : efface"},
      {{"liste", "--csv", "--json", dir}, 2, "alertes : --csv et --json"},
      {{"liste", "--date", "05/03/2024 14:30:12", dir}, 2, "alertes : --date ne"},
      {{"details", "--date"}, 2, "alertes : --date attend"},
      {{"liste", "--xml", dir}, 2, "alertes : option inconnue : --xml"},
      {{"liste", dir, "autre"}, 2, "alertes : argument en trop : autre"},
  };
  for (const TEchec& c : cas) {
    EXPECT_EQ(Lance(c.Args), c.Statut) << c.DebutErreur;
    EXPECT_TRUE(FErreurs.str().starts_with(c.DebutErreur)) << FErreurs.str();
    EXPECT_EQ(FSortie.str(), "");
    if (c.Statut == 2) {
      EXPECT_NE(FErreurs.str().find("Usage :"), std::string::npos);
    }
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
            "date,stations,vues\r\n05/03/2024 14:30:12,2,0\r\n06/03/2024 09:00:00,2,1\r\n");
}

} // namespace
