/*
 * Carries one request/reply exchange over a single reused TCP connection on the port given at
 * construction. ConnecteServeur turns a name into address text through ResoudAdresseIP, then
 * Connecte opens the connection unless one to the same host text is already open. EnvoieRequete
 * stores the awaited command and id in FCommandeAttendue and FIdAttendu, sends one frame, then
 * calls RecoitMessage repeatedly with TraiteReponse as handler. TraiteReponse compares each frame
 * against those two fields, so they must be set before any frame is received, and it leaves the
 * reply in FReponse for EnvoieRequete to hand back.
 */
#include "messaging/UClientIndySimple.h"

#include "messaging/TransportTrames.h"
#include "platform/MessagePump.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <chrono>

namespace {

/// Milliseconds since an arbitrary start, wrapping at 32 bits (GetTickCount).
std::uint32_t CompteurMillisecondes() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Only the low 32 bits are kept, so the value wraps every 2^32 ms, about 49.7 days.
  return static_cast<std::uint32_t>(ms.count());
}

} // namespace

void ResoudAdresseIP(const std::string& nom, std::string& adresse,
                     const platform::Deadline& echeance) {
  try {
    adresse = platform::ResolveHostIPv4(nom, echeance);
  } catch (const std::exception&) {
    // Any failure, a missed deadline included, leaves the name text itself as the address.
    adresse = nom;
  }
}

TClientIndySimple::TClientIndySimple(std::uint16_t port) : FPort(port) {}

TClientIndySimple::~TClientIndySimple() = default;

std::int32_t TClientIndySimple::Connecte(const std::string& hote, std::int32_t delai) {
  if (EstConnecte()) {
    if (hote == FHote)
      return platform::kErrorSuccess;
    // Another host is wanted: the old connection is closed, then pending window messages are
    // pumped with keyboard and mouse input dropped before the new attempt.
    Deconnecte();
    TraiteMessagesWindows(platform::kPumpDropKeyboard | platform::kPumpDropMouse);
  }
  try {
    FClient.Connect(hote, FPort, delai);
    FHote = hote;
    return platform::kErrorSuccess;
  } catch (const std::exception&) {
    // The system code is read first; a zero code becomes kErrorNotConnected, so a failed attempt
    // never returns success.
    std::int32_t code = platform::LastError();
    FHote.clear();
    return code != 0 ? code : platform::kErrorNotConnected;
  }
}

std::int32_t TClientIndySimple::ConnecteServeur(const std::string& nom) {
  std::string adresse;
  ResoudAdresseIP(nom, adresse, FClient.GetDeadline());
  return Connecte(adresse, 5000);
}

void TClientIndySimple::Deconnecte() {
  FHote.clear();
  FClient.Disconnect();
}

bool TClientIndySimple::EstConnecte() {
  try {
    return FClient.Connected();
  } catch (const std::exception&) {
    return false;
  }
}

std::int32_t TClientIndySimple::EnvoieRequete(const std::string& texte, std::int32_t commande,
                                              std::int32_t commandeAttendue, std::string& reponse,
                                              bool avecId, std::int32_t delaiLecture) {
  FCommandeAttendue = commandeAttendue;
  // The id travels as a signed 32-bit header field and TraiteReponse casts it back to unsigned, so
  // the same bit pattern is compared on both sides.
  FIdAttendu = avecId ? CompteurMillisecondes() : 0;
  reponse.clear();
  // A failed wait must not hand back the reply of an earlier request.
  FReponse.clear();
  const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
  const auto longueur = static_cast<std::int32_t>(texte.size());
  std::int32_t resultat =
      EnvoieMessage(FClient, commande, CalculeChecksum(octets, longueur),
                    static_cast<std::int32_t>(FIdAttendu), octets, longueur, nullptr, 0);
  if (resultat != platform::kErrorSuccess)
    return resultat;
  // Set after the send, so it bounds each wait inside RecoitMessage; it stays on the connection
  // for later use.
  FClient.SetReadTimeout(delaiLecture);
  const TTraitementTrame traitement = [this](const std::vector<std::uint8_t>& trame,
                                             const TDataEntete& entete) {
    return TraiteReponse(trame, entete);
  };
  do {
    resultat = RecoitMessage(FClient, traitement);
  } while (resultat == -1);
  // When the wait fails, FReponse is empty: it was cleared before sending and again by each
  // unmatched frame.
  reponse = FReponse;
  return resultat;
}

std::int32_t TClientIndySimple::TraiteReponse(const std::vector<std::uint8_t>& trame,
                                              const TDataEntete& entete) {
  if (entete.Commande == FCommandeAttendue &&
      static_cast<std::uint32_t>(entete.IdRequete) == FIdAttendu) {
    // The data part follows the header; a frame shorter than its header says gives what it has.
    const std::size_t debut = std::min<std::size_t>(trame.size(), TailleEntete);
    // With TailleEntete+10 bytes in trame and LongDonnees 16, 10 bytes are copied; a negative
    // LongDonnees copies none.
    const std::size_t longueur =
        std::min<std::size_t>(std::max(entete.LongDonnees, 0), trame.size() - debut);
    FReponse.assign(trame.begin() + debut, trame.begin() + debut + longueur);
    return 0;
  }
  FReponse.clear();
  return -1;
}
