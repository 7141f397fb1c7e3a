// Feeds arbitrary byte streams, as a peer would send them before closing, to the frame reader:
// every frame handed over must be whole and match its header, and no announced length may
// cost more memory than the bytes that came.

#include "messaging/TransportTrames.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int paire[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0)
    return 0;
  int taille = 1 << 20;
  setsockopt(paire[1], SOL_SOCKET, SO_SNDBUF, &taille, sizeof taille);
  setsockopt(paire[0], SOL_SOCKET, SO_RCVBUF, &taille, sizeof taille);
  std::size_t ecrit = 0;
  while (ecrit < size) {
    ssize_t n = send(paire[1], data + ecrit, size - ecrit, MSG_NOSIGNAL);
    if (n <= 0)
      break;
    ecrit += static_cast<std::size_t>(n);
  }
  close(paire[1]);

  platform::TcpClient connexion;
  connexion.Adopt(paire[0]);
  connexion.SetReadTimeout(1000); // the peer has closed: no read ever waits for it
  std::size_t recus = 0;
  const TTraitementTrame traitement = [&](const std::vector<std::uint8_t>& trame,
                                          const TDataEntete& entete) -> std::int32_t {
    const TDataEntete relu = LitEntete(trame.data());
    if (!EnteteValide(entete) || EstTrameVeille(entete) || relu.Commande != entete.Commande ||
        trame.size() !=
            std::size_t{24} + std::size_t(entete.LongDonnees) + std::size_t(entete.LongAnnexe))
      __builtin_trap();
    recus += trame.size();
    if (recus > ecrit)
      __builtin_trap();
    return -1; // read on, as the request client does for a frame that is not its reply
  };
  try {
    for (std::size_t tour = 0; tour <= size / 24 + 1; ++tour)
      if (RecoitMessage(connexion, traitement) != -1)
        break;
  } catch (const platform::TcpError&) {
    // The one failure that passes through on purpose: dropping input after a bad header.
  }
  return 0;
}
