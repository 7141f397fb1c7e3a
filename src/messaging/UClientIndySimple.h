#pragma once

#include "messaging/Trame.h"
#include "platform/TcpClient.h"
#include "settings/ReglagesTest.h"

#include <cstdint>
#include <string>
#include <vector>

/// Resolves a server name to IPv4 address text; a name that does not resolve (by the deadline,
/// when there is one) comes back unchanged, so the connection attempt fails on it later.
void ResoudAdresseIP(const std::string& nom, std::string& adresse,
                     const platform::Deadline& echeance = {});

// The client side of one request/reply exchange with the alert server: one connection on a
// fixed port, reused while the host stays the same, one request frame, then frames read until
// the one with the awaited command code and request id.
class TClientIndySimple {
public:
  explicit TClientIndySimple(std::uint16_t port);
  ~TClientIndySimple();
  TClientIndySimple(const TClientIndySimple&) = delete;
  TClientIndySimple& operator=(const TClientIndySimple&) = delete;

  /// Connects to hote (address text) within delai ms; an open connection to the same host text
  /// is kept. 0, or the system's code (2250 when it gives none).
  std::int32_t Connecte(const std::string& hote, std::int32_t delai);
  /// Resolves nom and connects to its address within 5000 ms (and by the connection's
  /// deadline, when it has one).
  std::int32_t ConnecteServeur(const std::string& nom);
  void Deconnecte();
  bool EstConnecte();
  /// Sends texte as one frame of command commande and waits for the frame of command
  /// commandeAttendue carrying the request's id (the tick count if avecId, else 0); its data
  /// part goes to reponse. delaiLecture bounds each wait for more bytes. 0 or the failure's
  /// code; a failure while input is dropped after a bad header is raised (platform::TcpError).
  std::int32_t EnvoieRequete(const std::string& texte, std::int32_t commande,
                             std::int32_t commandeAttendue, std::string& reponse, bool avecId,
                             std::int32_t delaiLecture);
  /// The frame handler of the requests: 0 for the awaited reply (kept in FReponse), -1 for any
  /// other frame.
  std::int32_t TraiteReponse(const std::vector<std::uint8_t>& trame, const TDataEntete& entete);

  /// Host text of the open connection, empty when none was opened.
  const std::string& Hote() const { return FHote; }
  /// The connection, for whoever needs its settings (read time-out).
  platform::TcpClient& Client() { return FClient; }

private:
  platform::TcpClient FClient;
  std::uint16_t FPort;
  std::string FHote;
  std::int32_t FCommandeAttendue = 0;
  std::uint32_t FIdAttendu = 0;
  std::string FReponse;
};
