/*
 * Tests the connection-test helpers: trimming of the server name, the Windows-1252 messages, and
 * TesteConnexion on two paths. Against the simulated server, a TcpError from the request reaches
 * the caller while the client already created stays with it; a blank name stops before any client
 * exists.
 */
#include "messaging/TestConnexion.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/TcpClient.h"
#include "settings/Variables.h"
#include "support/ServeurSimule.h"

#include <gtest/gtest.h>

namespace {

TEST(RetireBlancs, RetireLesCodesJusquA32AuxDeuxBoutsSeulement) {
  const struct {
    std::string saisie;
    std::string attendu;
  } cas[] = {
      {"", ""},
      {" \t\r\n", ""},
      {std::string("\x01 srv \x1f", 7), "srv"},
      {"  serveur alertes  ", "serveur alertes"},
      {"\xA0srv\xA0", "\xA0srv\xA0"}, // a no-break space is code 160: kept
      {std::string("s\0rv", 4), std::string("s\0rv", 4)},
  };
  // Only codes 0 to 32 at either end are removed, so the inner NUL and code 160 stay.
  for (const auto& c : cas)
    EXPECT_EQ(RetireBlancs(c.saisie), c.attendu) << c.saisie;
}

TEST(MessagesTest, SontEnWindows1252AvecUnSimpleSautDeLigne) {
  EXPECT_EQ(MessageErreurServeur(platform::kErrorTimeout),
            "Erreur en contactant le serveur.\n" +
                platform::SystemMessage(platform::kErrorTimeout));
  EXPECT_EQ(MessageSucces("12"),
            "Une alerte de test (non visible) a \xE9t\xE9 envoy\xE9\x65 \xE0 12 ordinateur(s)");
  EXPECT_EQ(MessageNomManquant(), "Il manque le nom du serveur Pelorin capable d'envoyer des "
                                  "alertes aux ordinateurs qui ex\xE9\x63utent \"Sentivos\"");
}

// The server's failures of the request that are not codes reach the caller of the test.
TEST(TesteConnexion, LaissePasserLEchecApresUnEnteteInvalide) {
  TServeurSimule serveur({"--mode", "entete-invalide-suivi"});
  ASSERT_NE(serveur.Port(), 0);
  std::unique_ptr<TClientIndySimple> client;
  try {
    // The created client is handed back through the reference before the request throws.
    TesteConnexion("127.0.0.1", client, {serveur.Port(), 300});
    FAIL() << "no failure";
  } catch (const platform::TcpError& e) {
    EXPECT_STREQ(e.what(), "Read timed out.");
  }
  EXPECT_NE(client, nullptr);
}

TEST(TesteConnexion, UnNomVideNeCreePasDeClient) {
  // A blank name clears the stored server name as well.
  NomServeur() = "ancien";
  std::unique_ptr<TClientIndySimple> client;
  const TResultatTest resultat = TesteConnexion(" \t ", client);
  EXPECT_EQ(resultat.Issue, TIssueTest::NomManquant);
  EXPECT_EQ(resultat.Message, MessageNomManquant());
  EXPECT_EQ(NomServeur(), "");
  EXPECT_EQ(client, nullptr);
}

} // namespace
