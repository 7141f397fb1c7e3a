/*
 * Encodes and decodes frame headers and computes the data checksum. Each of the six header fields
 * is written and read as four little-endian bytes at offsets 0, 4, 8, 12, 16 and 20, so
 * EcritEntete and LitEntete undo each other on any host.
 */
#include "messaging/Trame.h"

namespace {

void EcritEntier(std::int32_t valeur, std::uint8_t* octets) {
  // Going through unsigned keeps the shifts well defined for negative values; -1 gives four bytes
  // 0xFF.
  auto v = static_cast<std::uint32_t>(valeur);
  for (int i = 0; i < 4; ++i)
    octets[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t LitEntier(const std::uint8_t* octets) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(octets[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

} // namespace

std::int32_t CalculeChecksum(const std::uint8_t* donnees, std::int32_t longueur) {
  std::uint32_t somme = 567;
  // Each byte is inverted within 8 bits, so 0x00 adds 255 and 0xFF adds 0; bytes 0x00 0xFF give
  // 567 + 255 + 0 = 822.
  for (std::int32_t i = 0; i < longueur; ++i)
    somme += static_cast<std::uint8_t>(~donnees[i]);
  return static_cast<std::int32_t>(somme);
}

void EcritEntete(const TDataEntete& entete, std::uint8_t* octets) {
  EcritEntier(entete.Signature, octets);
  EcritEntier(entete.Commande, octets + 4);
  EcritEntier(entete.Checksum, octets + 8);
  EcritEntier(entete.IdRequete, octets + 12);
  EcritEntier(entete.LongDonnees, octets + 16);
  EcritEntier(entete.LongAnnexe, octets + 20);
}

TDataEntete LitEntete(const std::uint8_t* octets) {
  return {LitEntier(octets),      LitEntier(octets + 4),  LitEntier(octets + 8),
          LitEntier(octets + 12), LitEntier(octets + 16), LitEntier(octets + 20)};
}

bool EnteteValide(const TDataEntete& entete) {
  // Zero lengths pass, and neither the command nor the checksum is checked here.
  return entete.Signature == SignatureTrame && entete.LongDonnees >= 0 && entete.LongAnnexe >= 0;
}

bool EstTrameVeille(const TDataEntete& entete) {
  return EnteteValide(entete) && entete.Commande == CommandeVeille && entete.LongDonnees == 0 &&
         entete.LongAnnexe == 0;
}
