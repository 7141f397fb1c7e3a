/*
 * Checks the frame helpers without any socket: the checksum over a range of bytes, the 24-byte
 * header written and read back in little-endian order, and the rules that make a header valid or a
 * keep-alive. Each case table is run row by row, and the row that fails is named in the message.
 */
#include "messaging/Trame.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Octets = std::vector<std::uint8_t>;

// The sum starts at 567 and each byte adds 255 minus its value: 0xFF adds nothing, and 0x00 gives
// 567 + 255 = 822. Only the first longueur bytes count.
TEST(CalculeChecksum, SommeDesOctetsInversesDepuis567) {
  struct Cas {
    Octets donnees;
    std::int32_t longueur;
    std::int32_t attendu;
  } cas[] = {
      {{}, 0, 567},
      {{0xFF}, 1, 567},
      {{0x00}, 1, 822},
      {{'T', 'e', 's', 't'}, 4, 1171},
      {{0x00, 0x01}, -5, 567}, // a negative length reads nothing
      {{0x00, 0x00}, 1, 822},  // only the given length is summed
  };
  for (const auto& c : cas)
    EXPECT_EQ(CalculeChecksum(c.donnees.data(), c.longueur), c.attendu) << c.longueur;
}

// 567 + 255 × 2^24 = 4278190647 does not fit in int32 and wraps to -16776649. The expected value
// is computed in unsigned arithmetic and converted the same way, so both sides must agree on the
// wrap.
TEST(CalculeChecksum, RepliSur32BitsSansDebordement) {
  // 2^24 bytes of 00 add 255 each: 567 + 4278190080 wraps to a negative value.
  Octets zeros(1 << 24, 0);
  EXPECT_EQ(CalculeChecksum(zeros.data(), static_cast<std::int32_t>(zeros.size())),
            static_cast<std::int32_t>(567u + 255u * (1u << 24)));
}

TEST(Entete, OctetsPetitBoutistesQuelQueSoitLHote) {
  std::uint8_t octets[TailleEntete];
  // The negative command and id check that signed fields are written in two's complement;
  // 0x01020304 shows the byte order inside one field.
  EcritEntete({SignatureTrame, -CommandeTest, 1171, -2, 4, 0x01020304}, octets);
  const Octets attendu = {0x40, 0xE2, 0x01, 0x00, 0xF2, 0xB6, 0xFF, 0xFF, 0x93, 0x04, 0x00, 0x00,
                          0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(Octets(octets, octets + TailleEntete), attendu);
  const TDataEntete relu = LitEntete(octets);
  EXPECT_EQ(relu.Signature, SignatureTrame);
  EXPECT_EQ(relu.Commande, -18702);
  EXPECT_EQ(relu.Checksum, 1171);
  EXPECT_EQ(relu.IdRequete, -2);
  EXPECT_EQ(relu.LongDonnees, 4);
  EXPECT_EQ(relu.LongAnnexe, 0x01020304);
}

// A header is valid when its signature matches and neither length is negative; the checksum is
// never checked. It is a keep-alive only for the keep-alive command with both lengths zero,
// whatever its checksum or id.
TEST(Entete, Acceptation) {
  struct Cas {
    const char* nom;
    TDataEntete entete;
    bool valide;
    bool veille;
  } cas[] = {
      {"test request", {SignatureTrame, CommandeTest, 1171, 0, 4, 0}, true, false},
      {"keep-alive", {SignatureTrame, CommandeVeille, 12345, 99, 0, 0}, true, true},
      {"259 with an annex is a frame", {SignatureTrame, CommandeVeille, 0, 0, 0, 5}, true, false},
      {"259 with data is a frame", {SignatureTrame, CommandeVeille, 0, 0, 1, 0}, true, false},
      {"signature in the other byte order", {0x40E20100, CommandeTest, 0, 0, 0, 0}, false, false},
      {"negative data length", {SignatureTrame, CommandeTest, 0, 0, -1, 0}, false, false},
      {"negative annex length", {SignatureTrame, CommandeVeille, 0, 0, 0, -1}, false, false},
      {"largest lengths", {SignatureTrame, 7, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, true, false},
      {"any checksum", {SignatureTrame, -CommandeTest, -1, 0, 2, 0}, true, false},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(EnteteValide(c.entete), c.valide) << c.nom;
    EXPECT_EQ(EstTrameVeille(c.entete), c.veille) << c.nom;
  }
}

} // namespace
