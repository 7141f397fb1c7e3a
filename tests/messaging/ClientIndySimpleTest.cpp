/*
 * Tests TClientIndySimple against loopback listeners and the simulated server: name resolution,
 * when Connecte reuses or replaces its connection, and how EnvoieRequete picks its reply by
 * command and, when asked, by request id. Peer-side tests run a thread that reads the request with
 * LitRequete and writes crafted frames back while the main thread waits in EnvoieRequete.
 * PompeComptee swaps in a counting message pump for its lifetime, so tests can check whether
 * connecting pumps messages.
 */
#include "BoucleLocale.h"
#include "messaging/UClientIndySimple.h"
#include "platform/MessagePump.h"
#include "platform/SystemError.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

using namespace boucle;

/// A name that no resolver accepts: a label of more than 63 characters cannot be asked of a
/// name server, so it fails without leaving the machine.
std::string NomIntrouvable() {
  return std::string(64, 'n') + ".invalid";
}

/// A loopback port on which nothing listens.
std::uint16_t PortFerme() {
  // The listener closes when e leaves this scope, so the port it was given comes back with nothing
  // listening on it.
  Ecoute e;
  return e.Port();
}

// InstallMessagePump's return value is kept and put back in the destructor, so the counting pump
// does not outlive the test that installed it; each call only bumps pompages and returns 0.
class PompeComptee {
public:
  PompeComptee()
      : ancienne_(platform::InstallMessagePump([this](std::uint8_t) {
          ++pompages;
          return 0;
        })) {}
  ~PompeComptee() { platform::InstallMessagePump(std::move(ancienne_)); }
  int pompages = 0;

private:
  platform::MessagePumpFunction ancienne_;
};

TEST(ResoudAdresseIP, NomsEtAdresses) {
  struct Cas {
    std::string nom;
    std::string adresse;
  } cas[] = {
      {"LOCALHOST", "127.0.0.1"},           {"localhost", "127.0.0.1"},
      {"LoCaLhOsT", "127.0.0.1"},           {"10.1.2.3", "10.1.2.3"},
      {"127.0.0.1", "127.0.0.1"},           {"", ""},
      {NomIntrouvable(), NomIntrouvable()}, // passed on unchanged
  };
  for (const auto& c : cas) {
    // Preset to a non-empty value so a case that left the output untouched would fail, including
    // the empty name, whose expected result is an empty string.
    std::string adresse = "avant";
    ResoudAdresseIP(c.nom, adresse);
    EXPECT_EQ(adresse, c.adresse) << c.nom;
  }
}

// Connecting again to the host already held keeps the same socket and never pumps messages.
TEST(Connecte, LeMemeHoteGardeSaConnexionSansPomper) {
  Ecoute ecoute;
  TClientIndySimple client(ecoute.Port());
  PompeComptee pompe;
  ASSERT_EQ(client.Connecte("127.0.0.1", 2000), 0);
  const auto socket = client.Client().Socket();
  EXPECT_EQ(client.Connecte("127.0.0.1", 2000), 0);
  EXPECT_EQ(client.Client().Socket(), socket);
  EXPECT_EQ(client.Hote(), "127.0.0.1");
  EXPECT_TRUE(client.EstConnecte());
  EXPECT_EQ(pompe.pompages, 0);
  EXPECT_NE(ecoute.Accepte(), portable::kAucunePrise);
  // The first accept finds the client's connection; a second with a 100 ms wait finds none, so the
  // repeated Connecte opened no new one.
  EXPECT_EQ(ecoute.Accepte(100), portable::kAucunePrise); // one connection only
}

TEST(Connecte, UnAutreHoteFermeLaPremiereConnexionEtPompe) {
  Ecoute premier("127.0.0.1");
  std::optional<Ecoute> second;
  try {
    second.emplace("127.0.0.2", premier.Port());
  } catch (const std::exception&) {
    GTEST_SKIP() << "127.0.0.2 is not usable here";
  }
  TClientIndySimple client(premier.Port());
  PompeComptee pompe;
  ASSERT_EQ(client.Connecte("127.0.0.1", 2000), 0);
  const boucle::Prise pair = premier.Accepte();
  ASSERT_GE(pair, 0);
  // Switching host closes the first connection, which the peer end sees within 5 s, and pumps
  // messages exactly once.
  ASSERT_EQ(client.Connecte("127.0.0.2", 2000), 0);
  EXPECT_EQ(pompe.pompages, 1);
  EXPECT_EQ(client.Hote(), "127.0.0.2");
  EXPECT_TRUE(VoitFermeture(pair));
  EXPECT_GE(second->Accepte(), 0);
  portable::FermePrise(pair);
}

TEST(Connecte, UnEchecDonneLeCodeEtVideLHote) {
  Ecoute ecoute;
  TClientIndySimple client(PortFerme());
  // PortFerme gives a port with no listener, so the attempt is refused and the host is left empty.
  EXPECT_EQ(client.Connecte("127.0.0.1", 2000), platform::kWsaEConnectionRefused);
  EXPECT_EQ(client.Hote(), "");
  EXPECT_FALSE(client.EstConnecte());

  // A failed attempt to another host also forgets the host of the open connection.
  TClientIndySimple autre(ecoute.Port());
  ASSERT_EQ(autre.Connecte("127.0.0.1", 2000), 0);
  // ConnecteServeur resolves the name first; an unresolvable one returns kWsaHostNotFound and also
  // drops the open connection to 127.0.0.1.
  const std::int32_t code = autre.ConnecteServeur(NomIntrouvable());
  EXPECT_NE(code, 0);
  EXPECT_EQ(code, platform::kWsaHostNotFound);
  EXPECT_EQ(autre.Hote(), "");
  EXPECT_FALSE(autre.EstConnecte());
}

TEST(Connecte, ApresLaFermetureDuPairLeMemeHoteSeReconnecte) {
  Ecoute ecoute;
  TClientIndySimple client(ecoute.Port());
  ASSERT_EQ(client.ConnecteServeur("LocalHost"), 0);
  EXPECT_EQ(client.Hote(), "127.0.0.1");
  // The peer end is closed at once; the loop polls EstConnecte up to 200 times, 10 ms apart (about
  // 2 s), until the client notices.
  portable::FermePrise(ecoute.Accepte());
  bool connecte = true;
  for (int i = 0; i < 200 && connecte; ++i) {
    connecte = client.EstConnecte();
    if (connecte)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(connecte);
  EXPECT_EQ(client.Hote(), "127.0.0.1"); // kept until the next attempt
  // The dead connection is replaced even though the host is unchanged.
  ASSERT_EQ(client.Connecte("127.0.0.1", 2000), 0);
  EXPECT_NE(ecoute.Accepte(), portable::kAucunePrise);
  EXPECT_TRUE(client.EstConnecte());
  client.Deconnecte();
  EXPECT_EQ(client.Hote(), "");
  EXPECT_FALSE(client.EstConnecte());
}

// The test request against each behaviour of the simulated server.
TEST(EnvoieRequete, FaceAuServeurSimule) {
  struct Cas {
    const char* mode;
    bool avecId;
    std::int32_t resultat; // -1: any code but 0
    const char* reponse;
  } cas[] = {
      {"normal", false, 0, "12"},
      {"normal", true, 0, "12"},
      {"veille-avant", false, 0, "12"},
      {"autre-id", false, 0, "12"},
      {"autre-id", true, 0, "12"},
      {"entete-invalide", false, 0, "12"},
      {"goutte-a-goutte", false, 0, "12"},
      {"muet", false, platform::kErrorTimeout, ""},
      {"longueur-enorme", false, platform::kErrorTimeout, ""},
      {"ferme", false, -1, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.mode) + (c.avecId ? " with id" : ""));
    // A fresh server per case, started with the mode under test and keep-alives turned off.
    ServeurSimule serveur({"--mode", c.mode, "--veille", "0"});
    TClientIndySimple client(serveur.Port());
    ASSERT_EQ(client.Connecte("127.0.0.1", 2000), 0);
    std::string reponse = "avant";
    const std::int32_t resultat =
        client.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, c.avecId, 300);
    if (c.resultat == -1)
      EXPECT_NE(resultat, 0);
    else
      EXPECT_EQ(resultat, c.resultat);
    EXPECT_EQ(reponse, c.reponse);
    // The wait given to EnvoieRequete stays as the client's read timeout once a request went out,
    // whatever the outcome; an unconnected client keeps its own, as the last test shows.
    EXPECT_EQ(client.Client().ReadTimeout(), 300);
  }
}

TEST(EnvoieRequete, UnSilencePendantLeVidageAtteintLAppelant) {
  ServeurSimule serveur({"--mode", "entete-invalide-suivi", "--veille", "0"});
  TClientIndySimple client(serveur.Port());
  ASSERT_EQ(client.ConnecteServeur("localhost"), 0);
  std::string reponse = "avant";
  // In this mode the time-out while dropping input comes out as a TcpError instead of a returned
  // code, yet the reply is still cleared.
  try {
    client.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, false, 300);
    ADD_FAILURE() << "the time-out while dropping input must pass through";
  } catch (const platform::TcpError& e) {
    EXPECT_STREQ(e.what(), "Read timed out.");
  }
  EXPECT_EQ(reponse, "");
}

// Requests whose frames the test checks on the peer side.
class RequeteFacePair : public ::testing::Test {
protected:
  void SetUp() override {
    // Connect first, then accept, so pair_ is the server end of the client's own connection.
    ASSERT_EQ(client_.Connecte("127.0.0.1", 2000), 0);
    pair_ = ecoute_.Accepte();
    ASSERT_NE(pair_, portable::kAucunePrise);
  }
  void TearDown() override { portable::FermePrise(pair_); }

  /// The request as the peer receives it: header then data.
  std::pair<TDataEntete, Octets> LitRequete() {
    Octets entete = LitExactement(pair_, TailleEntete);
    // A short header yields an empty pair, which the expectations in the peer thread then report.
    if (entete.size() != TailleEntete)
      return {};
    TDataEntete e = LitEntete(entete.data());
    // The data length comes from the header just read, so exactly that request's data is consumed
    // and nothing of the next.
    return {e, LitExactement(pair_, static_cast<std::size_t>(e.LongDonnees))};
  }

  Ecoute ecoute_;
  // Declared after ecoute_, so members are built in that order and ecoute_.Port() already holds
  // the bound port.
  TClientIndySimple client_{ecoute_.Port()};
  boucle::Prise pair_ = portable::kAucunePrise;
};

TEST_F(RequeteFacePair, UnTexteVideDonneUnePartieDeDonneesVide) {
  std::thread pair([&] {
    auto [entete, donnees] = LitRequete();
    EXPECT_EQ(entete.Signature, SignatureTrame);
    EXPECT_EQ(entete.Commande, 77);
    EXPECT_EQ(entete.Checksum, 567);
    EXPECT_EQ(entete.IdRequete, 0);
    EXPECT_EQ(entete.LongDonnees, 0);
    EXPECT_EQ(entete.LongAnnexe, 0);
    // A reply without data, after one with another id that must be skipped.
    EcritTout(pair_, Trame(-77, 1, Texte("non")) + Trame(-77, 0, {}));
  });
  std::string reponse = "avant";
  // Without the id flag the request goes out with id 0 and an empty data part; the reply with id 1
  // is skipped and the empty one with id 0 is taken.
  EXPECT_EQ(client_.EnvoieRequete("", 77, -77, reponse, false, 2000), 0);
  pair.join();
  EXPECT_EQ(reponse, "");
}

TEST_F(RequeteFacePair, AvecIdSeuleLaReponseDeCetIdEstPrise) {
  std::thread pair([&] {
    auto [entete, donnees] = LitRequete();
    EXPECT_EQ(donnees, Texte("Test"));
    const std::int32_t id = entete.IdRequete;
    // Only the last frame has both the reply command and this request's id; the earlier three are
    // passed over.
    EcritTout(pair_, Trame(-CommandeTest, 0, Texte("sans id")) +
                         Trame(-CommandeTest, id + 1, Texte("autre id")) +
                         Trame(CommandeTest, id, Texte("autre commande")) +
                         Trame(-CommandeTest, id, Octets{0x34, 0x00, 0x20, 0x32}, Texte("annexe")));
  });
  std::string reponse;
  EXPECT_EQ(client_.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, true, 2000), 0);
  pair.join();
  EXPECT_EQ(reponse, std::string("4\0 2", 4)); // the data part alone, whatever the annex
}

TEST_F(RequeteFacePair, SansIdUneReponsePorteuseDUnIdEstIgnoree) {
  std::thread pair([&] {
    LitRequete();
    // Without the id flag only replies with id 0 match, so this one is ignored and the 300 ms wait
    // runs out.
    EcritTout(pair_, Trame(-CommandeTest, 5, Texte("99")));
  });
  std::string reponse = "avant";
  EXPECT_EQ(client_.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, false, 300),
            platform::kErrorTimeout);
  pair.join();
  EXPECT_EQ(reponse, "");
}

TEST_F(RequeteFacePair, UneAttenteEchoueeNeRendPasLaReponsePrecedente) {
  std::thread pair([&] {
    LitRequete();
    EcritTout(pair_, Trame(-CommandeTest, 0, Texte("12")));
    LitRequete(); // the second request gets no reply
  });
  std::string reponse;
  ASSERT_EQ(client_.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, false, 300), 0);
  EXPECT_EQ(reponse, "12");
  // The failed wait clears the output instead of leaving "12" from the previous request.
  EXPECT_EQ(client_.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, false, 300),
            platform::kErrorTimeout);
  pair.join();
  EXPECT_EQ(reponse, "");
}

TEST(TraiteReponse, NePrendQueLesOctetsPresents) {
  TClientIndySimple client(PortServeur);
  std::string reponse;
  // Though nothing is sent, the call records -1 as the awaited reply command, which TraiteReponse
  // checks below.
  client.EnvoieRequete("", 1, -1, reponse, false, 100); // not connected: sets what is awaited
  const Octets trame = Trame(-1, 0, Texte("abcdef"));
  const Octets tronquee(trame.begin(), trame.begin() + 26); // the header says 6 bytes follow
  // The truncated frame and the whole one both give 0, so only bytes actually present are read; a
  // header with command -2 gives -1.
  EXPECT_EQ(client.TraiteReponse(tronquee, LitEntete(trame.data())), 0);
  EXPECT_EQ(client.TraiteReponse(trame, LitEntete(trame.data())), 0);
  EXPECT_EQ(client.TraiteReponse(trame, TDataEntete{SignatureTrame, -2, 0, 0, 6, 0}), -1);
}

TEST(EnvoieRequete, SansConnexionLEnvoiEchoueEtRienNeChange) {
  TClientIndySimple client(PortServeur);
  client.Client().SetReadTimeout(1234);
  std::string reponse = "avant";
  // With no connection the send fails, the output is cleared and the read timeout stays at 1234.
  EXPECT_NE(client.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, false, 300), 0);
  EXPECT_EQ(reponse, "");
  EXPECT_EQ(client.Client().ReadTimeout(), 1234);
}

} // namespace
