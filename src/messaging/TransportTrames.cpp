#include "messaging/TransportTrames.h"

#include "platform/MessagePump.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>

bool TraiterMessagesPendantEnvoi = true;

namespace {

/// The alignment of the piece that EnvoieMessage hands to the system.
constexpr std::size_t kLigneCache = 64;

/// The code of a failed read: the thread's last error, or 1460 when the system gave none.
std::int32_t CodeEchecLecture() {
  std::int32_t code = platform::LastError();
  return code != 0 ? code : platform::kErrorTimeout;
}

/// The frame buffer of one RecoitMessage: memory lent by the connection, given back on every
/// way out, so that the next frame on the same connection lands in pages already touched.
class TamponTrame {
public:
  explicit TamponTrame(platform::TcpClient& connexion)
      : connexion_(connexion), octets_(connexion.TakeReadBuffer()) {}
  ~TamponTrame() { connexion_.ReturnReadBuffer(std::move(octets_)); }
  TamponTrame(const TamponTrame&) = delete;
  TamponTrame& operator=(const TamponTrame&) = delete;
  std::vector<std::uint8_t>& Octets() { return octets_; }

private:
  platform::TcpClient& connexion_;
  std::vector<std::uint8_t> octets_;
};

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
  const std::int64_t total = std::int64_t{TailleEntete} + longDonnees + longAnnexe;
  // The frame buffer holds one piece at a time, on a cache-line boundary: each piece is laid
  // out in it just before it is written, so that the system copies it from the cache, and
  // a long frame costs no memory of its own size.
  const auto taillePiece = static_cast<std::size_t>(std::min<std::int64_t>(total, TailleBlocEnvoi));
  std::unique_ptr<std::uint8_t[]> memoire(new (std::nothrow)
                                              std::uint8_t[taillePiece + kLigneCache]);
  if (!memoire)
    return platform::kErrorNotEnoughMemory;
  void* debutMemoire = memoire.get();
  std::size_t place = taillePiece + kLigneCache;
  auto* const piece =
      static_cast<std::uint8_t*>(std::align(kLigneCache, taillePiece, debutMemoire, place));

  std::array<std::uint8_t, TailleEntete> entete;
  EcritEntete({SignatureTrame, commande, checksum, idRequete, longDonnees, longAnnexe},
              entete.data());
  // The frame is the header, the data and the annex end to end.
  const std::span<const std::uint8_t> parties[] = {
      entete,
      {donnees, longDonnees > 0 ? static_cast<std::size_t>(longDonnees) : 0},
      {annexe, longAnnexe > 0 ? static_cast<std::size_t>(longAnnexe) : 0}};

  std::int64_t position = 0;
  while (position < total) {
    // The windows stay alive during a long frame, but no key press or click reaches them.
    if (TraiterMessagesPendantEnvoi)
      TraiteMessagesWindows(platform::kPumpDropKeyboard | platform::kPumpDropMouse);
    const std::int64_t morceau = std::min<std::int64_t>(total - position, TailleBlocEnvoi);
    std::int64_t debutPartie = 0;
    for (const auto& partie : parties) {
      const auto taille = static_cast<std::int64_t>(partie.size());
      const std::int64_t debut = std::max(position, debutPartie);
      const std::int64_t fin = std::min(position + morceau, debutPartie + taille);
      if (fin > debut)
        std::memcpy(piece + (debut - position), partie.data() + (debut - debutPartie),
                    static_cast<std::size_t>(fin - debut));
      debutPartie += taille;
    }
    try {
      connexion.WriteDirect(piece, static_cast<std::size_t>(morceau));
    } catch (const platform::TcpError&) {
      std::int32_t code = platform::LastError();
      return code != 0 ? code : platform::kErrorNotReady;
    }
    position += morceau;
  }
  return platform::kErrorSuccess;
}

std::int32_t RecoitMessage(platform::TcpClient& connexion, const TTraitementTrame& traitement) {
  // The frame is read over the bytes of an earlier frame of the connection, when it had one,
  // and cut to its own length before the handler sees it.
  TamponTrame tampon(connexion);
  std::vector<std::uint8_t>& trame = tampon.Octets();
  for (;;) {
    std::size_t lus = 0;
    try {
      lus = connexion.ReadBytesAt(trame, 0, TailleEntete);
    } catch (const platform::TcpError&) {
      return CodeEchecLecture();
    } catch (const std::bad_alloc&) {
      return platform::kErrorNotEnoughMemory;
    }
    if (lus == 0)
      return platform::kErrorInvalidData;
    if (lus != TailleEntete) {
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
    const auto longDonnees = static_cast<std::size_t>(entete.LongDonnees);
    const auto longAnnexe = static_cast<std::size_t>(entete.LongAnnexe);
    try {
      if (longDonnees > 0)
        connexion.ReadBytesAt(trame, TailleEntete, longDonnees);
      if (longAnnexe > 0)
        connexion.ReadBytesAt(trame, TailleEntete + longDonnees, longAnnexe);
    } catch (const platform::TcpError&) {
      return CodeEchecLecture();
    } catch (const std::bad_alloc&) {
      return platform::kErrorNotEnoughMemory;
    }
    trame.resize(TailleEntete + longDonnees + longAnnexe);
    return traitement ? traitement(trame, entete) : platform::kErrorSuccess;
  }
}

void VideTamponEntree(platform::TcpClient& connexion) {
  while (connexion.InputBufferSize() > 0)
    connexion.DiscardAll();
}
