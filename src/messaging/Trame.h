#pragma once

#include <cstddef>
#include <cstdint>

// The frames exchanged with the alert server: a 24-byte header of six little-endian signed
// 32-bit fields, then the data part, then the annex part, with nothing between two frames.

struct TDataEntete {
  std::int32_t Signature = 0;
  std::int32_t Commande = 0;
  std::int32_t Checksum = 0;
  std::int32_t IdRequete = 0;
  std::int32_t LongDonnees = 0;
  std::int32_t LongAnnexe = 0;
};

inline constexpr std::int32_t TailleEntete = 24;
inline constexpr std::int32_t SignatureTrame = 123456;
/// Asks the server to send an alert that users do not see to every computer; the reply
/// carries the code negated and the number of computers as text.
inline constexpr std::int32_t CommandeTest = 18702;
/// Keep-alive sent by the server, a header alone; receivers drop it.
inline constexpr std::int32_t CommandeVeille = 259;

/// The checksum of a data part: 567 plus the sum of the inverted bytes, wrapping at 32 bits.
/// A length of 0 or less gives 567.
std::int32_t CalculeChecksum(const std::uint8_t* donnees, std::int32_t longueur);

/// Writes the header in its wire layout into 24 bytes, whatever the host's byte order.
void EcritEntete(const TDataEntete& entete, std::uint8_t* octets);
/// Reads a header from its first 24 bytes.
TDataEntete LitEntete(const std::uint8_t* octets);

/// A header is accepted when it carries the signature and neither length is negative.
bool EnteteValide(const TDataEntete& entete);
/// A keep-alive: a valid header of command CommandeVeille with both parts empty.
bool EstTrameVeille(const TDataEntete& entete);
