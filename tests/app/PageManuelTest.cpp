/*
 * Checks that the manual page and the program's help text name the same options, the same six
 * commands and the same four status codes. The page is read from the source tree and its
 * troff-escaped hyphens are unescaped. Both texts then go through Options, which collects every
 * dash-led word, so an option added to one text but not the other fails the test.
 */
#include "app/CommandeHistorique.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

#ifndef ALERTES_SOURCES
#error "ALERTES_SOURCES must name the source tree"
#endif

namespace {

// The options named in a text: "-w", "-V", "--jusqu-a"..., not the hyphens inside words.
std::set<std::string> Options(const std::string& texte) {
  const auto lettre = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto dansUnMot = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  };
  std::set<std::string> options;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    // A dash counts only at the start of a word; in "non-vide" the dash follows 'n' and is
    // skipped.
    if (texte[i] != '-' || (i > 0 && dansUnMot(texte[i - 1]))) {
      continue;
    }
    // fin points past one or two leading dashes. For "--jusqu-a" it starts on 'j', and the loop
    // below extends it over letters and inner dashes to give "--jusqu-a".
    std::size_t fin = i + (i + 1 < texte.size() && texte[i + 1] == '-' ? 2 : 1);
    // A short option may be a capital letter: -V, -H.
    const bool majuscule = fin == i + 1 && fin < texte.size() && texte[fin] >= 'A' &&
                           texte[fin] <= 'Z' &&
                           (fin + 1 == texte.size() || !dansUnMot(texte[fin + 1]));
    // A capital letter must stand alone: "-V" is kept, but "-Vx" is skipped. "--V" falls to the
    // lowercase rule, where 'V' is not a letter, so it is skipped too.
    if (majuscule) {
      options.insert(texte.substr(i, 2));
      i = fin;
      continue;
    }
    if (fin >= texte.size() || !lettre(texte[fin])) {
      continue;
    }
    while (fin < texte.size() && (lettre(texte[fin]) || texte[fin] == '-')) {
      ++fin;
    }
    options.insert(texte.substr(i, fin - i));
    // Reading resumes after the option, so the dashes inside it are not read again.
    i = fin - 1;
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
  std::string page = lu.str();
  // Erasing the backslash leaves i on the dash, so the next search starts there; "\-\-x" becomes
  // "--x" in two rounds.
  for (std::size_t i = page.find("\\-"); i != std::string::npos; i = page.find("\\-", i)) {
    page.erase(i, 1);
  }
  const std::string aide = UsageAlertes();
  EXPECT_EQ(Options(page), Options(aide));
  // This guards against both sets being empty or nearly so, which would let the equality above
  // pass.
  EXPECT_GE(Options(aide).size(), 15u);
  for (const char* commande : {"liste", "details", "stations", "rapport", "suivre", "teste"}) {
    EXPECT_NE(page.find(std::string(".B alertes ") + commande), std::string::npos) << commande;
    EXPECT_NE(aide.find(std::string("alertes ") + commande), std::string::npos) << commande;
  }
  for (const char* code : {"UNKNOWN", "CRITICAL", "WARNING", "OK"}) {
    EXPECT_NE(page.find(code), std::string::npos) << code;
    EXPECT_NE(aide.find(code), std::string::npos) << code;
  }
}

} // namespace
