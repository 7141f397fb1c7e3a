#include "app/CommandeHistorique.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#ifndef ALERTES_SOURCES
#error "ALERTES_SOURCES must name the source tree"
#endif

namespace {

// The options named in a text: "-w", "--jusqu-a"..., not the hyphens inside words.
std::set<std::string> Options(const std::string& texte) {
  static const std::regex option(R"((?:^|[^\w-])(--?[a-z][a-z-]*))");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(texte.begin(), texte.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[1]);
  }
  return options;
}

// The manual page says what the help says: the same commands and the same options.
TEST(PageManuel, MemesCommandesEtOptionsQueLAide) {
  std::ifstream fichier(std::string(ALERTES_SOURCES) + "/docs/man/alertes.1");
  ASSERT_TRUE(fichier.is_open());
  std::stringstream lu;
  lu << fichier.rdbuf();
  // troff writes a hyphen as "\-".
  const std::string page = std::regex_replace(lu.str(), std::regex(R"(\\-)"), "-");
  const std::string aide = UsageAlertes();
  EXPECT_EQ(Options(page), Options(aide));
  EXPECT_GE(Options(aide).size(), 15u);
  for (const char* commande : {"liste", "details", "stations", "suivre", "teste"}) {
    EXPECT_NE(page.find(std::string(".B alertes ") + commande), std::string::npos) << commande;
    EXPECT_NE(aide.find(std::string("alertes ") + commande), std::string::npos) << commande;
  }
  for (const char* code : {"UNKNOWN", "CRITICAL", "WARNING", "OK"}) {
    EXPECT_NE(page.find(code), std::string::npos) << code;
    EXPECT_NE(aide.find(code), std::string::npos) << code;
  }
}

} // namespace
