#include "app/CommandeHistorique.h"
#include "app/CommandeSuivre.h"
#include "app/CommandeTeste.h"
#include "support/RegistreTemporaire.h"
#include "support/ServeurSimule.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A path from the command line reaches the system as the bytes that were given: a name that
// Windows-1252 cannot write is neither "introuvable" nor taken for another one that reads the
// same once its letters are replaced.
class CheminsTest : public testing::Test {
protected:
  void SetUp() override {
    if (portable::kWindows) {
      GTEST_SKIP() << "the ANSI entry points name files in the code page: such a name has no "
                      "ANSI form to open it by";
    }
  }

  RegistreTemporaire FRegistre;
};

TEST_F(CheminsTest, UnRepertoireHorsWindows1252EstLuEtPasUnAutre) {
  const fs::path racine = FRegistre.Racine();
  const std::string journal =
      (racine / "tr-\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB").string();
  fs::create_directories(journal);
  fs::create_directories(racine / "tr-??????");
  std::ofstream(journal + "/Alertes.log", std::ios::binary)
      << "05/03/2024 14:30:12  PC-BON [10.0.0.1] ; U1\r\n";
  std::ofstream(racine / "tr-??????" / "Alertes.log", std::ios::binary)
      << "06/03/2024 09:00:00  PC-AUTRE [10.0.0.2] ; U2\r\n";
  for (const char* commande : {"liste", "details", "stations"}) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandeHistorique({commande, "--json", journal}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("05/03/2024 14:30:12"), std::string::npos) << commande;
    EXPECT_EQ(out.str().find("06/03/2024"), std::string::npos) << commande;
  }
  // suivre, which stops after its first read.
  std::ostringstream out, err;
  EXPECT_EQ(
      CommandeSuivre({"--depuis-debut", journal}, out, err, [](std::int32_t) { return true; }), 0);
  EXPECT_EQ(out.str(), "05/03/2024 14:30:12  alerte envoyée à 1 station\n") << err.str();
}

// Two names that only differ by letters that Windows-1252 lacks are two files.
TEST_F(CheminsTest, LeFichierPrometheusGardeSonNom) {
  TServeurSimule serveur({"--ordinateurs", "12"});
  ASSERT_NE(serveur.Port(), 0);
  const fs::path prom = FRegistre.Racine() / "prom";
  fs::create_directories(prom);
  const std::string noms[] = {"\xC5\x81\xC3\xB3\x64\xC5\xBA.prom",
                              "\xC4\x86\xC3\xB3\x64\xC5\xBA.prom"};
  for (const std::string& nom : noms) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandeTeste({"--port", std::to_string(serveur.Port()), "--prometheus",
                             (prom / nom).string(), "127.0.0.1"},
                            out, err),
              0)
        << err.str();
  }
  for (const std::string& nom : noms) {
    EXPECT_TRUE(fs::exists(prom / nom)) << nom;
  }
  EXPECT_FALSE(fs::exists(prom / "?\xC3\xB3\x64?.prom"));
}

} // namespace
