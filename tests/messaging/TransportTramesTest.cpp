/*
 * Drives EnvoieMessage and RecoitMessage over a real loopback TCP connection, with the fixture's
 * client on one end and the accepted socket pair_ on the other. Writes go through the installed
 * message pump, which the fixture replaces with a counter. Reads are checked against raw byte
 * streams that the peer writes and then closes. The global operator new is replaced so that one
 * test can measure the largest single allocation made while a frame is being received.
 */
#include "messaging/TransportTrames.h"

#include "BoucleLocale.h"
#include "platform/MessagePump.h"
#include "platform/SystemError.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <thread>

// The largest single allocation asked for while the watch is on: a frame that announces 2 GB
// must not be paid for before its bytes arrive.
namespace {
// Both are atomics because sending threads and the reading thread allocate at the same time.
std::atomic<bool> gSurveilleAllocations{false};
std::atomic<std::size_t> gPlusGrandeAllocation{0};
} // namespace

// The compare-exchange loop keeps the maximum even when threads race. On failure it reloads avant
// and retries only while this size is still larger. A zero-byte request asks malloc for 1 byte, so
// each call returns a distinct non-null pointer. A null result throws, as operator new must.
void* operator new(std::size_t taille) {
  if (gSurveilleAllocations) {
    std::size_t avant = gPlusGrandeAllocation;
    while (taille > avant && !gPlusGrandeAllocation.compare_exchange_weak(avant, taille)) {
    }
  }
  if (void* p = std::malloc(taille ? taille : 1))
    return p;
  throw std::bad_alloc();
}
// Not inlined, so that the compiler does not pair the callers' new with this free().
__attribute__((noinline)) void operator delete(void* p) noexcept {
  std::free(p);
}
// The sized form must also use free, because every block now comes from malloc.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace boucle;

class TransportTrames : public ::testing::Test {
protected:
  void SetUp() override {
    // The previous pump is kept and restored in TearDown. The replacement counts the calls, keeps
    // the last filter byte and returns resultatPompe_, so a test can make the pump ask to quit.
    ancienne_ = platform::InstallMessagePump([this](std::uint8_t filtres) {
      ++pompages_;
      filtres_ = filtres;
      return resultatPompe_;
    });
    // Connect is given a 2000 ms time-out. Accepte then hands back the peer end, which the tests
    // write to and read from directly.
    client_.Connect("127.0.0.1", ecoute_.Port(), 2000);
    pair_ = ecoute_.Accepte();
    ASSERT_NE(pair_, portable::kAucunePrise);
    // Each read waits 300 ms, so the cases that end in a time-out stay short.
    client_.SetReadTimeout(300);
  }
  void TearDown() override {
    platform::InstallMessagePump(std::move(ancienne_));
    // TraiterMessagesPendantEnvoi is global, and one test turns it off; it is reset here so later
    // tests pump again.
    TraiterMessagesPendantEnvoi = true;
    if (pair_ != portable::kAucunePrise)
      portable::FermePrise(pair_);
  }
  // Gives each table row a fresh connection. Otherwise bytes left over or a close from the
  // previous row would reach the next read.
  void Reconnecte() {
    FermePair();
    client_.Connect("127.0.0.1", ecoute_.Port(), 2000);
    pair_ = ecoute_.Accepte();
    ASSERT_NE(pair_, portable::kAucunePrise);
    client_.SetReadTimeout(300);
    traitements_ = 0;
    trameRecue_.clear();
  }
  void FermePair() {
    if (pair_ != portable::kAucunePrise)
      portable::FermePrise(pair_);
    pair_ = portable::kAucunePrise;
  }

  /// Reads one frame and keeps what the handler saw.
  std::int32_t Recoit(std::int32_t resultatTraitement = 0) {
    // The handler returns resultatTraitement, so a test can tell whether RecoitMessage passes on
    // the handler's own result.
    return RecoitMessage(client_, [&](const Octets& trame, const TDataEntete& entete) {
      ++traitements_;
      trameRecue_ = trame;
      enteteRecue_ = entete;
      return resultatTraitement;
    });
  }

  Ecoute ecoute_;
  platform::TcpClient client_;
  boucle::Prise pair_ = portable::kAucunePrise;
  platform::MessagePumpFunction ancienne_;
  int pompages_ = 0;
  std::uint8_t filtres_ = 0;
  std::int32_t resultatPompe_ = 0;
  int traitements_ = 0;
  Octets trameRecue_;
  TDataEntete enteteRecue_;
};

// 24 header bytes plus 4 data bytes. A frame under 65536 bytes is preceded by exactly one pump,
// called with filter value 3.
TEST_F(TransportTrames, LaRequeteDeTestFait28OctetsApresUnPompage) {
  const Octets donnees = Texte("Test");
  EXPECT_EQ(EnvoieMessage(client_, CommandeTest, CalculeChecksum(donnees.data(), 4), 0,
                          donnees.data(), 4, nullptr, 0),
            0);
  const Octets attendu = {0x40, 0xE2, 0x01, 0x00, 0x0E, 0x49, 0x00, 0x00, 0x93, 0x04,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x54, 0x65, 0x73, 0x74};
  EXPECT_EQ(LitExactement(pair_, 28), attendu);
  EXPECT_EQ(pompages_, 1);
  EXPECT_EQ(filtres_, 3);
}

// One pump per started piece of 65536 bytes, header included. For example, (65537 − 24) + 24 =
// 65537 bytes gives 2 pumps, and 65536 + (65536 − 23) + 24 = 131073 bytes gives 3.
TEST_F(TransportTrames, UnPompageAvantChaqueMorceauDe65536Octets) {
  struct Cas {
    std::int32_t donnees;
    std::int32_t annexe;
    int pompages;
  } cas[] = {
      {65536 - 24, 0, 1},
      {65537 - 24, 0, 2},
      {65536, 65536 - 24, 2}, // exactly two pieces
      {65536, 65536 - 23, 3}, // the annex spills one byte into a third piece
  };
  for (const auto& c : cas) {
    pompages_ = 0;
    Octets donnees(static_cast<std::size_t>(c.donnees));
    Octets annexe(static_cast<std::size_t>(c.annexe));
    for (std::size_t i = 0; i < donnees.size(); ++i)
      donnees[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < annexe.size(); ++i)
      annexe[i] = static_cast<std::uint8_t>(i * 13);
    // The send runs on its own thread while this one reads. A frame larger than the socket buffers
    // would otherwise block the writer forever.
    std::thread envoi([&] {
      EXPECT_EQ(EnvoieMessage(client_, 5, 6, 7, donnees.data(), c.donnees, annexe.data(), c.annexe),
                0);
    });
    const Octets recu = LitExactement(pair_, 24 + donnees.size() + annexe.size());
    envoi.join();
    Octets attendu = Trame(5, 7, donnees, annexe);
    // The header is rewritten with the values EnvoieMessage was given, checksum 6 included,
    // because EnvoieMessage sends the checksum as it is passed.
    EcritEntete({SignatureTrame, 5, 6, 7, c.donnees, c.annexe}, attendu.data());
    EXPECT_EQ(recu, attendu);
    EXPECT_EQ(pompages_, c.pompages) << c.donnees + c.annexe + 24;
  }
}

// With the flag off, even 70024 bytes, which is two pieces, are sent without a single pump.
TEST_F(TransportTrames, SansTraitementDesMessagesRienNEstPompe) {
  TraiterMessagesPendantEnvoi = false;
  Octets donnees(70000);
  std::thread envoi(
      [&] { EXPECT_EQ(EnvoieMessage(client_, 1, 2, 3, donnees.data(), 70000, nullptr, 0), 0); });
  EXPECT_EQ(LitExactement(pair_, 70024).size(), 70024u);
  envoi.join();
  EXPECT_EQ(pompages_, 0);
}

// kPumpQuit from the pump does not cut the frame short: all 65561 bytes arrive, after the 2 pumps
// that their two pieces call for.
TEST_F(TransportTrames, UneDemandeDArretNInterromptPasLEnvoi) {
  resultatPompe_ = platform::kPumpQuit;
  Octets donnees(65537);
  std::thread envoi(
      [&] { EXPECT_EQ(EnvoieMessage(client_, 1, 0, 0, donnees.data(), 65537, nullptr, 0), 0); });
  EXPECT_EQ(LitExactement(pair_, 65537 + 24).size(), 65537u + 24);
  envoi.join();
  EXPECT_EQ(pompages_, 2);
}

TEST_F(TransportTrames, EcrireVersUnPairQuiAFermeDonneUnCode) {
  FermePair();
  // The first writes may still be taken by the system; the peer's reset then fails the next.
  std::int32_t code = 0;
  for (int i = 0; i < 50 && code == 0; ++i) {
    code = EnvoieMessage(client_, 1, 0, 0, nullptr, 0, nullptr, 0);
    if (code == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(code, 0);
  // The connection is closed after the failure: a new write fails at once.
  EXPECT_NE(EnvoieMessage(client_, 1, 0, 0, nullptr, 0, nullptr, 0), 0);
}

// A negative data or annex length is refused with kErrorNotEnoughMemory before anything is
// written. After Disconnect, the peer reads end of stream with no bytes.
TEST_F(TransportTrames, UneLongueurNegativeNeConstruitAucuneTrame) {
  EXPECT_EQ(EnvoieMessage(client_, 1, 0, 0, nullptr, -1, nullptr, 0),
            platform::kErrorNotEnoughMemory);
  EXPECT_EQ(EnvoieMessage(client_, 1, 0, 0, nullptr, 0, nullptr, -24),
            platform::kErrorNotEnoughMemory);
  client_.Disconnect();
  EXPECT_TRUE(LitExactement(pair_, 1).empty());
}

// What the peer sends, in one write, and what RecoitMessage makes of it when the peer then
// closes the connection.
TEST_F(TransportTrames, ReceptionDUnFluxPuisFermeture) {
  // The same reply serves several rows: command -CommandeTest with the 2-byte data "12".
  const Octets reponse = Trame(-CommandeTest, 0, Texte("12"));
  struct Cas {
    const char* nom;
    Octets flux;
    std::int32_t resultat;
    Octets trame; // what the handler got; empty: not called
  } cas[] = {
      {"frame alone", reponse, 42, reponse},
      {"keep-alives and the reply together", Veille() + Veille() + Veille() + reponse, 42, reponse},
      {"259 with an annex is an ordinary frame", Trame(CommandeVeille, 0, {}, Texte("abcde")), 42,
       Trame(CommandeVeille, 0, {}, Texte("abcde"))},
      {"data and annex: 29 bytes", Trame(3, 0, Texte("abc"), Texte("de")), 42,
       Trame(3, 0, Texte("abc"), Texte("de"))},
      {"wrong checksum is accepted",
       [] {
         // Byte 8 is the low byte of the checksum field, which follows the 4-byte signature and
         // the 4-byte command. Flipping it shows that RecoitMessage passes on a frame whose
         // checksum is wrong.
         Octets t = Trame(-CommandeTest, 0, Texte("12"));
         t[8] ^= 0xFF;
         return t;
       }(),
       42,
       [] {
         Octets t = Trame(-CommandeTest, 0, Texte("12"));
         t[8] ^= 0xFF;
         return t;
       }()},
      {"bad header with bytes behind it: all dropped",
       Trame(1, 0, {}, {}, 0x40E20100) + reponse,
       platform::kErrorTimeout,
       {}},
      {"negative data length: all dropped",
       [&] {
         Octets t = Trame(1, 0, {});
         // Bytes 16 to 19 hold the data length; all 0xFF makes it -1, which makes the header
         // invalid.
         t[16] = t[17] = t[18] = t[19] = 0xFF;
         return t + reponse;
       }(),
       platform::kErrorTimeout,
       {}},
      {"closed inside the header",
       Octets(reponse.begin(), reponse.begin() + 10),
       platform::kErrorTimeout,
       {}},
      {"closed inside the data",
       Octets(reponse.begin(), reponse.end() - 1),
       platform::kErrorTimeout,
       {}},
      {"closed at once", {}, platform::kErrorTimeout, {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Reconnecte();
    EcritTout(pair_, c.flux);
    FermePair();
    // The handler returns 42. A result of 42 therefore proves that the handler ran and that its
    // value came back. Every other row ends in kErrorTimeout once the closed peer has nothing more
    // to give.
    EXPECT_EQ(Recoit(42), c.resultat);
    EXPECT_EQ(traitements_, c.trame.empty() ? 0 : 1);
    EXPECT_EQ(trameRecue_, c.trame);
    if (!c.trame.empty()) {
      EXPECT_EQ(enteteRecue_.Commande, LitEntete(c.trame.data()).Commande);
      EXPECT_EQ(enteteRecue_.LongDonnees, LitEntete(c.trame.data()).LongDonnees);
    }
  }
}

// Three frames in one write: the first, a keep-alive and the second. The reads must not drop what
// follows each frame.
TEST_F(TransportTrames, LesOctetsQuiSuiventUneTrameRestentPourLAppelSuivant) {
  const Octets premiere = Trame(1, 0, Texte("a"));
  const Octets seconde = Trame(2, 0, Texte("bc"), Texte("d"));
  EcritTout(pair_, premiere + Veille() + seconde);
  // With no handler, the first frame is still consumed whole. The next call then skips the
  // keep-alive and delivers the second frame.
  EXPECT_EQ(RecoitMessage(client_, {}), 0); // without a handler the frame is read whole
  EXPECT_EQ(Recoit(-1), -1);                // the handler's result comes back unchanged
  EXPECT_EQ(trameRecue_, seconde);
  EXPECT_EQ(client_.InputBufferSize(), 0u);
}

// A lone invalid header is not followed by a time-out. The reply that arrives 100 ms later, inside
// the 300 ms wait, is still read and handed on.
TEST_F(TransportTrames, UnMauvaisEnteteSeulFaitLireLes24OctetsSuivants) {
  const Octets reponse = Trame(-CommandeTest, 0, Texte("12"));
  EcritTout(pair_, Trame(-CommandeTest, 0, {}, {}, 0x40E20100));
  std::thread suite([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EcritTout(pair_, reponse);
  });
  EXPECT_EQ(Recoit(), 0);
  suite.join();
  EXPECT_EQ(trameRecue_, reponse);
}

// No bytes at all, or 10 bytes, which is fewer than a header, both end in the time-out code, and
// the handler never runs.
TEST_F(TransportTrames, UnPairSilencieuxDonneLeCodeDuDelai) {
  EXPECT_EQ(Recoit(), platform::kErrorTimeout);
  EcritTout(pair_, Octets(10, 0x40));
  EXPECT_EQ(Recoit(), platform::kErrorTimeout);
  EXPECT_EQ(traitements_, 0);
}

// Signature 0 makes the header invalid, and the 5 bytes behind it are dropped. The time-out hit
// while dropping them is thrown as platform::TcpError instead of being returned as a code, and the
// input buffer is left empty.
TEST_F(TransportTrames, UnSilencePendantLeVidageAtteintLAppelant) {
  EcritTout(pair_, Trame(1, 0, {}, {}, 0) + Octets(5, 1));
  try {
    Recoit();
    ADD_FAILURE() << "the time-out while dropping input must pass through";
  } catch (const platform::TcpError& e) {
    EXPECT_STREQ(e.what(), "Read timed out.");
  }
  EXPECT_EQ(client_.InputBufferSize(), 0u);
  EXPECT_EQ(traitements_, 0);
}

// Five keep-alives 100 ms apart take 500 ms, more than the 400 ms wait. The read still succeeds
// because each keep-alive restarts the wait.
TEST_F(TransportTrames, LesVeillesEspaceesEntretiennentLAttente) {
  // Each keep-alive comes before the read time-out, all of them together take longer.
  const Octets reponse = Trame(-CommandeTest, 0, Texte("7"));
  client_.SetReadTimeout(400);
  std::thread serveur([&] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EcritTout(pair_, Veille());
    }
    EcritTout(pair_, reponse);
  });
  EXPECT_EQ(Recoit(), 0);
  serveur.join();
  EXPECT_EQ(trameRecue_, reponse);
}

// The header announces 0x7FFFFFFF bytes of data and 0x7FFFFFFF bytes of annex, but only 100000
// bytes follow before the close.
TEST_F(TransportTrames, UneLongueurAnnonceeEnormeNeCoutePasDeMemoire) {
  Octets entete(TailleEntete);
  EcritEntete({SignatureTrame, -CommandeTest, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, entete.data());
  EcritTout(pair_, entete + Octets(100000, 0x55));
  FermePair();
  // The watch starts only after the writes, so the test's own buffers are not counted.
  gPlusGrandeAllocation = 0;
  gSurveilleAllocations = true;
  const std::int32_t resultat = Recoit();
  gSurveilleAllocations = false;
  EXPECT_EQ(resultat, platform::kErrorTimeout);
  EXPECT_EQ(traitements_, 0);
  // Staying under 1 MiB shows that the receive buffer grows with the bytes that actually arrive,
  // not with the announced lengths.
  EXPECT_LT(gPlusGrandeAllocation.load(), std::size_t{1} << 20);
}

// About 3 MiB is more than the socket buffers hold, so the peer writes from a thread while Recoit
// reads.
TEST_F(TransportTrames, UneGrandeTrameArriveEntiere) {
  Octets donnees(3 * 1024 * 1024 + 17);
  for (std::size_t i = 0; i < donnees.size(); ++i)
    donnees[i] = static_cast<std::uint8_t>(i * 31 + (i >> 16));
  const Octets trame = Trame(9, 4, donnees, Texte("annexe"));
  std::thread pair([&] { EcritTout(pair_, trame); });
  EXPECT_EQ(Recoit(), 0);
  pair.join();
  EXPECT_EQ(trameRecue_, trame);
}

// The frames of one connection are read into the same memory, one over the other: each must
// reach the handler whole and at its own length, whatever came before it.
TEST_F(TransportTrames, DesTramesDeToutesTaillesSurUneMemeConnexion) {
  // Each frame gets a different pattern, mixed with i >> 12, so a frame that kept bytes from an
  // earlier, larger one would not compare equal.
  auto motif = [](std::size_t taille, std::uint8_t graine) {
    Octets octets(taille);
    for (std::size_t i = 0; i < taille; ++i)
      octets[i] = static_cast<std::uint8_t>(i * 17 + graine + (i >> 12));
    return octets;
  };
  // Large, tiny, empty and mid-size frames alternate. This makes the shared memory both grow and
  // shrink between reads.
  const Octets trames[] = {
      Trame(1, 0, motif(2 * 1024 * 1024 + 5, 1), motif(70000, 2)),
      Trame(2, 0, Texte("12")),
      Trame(3, 0, {}),
      Trame(4, 0, motif(300000, 3)),
      Trame(5, 0, {}, motif(100000, 4)),
      Trame(6, 0, motif(2 * 1024 * 1024 + 5, 5), motif(70001, 6)),
  };
  Octets flux;
  for (const auto& trame : trames)
    flux = flux + Veille() + trame;
  std::thread pair([&] { EcritTout(pair_, flux); });
  for (const auto& trame : trames) {
    EXPECT_EQ(Recoit(), 0);
    EXPECT_EQ(trameRecue_.size(), trame.size());
    EXPECT_TRUE(trameRecue_ == trame) << "frame " << LitEntete(trame.data()).Commande;
  }
  pair.join();

  // A frame cut short by the peer's close after all these reaches no handler.
  Octets coupee = Trame(7, 0, motif(1024 * 1024, 7));
  // Only half of a 1 MiB frame is sent. The peer then closes, the read times out, and the partial
  // frame reaches no handler.
  coupee.resize(coupee.size() / 2);
  EcritTout(pair_, coupee);
  FermePair();
  traitements_ = 0;
  EXPECT_EQ(Recoit(), platform::kErrorTimeout);
  EXPECT_EQ(traitements_, 0);
}

} // namespace
