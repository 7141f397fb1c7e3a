/*
 * Tests TcpClient against a loopback listener from support/PriseLocale. The fixture connects the
 * client to an Ecoute, accepts the peer socket pair_ and sets a 300 ms read time-out. Each test
 * then drives pair_ with raw sends and closes, often from a second thread, while calling the
 * client's reads, writes, discards and deadline methods. Echec runs one call and returns the
 * TcpError text with the last error code, or "no failure". Tests outside the fixture cover
 * connecting, its deadline, failures without a connection and host resolution.
 */
#include "platform/TcpClient.h"

#include "platform/SystemError.h"
#include "support/PriseLocale.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Octets = std::vector<std::uint8_t>;

using portable::Ecoute;
using portable::Prise;

// When the send falls short, ASSERT_EQ returns only from this helper, and the test goes on.
void Envoie(Prise socket, const std::string& texte) {
  ASSERT_EQ(portable::EnvoieOctets(socket, texte.data(), texte.size()),
            static_cast<long>(texte.size()));
}

std::string Texte(const Octets& octets) {
  return std::string(octets.begin(), octets.end());
}

class TcpClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The listener's queue lets Connect finish before Accepte takes the peer socket. The 300 ms
    // read time-out then bounds the waits of every fixture test.
    client_.Connect("127.0.0.1", ecoute_.Port(), 2000);
    pair_ = ecoute_.Accepte();
    ASSERT_NE(pair_, portable::kAucunePrise);
    client_.SetReadTimeout(300);
  }
  void TearDown() override {
    if (pair_ != portable::kAucunePrise)
      portable::FermePrise(pair_);
  }
  void FermePair() {
    // pair_ is reset so that TearDown does not close it a second time.
    portable::FermePrise(pair_);
    pair_ = portable::kAucunePrise;
  }

  /// The failure that the call raises, with the last error it left.
  template <class Appel> std::pair<std::string, std::int32_t> Echec(Appel appel) {
    // Seeded with -1 so that a code the call never sets is visible in the result.
    platform::SetLastError(-1);
    try {
      appel();
    } catch (const platform::TcpError& e) {
      return {e.what(), platform::LastError()};
    }
    return {"no failure", platform::LastError()};
  }

  Ecoute ecoute_;
  platform::TcpClient client_;
  Prise pair_ = portable::kAucunePrise;
};

TEST_F(TcpClientTest, LecturesExactesRemplacementEtAjout) {
  Envoie(pair_, "abcdefghij");
  Octets tampon = {'x'};
  // With append, the 3 bytes go after the 'x' ("xabc"). Without it they replace the contents
  // ("de"), and a count of 0 empties the buffer.
  client_.ReadBytes(tampon, 3, true);
  EXPECT_EQ(Texte(tampon), "xabc");
  client_.ReadBytes(tampon, 2, false);
  EXPECT_EQ(Texte(tampon), "de");
  EXPECT_EQ(client_.InputBufferSize(), 5u); // the rest stays buffered
  client_.ReadBytes(tampon, 0, false);
  EXPECT_TRUE(tampon.empty());
  client_.ReadBytes(tampon, 5, true);
  EXPECT_EQ(Texte(tampon), "fghij");
  EXPECT_EQ(client_.InputBufferSize(), 0u);
}

// A read appends after what the buffer holds, or replaces it, in reads smaller than what the
// socket gives at once as in reads of many of its pieces; the bytes beyond stay buffered.
TEST_F(TcpClientTest, LecturesPetitesEtGrandesAjoutEtRemplacement) {
  struct Cas {
    const char* nom;
    std::size_t taille; // bytes 'X' in the buffer before the read
    bool ajout;
    std::size_t nombre; // bytes read
  } cas[] = {
      {"small, appended", 8, true, 3},
      {"small, replacing", 8, false, 5},
      {"large, appended", 300000, true, 200000},
      {"large, replacing", 1000, false, 100000},
      {"large, into an empty buffer", 0, true, 150000},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Octets flux(c.nombre + 3);
    for (std::size_t i = 0; i < flux.size(); ++i)
      flux[i] = static_cast<std::uint8_t>(i % 241);
    // The peer sends from its own thread, since sends this large may block until the client reads.
    // It sends nombre + 3 bytes of value i % 241, so the 3 beyond the read can be checked
    // afterwards.
    std::thread pair([&] {
      for (std::size_t fait = 0; fait < flux.size();) {
        long n = portable::EnvoieOctets(pair_, flux.data() + fait, flux.size() - fait);
        if (n <= 0)
          break;
        fait += static_cast<std::size_t>(n);
      }
    });
    Octets tampon(c.taille, 'X');
    client_.ReadBytes(tampon, c.nombre, c.ajout);
    pair.join();
    // Expected: the 'X' bytes, kept only when appending, then the first nombre bytes of the
    // stream.
    Octets attendu(c.ajout ? c.taille : 0, 'X');
    attendu.insert(attendu.end(), flux.begin(),
                   flux.begin() + static_cast<std::ptrdiff_t>(c.nombre));
    EXPECT_TRUE(tampon == attendu);
    // The bytes beyond the count stay for the next read.
    client_.ReadBytes(tampon, 3, false);
    EXPECT_TRUE(std::equal(tampon.begin(), tampon.end(),
                           flux.begin() + static_cast<std::ptrdiff_t>(c.nombre)));
  }
}

TEST_F(TcpClientTest, UneGrandeLectureQuiEchoueNePrendRien) {
  Envoie(pair_, std::string(70000, 'a'));
  Octets tampon(100000, 'X');
  // Only 70000 of the 90000 bytes ever come, so the read times out. The buffer is untouched, and
  // all 70000 bytes stay buffered for the next read.
  auto [texte, code] = Echec([&] { client_.ReadBytes(tampon, 90000, true); });
  EXPECT_EQ(texte, "Read timed out.");
  EXPECT_EQ(tampon, Octets(100000, 'X'));
  EXPECT_EQ(client_.InputBufferSize(), 70000u);
  client_.ReadBytes(tampon, 70000, false);
  EXPECT_EQ(Texte(tampon), std::string(70000, 'a'));
}

TEST_F(TcpClientTest, LeDelaiBorneChaqueAttenteEtNonLaLecture) {
  // Six bytes 100 ms apart take about 600 ms in all, twice the 300 ms time-out. Each wait lasts
  // only about 100 ms, so the read completes.
  std::thread goutte([&] {
    for (char c : std::string("123456")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Envoie(pair_, std::string(1, c));
    }
  });
  Octets tampon;
  EXPECT_NO_THROW(client_.ReadBytes(tampon, 6, false));
  goutte.join();
  EXPECT_EQ(Texte(tampon), "123456");
}

TEST_F(TcpClientTest, EchecsDeLecture) {
  Envoie(pair_, "ab");
  // Silence: the time-out, which is no socket error.
  Octets tampon;
  auto [texte, code] = Echec([&] { client_.ReadBytes(tampon, 3, false); });
  EXPECT_EQ(texte, "Read timed out.");
  EXPECT_EQ(code, 0);
  // A read that fails takes nothing: the bytes wait for the next read.
  EXPECT_TRUE(tampon.empty());
  EXPECT_EQ(client_.InputBufferSize(), 2u);
  EXPECT_TRUE(client_.Connected());
  FermePair();
  std::tie(texte, code) = Echec([&] { client_.ReadBytes(tampon, 3, false); });
  EXPECT_NE(texte, "no failure");
  EXPECT_EQ(code, 0); // an orderly close is no socket error either
  // The two bytes buffered before the close are still readable; after that the client reports
  // itself disconnected.
  client_.ReadBytes(tampon, 2, false);
  EXPECT_EQ(Texte(tampon), "ab");
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TcpClientTest, LaFermetureDuPairSeVoit) {
  EXPECT_TRUE(client_.Connected());
  Envoie(pair_, "z");
  FermePair();
  // What came before the close can still be read.
  bool connecte = true;
  // Polls up to 200 times, 5 ms apart, until the 'z' is buffered, sampling Connected only while
  // nothing has arrived. Once the byte is read, the second loop waits as long for the close to
  // show.
  for (int i = 0; i < 200 && client_.InputBufferSize() == 0; ++i) {
    connecte = client_.Connected();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(connecte);
  Octets tampon;
  client_.ReadBytes(tampon, 1, false);
  EXPECT_EQ(Texte(tampon), "z");
  for (int i = 0; i < 200 && client_.Connected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TcpClientTest, ToutJeterJusquALaFermeture) {
  Envoie(pair_, "entete");
  Octets tampon;
  client_.ReadBytes(tampon, 2, false);
  ASSERT_GT(client_.InputBufferSize(), 0u);
  std::thread suite([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Envoie(pair_, std::string(200000, 'x'));
    FermePair();
  });
  // DiscardAll keeps dropping bytes across the 100 ms pause, which is under the 300 ms time-out,
  // until the peer's close ends it without error.
  EXPECT_NO_THROW(client_.DiscardAll());
  suite.join();
  EXPECT_EQ(client_.InputBufferSize(), 0u);
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TcpClientTest, ToutJeterFaceAUnSilenceEchoue) {
  Envoie(pair_, "reste");
  Octets tampon;
  client_.ReadBytes(tampon, 1, false);
  // The peer stays open and silent, so DiscardAll times out, yet what was buffered is already
  // dropped.
  auto [texte, code] = Echec([&] { client_.DiscardAll(); });
  EXPECT_EQ(texte, "Read timed out.");
  EXPECT_EQ(client_.InputBufferSize(), 0u);
}

TEST_F(TcpClientTest, EcrireVersUnPairFermeDonneUnCodeSansSignal) {
  FermePair();
  const Octets octets(1000, 1);
  std::int32_t code = 0;
  // Writes to a closed peer may still succeed while the system buffers them, so up to 50 attempts
  // are made 10 ms apart until one fails. The process must survive that failure, so no signal ends
  // it.
  for (int i = 0; i < 50 && code == 0; ++i) {
    auto echec = Echec([&] { client_.WriteDirect(octets, octets.size()); });
    code = echec.first == "no failure" ? 0 : echec.second;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(code == platform::kWsaEConnectionReset || code == platform::kWsaEConnectionAborted)
      << code;
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TcpClientTest, UneEcritureRendLaMainQuandToutEstEcrit) {
  Octets octets(4 * 1024 * 1024);
  for (std::size_t i = 0; i < octets.size(); ++i)
    octets[i] = static_cast<std::uint8_t>(i % 251);
  Octets recu;
  std::thread lecteur([&] {
    std::uint8_t morceau[65536];
    while (recu.size() < octets.size()) {
      long n = portable::RecoitOctets(pair_, morceau, sizeof morceau);
      if (n <= 0)
        break;
      recu.insert(recu.end(), morceau, morceau + n);
    }
  });
  // The third argument is where writing starts: bytes 10 onward go first, then the first 10
  // through the pointer form. The reader thread receives concurrently, so the 4 MiB do not stay
  // queued in the socket buffers while the writes wait.
  client_.WriteDirect(octets, octets.size() - 10, 10);
  client_.WriteDirect(octets.data(), 10);
  lecteur.join();
  ASSERT_EQ(recu.size(), octets.size());
  EXPECT_TRUE(std::equal(octets.begin() + 10, octets.end(), recu.begin()));
  EXPECT_TRUE(std::equal(octets.begin(), octets.begin() + 10, recu.end() - 10));
}

// Past the deadline nothing more is read, even with bytes waiting: a peer that never stops
// sending would otherwise hold the reader, since no wait of it would ever time out.
TEST_F(TcpClientTest, PasseLEcheanceRienNEstPlusLu) {
  Envoie(pair_, std::string(100, 'v'));
  // Waiting until the socket is readable makes sure the bytes are there when the deadline, set to
  // now, is checked.
  ASSERT_TRUE(portable::Lisible(static_cast<Prise>(client_.Socket()), 2000));
  client_.SetReadTimeout(5000);
  client_.SetDeadline(std::chrono::steady_clock::now());
  Octets tampon;
  auto [texte, code] = Echec([&] { client_.ReadBytes(tampon, 24, false); });
  EXPECT_EQ(texte, "Read timed out.");
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(client_.DeadlineReached());

  // Nor dropped until the peer's close.
  FermePair();
  std::tie(texte, code) = Echec([&] { client_.DiscardAll(); });
  EXPECT_EQ(texte, "Read timed out.");

  // Clearing the deadline also clears DeadlineReached.
  client_.SetDeadline(std::nullopt);
  EXPECT_FALSE(client_.DeadlineReached());
}

TEST(TcpClient, UneEcheanceBorneLaConnexion) {
  Ecoute ecoute(0);
  platform::TcpClient client;
  // Past: no attempt at all.
  client.SetDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
  try {
    // The deadline has already passed, so Connect fails with kWsaETimedOut despite its own 5000 ms
    // time-out.
    client.Connect("127.0.0.1", ecoute.Port(), 5000);
    ADD_FAILURE() << "connected after the deadline";
  } catch (const platform::TcpError& e) {
    EXPECT_EQ(e.Code(), platform::kWsaETimedOut);
  }
  EXPECT_TRUE(client.DeadlineReached());
  EXPECT_FALSE(client.Connected());

  // Nearer than the connect's own time-out: a listener that never accepts, with a queue of
  // one, leaves the later attempts without an answer.
  std::vector<std::unique_ptr<platform::TcpClient>> clients;
  std::int32_t code = 0;
  // Each client gets a 200 ms deadline against a 60 s connect time-out. The loop stops at the
  // first failure, which must come from the deadline.
  for (int i = 0; i < 4 && code == 0; ++i) {
    clients.push_back(std::make_unique<platform::TcpClient>());
    clients.back()->SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    try {
      clients.back()->Connect("127.0.0.1", ecoute.Port(), 60000);
    } catch (const platform::TcpError& e) {
      code = e.Code();
    }
  }
  if (code == 0)
    GTEST_SKIP() << "this system answers every connection attempt";
  EXPECT_EQ(code, platform::kWsaETimedOut);
  EXPECT_TRUE(clients.back()->DeadlineReached());
}

TEST(TcpClient, EchecsDeConnexion) {
  // The temporary Ecoute is destroyed at the end of the statement, so its port has no listener and
  // the connection is refused. The .invalid top-level domain never resolves.
  std::uint16_t portFerme = Ecoute().Port();
  struct Cas {
    std::string hote;
    std::uint16_t port;
    std::int32_t code;
  } cas[] = {
      {"127.0.0.1", portFerme, platform::kWsaEConnectionRefused},
      {std::string(64, 'h') + ".invalid", portFerme, platform::kWsaHostNotFound},
  };
  for (const auto& c : cas) {
    platform::TcpClient client;
    platform::SetLastError(0);
    try {
      client.Connect(c.hote, c.port, 2000);
      ADD_FAILURE() << c.hote << " connected";
    } catch (const platform::TcpError& e) {
      EXPECT_EQ(e.Code(), c.code) << c.hote;
      EXPECT_EQ(platform::LastError(), c.code) << c.hote;
      // The text is the system's for the code.
      EXPECT_FALSE(platform::SystemMessage(c.code).empty()) << c.hote;
      // A full stop is added after the system message.
      EXPECT_EQ(e.what(), platform::SystemMessage(c.code) + ".") << c.hote;
    }
    EXPECT_FALSE(client.Connected());
  }
}

TEST(TcpClient, SansConnexionToutEchoue) {
  platform::TcpClient client;
  Octets tampon;
  // Both calls throw, and the write leaves kWsaENotConnected as the last error.
  EXPECT_THROW(client.ReadBytes(tampon, 1, false), platform::TcpError);
  EXPECT_THROW(client.WriteDirect(tampon.data(), 0 + 1), platform::TcpError);
  EXPECT_EQ(platform::LastError(), platform::kWsaENotConnected);
  EXPECT_FALSE(client.Connected());
  client.Disconnect(); // harmless
}

TEST(TcpClient, ConnexionSansReponseDansLeDelai) {
  // A listener that never accepts, with a queue of one: later attempts get no answer.
  Ecoute ecoute(0);
  std::vector<std::unique_ptr<platform::TcpClient>> clients;
  std::int32_t code = 0;
  // Same queue of one as above, but bounded by the 200 ms connect time-out instead of a deadline.
  for (int i = 0; i < 4 && code == 0; ++i) {
    clients.push_back(std::make_unique<platform::TcpClient>());
    try {
      clients.back()->Connect("127.0.0.1", ecoute.Port(), 200);
    } catch (const platform::TcpError& e) {
      code = e.Code();
    }
  }
  if (code == 0)
    GTEST_SKIP() << "this system answers every connection attempt";
  EXPECT_EQ(code, platform::kWsaETimedOut);
  EXPECT_FALSE(clients.back()->Connected());
}

TEST(ResolveHostIPv4, NomsLocauxEtAdresses) {
  // Lookups of localhost ignore case, a dotted address comes back as given, and an empty name
  // throws.
  EXPECT_EQ(platform::ResolveHostIPv4("LOCALHOST"), "127.0.0.1");
  EXPECT_EQ(platform::ResolveHostIPv4("LocalHost"), "127.0.0.1");
  EXPECT_EQ(platform::ResolveHostIPv4("192.168.1.20"), "192.168.1.20");
  EXPECT_THROW(platform::ResolveHostIPv4(""), platform::TcpError);
}

} // namespace
