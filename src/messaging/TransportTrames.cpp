#include "messaging/TransportTrames.h"

#include "platform/MessagePump.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstring>
#include <new>

bool TraiterMessagesPendantEnvoi = true;

namespace {

/// The code of a failed read: the thread's last error, or 1460 when the system gave none.
std::int32_t CodeEchecLecture() {
  std::int32_t code = platform::LastError();
  return code != 0 ? code : platform::kErrorTimeout;
}

} // namespace

std::int32_t TraiteMessagesWindows(std::uint8_t filtres) {
  return platform::PumpMessages(filtres);
}

std::int32_t EnvoieMessage(platform::TcpClient& connexion, std::int32_t commande,
                           std::int32_t checksum, std::int32_t idRequete,
                           const std::uint8_t* donnees, std::int32_t longDonnees,
                           const std::uint8_t* annexe, std::int32_t longAnnexe) {
  // A negative length has no frame: there is no buffer to build for it.
  if (longDonnees < 0 || longAnnexe < 0)
    return platform::kErrorNotEnoughMemory;
  // The frame is laid out whole in one buffer, then written in pieces.
  const std::size_t total = std::size_t{TailleEntete} + static_cast<std::size_t>(longDonnees) +
                            static_cast<std::size_t>(longAnnexe);
  std::vector<std::uint8_t> trame;
  try {
    trame.resize(total);
  } catch (const std::bad_alloc&) {
    return platform::kErrorNotEnoughMemory;
  }
  EcritEntete({SignatureTrame, commande, checksum, idRequete, longDonnees, longAnnexe},
              trame.data());
  if (longDonnees > 0)
    std::memcpy(trame.data() + TailleEntete, donnees, static_cast<std::size_t>(longDonnees));
  if (longAnnexe > 0)
    std::memcpy(trame.data() + TailleEntete + longDonnees, annexe,
                static_cast<std::size_t>(longAnnexe));

  std::size_t position = 0;
  while (position < total) {
    // The windows stay alive during a long frame, but no key press or click reaches them.
    if (TraiterMessagesPendantEnvoi)
      TraiteMessagesWindows(platform::kPumpDropKeyboard | platform::kPumpDropMouse);
    const std::size_t morceau = std::min<std::size_t>(total - position, TailleBlocEnvoi);
    try {
      connexion.WriteDirect(trame, morceau, position);
    } catch (const platform::TcpError&) {
      std::int32_t code = platform::LastError();
      return code != 0 ? code : platform::kErrorNotReady;
    }
    position += morceau;
  }
  return platform::kErrorSuccess;
}

std::int32_t RecoitMessage(platform::TcpClient& connexion, const TTraitementTrame& traitement) {
  std::vector<std::uint8_t> trame;
  for (;;) {
    try {
      connexion.ReadBytes(trame, TailleEntete, false);
    } catch (const platform::TcpError&) {
      return CodeEchecLecture();
    } catch (const std::bad_alloc&) {
      return platform::kErrorNotEnoughMemory;
    }
    if (trame.empty())
      return platform::kErrorInvalidData;
    if (trame.size() != TailleEntete) {
      VideTamponEntree(connexion);
      continue;
    }
    const TDataEntete entete = LitEntete(trame.data());
    if (!EnteteValide(entete)) {
      VideTamponEntree(connexion);
      continue;
    }
    if (EstTrameVeille(entete))
      continue;
    // The buffer grows as the parts arrive, never by what the peer announces.
    try {
      if (entete.LongDonnees > 0)
        connexion.ReadBytes(trame, static_cast<std::size_t>(entete.LongDonnees), true);
      if (entete.LongAnnexe > 0)
        connexion.ReadBytes(trame, static_cast<std::size_t>(entete.LongAnnexe), true);
    } catch (const platform::TcpError&) {
      return CodeEchecLecture();
    } catch (const std::bad_alloc&) {
      return platform::kErrorNotEnoughMemory;
    }
    return traitement ? traitement(trame, entete) : platform::kErrorSuccess;
  }
}

void VideTamponEntree(platform::TcpClient& connexion) {
  while (connexion.InputBufferSize() > 0)
    connexion.DiscardAll();
}
