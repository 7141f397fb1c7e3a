#pragma once

// Loopback fixtures of the messaging tests: a listening socket on a free port, blocking helpers
// for the peer end, frames built byte by byte, and the simulated server run as a process.

#include "messaging/Trame.h"
#include "support/PriseLocale.h"
#include "support/ProcessusEnfant.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace boucle {

using Octets = std::vector<std::uint8_t>;

inline Octets Texte(const std::string& texte) {
  return Octets(texte.begin(), texte.end());
}

/// A whole frame: header, data part and annex part, as a peer would send it.
inline Octets Trame(std::int32_t commande, std::int32_t id, const Octets& donnees,
                    const Octets& annexe = {}, std::int32_t signature = SignatureTrame) {
  Octets octets(TailleEntete);
  auto longueur = static_cast<std::int32_t>(donnees.size());
  EcritEntete({signature, commande, CalculeChecksum(donnees.data(), longueur), id, longueur,
               static_cast<std::int32_t>(annexe.size())},
              octets.data());
  octets.insert(octets.end(), donnees.begin(), donnees.end());
  octets.insert(octets.end(), annexe.begin(), annexe.end());
  return octets;
}

inline Octets Veille() {
  return Trame(CommandeVeille, 0, {});
}

inline Octets operator+(Octets a, const Octets& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using portable::Prise;

/// A socket that listens on a loopback address; port 0 picks a free one.
class Ecoute {
public:
  explicit Ecoute(const char* adresse = "127.0.0.1", std::uint16_t port = 0) {
    portable::DemarreReseau();
    FPrise = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, adresse, &a.sin_addr);
    if (bind(FPrise, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FPrise, 8) != 0)
      throw std::runtime_error("cannot listen on loopback");
    portable::TailleAdresse taille = sizeof a;
    getsockname(FPrise, reinterpret_cast<sockaddr*>(&a), &taille);
    FPort = ntohs(a.sin_port);
  }
  ~Ecoute() { portable::FermePrise(FPrise); }
  Ecoute(const Ecoute&) = delete;
  Ecoute& operator=(const Ecoute&) = delete;

  std::uint16_t Port() const { return FPort; }

  /// The next connection, or portable::kAucunePrise when none comes within the wait.
  Prise Accepte(int attenteMs = 5000) {
    if (!portable::Lisible(FPrise, attenteMs))
      return portable::kAucunePrise;
    return accept(FPrise, nullptr, nullptr);
  }

private:
  Prise FPrise = portable::kAucunePrise;
  std::uint16_t FPort = 0;
};

inline void EcritTout(Prise socket, const Octets& octets) {
  std::size_t fait = 0;
  while (fait < octets.size()) {
    const long n = portable::EnvoieOctets(socket, octets.data() + fait, octets.size() - fait);
    if (n <= 0)
      throw std::runtime_error("peer write failed");
    fait += static_cast<std::size_t>(n);
  }
}

/// Exactly n bytes from the peer end, or fewer when it closes or stays silent for 5 s.
inline Octets LitExactement(Prise socket, std::size_t n) {
  Octets octets(n);
  std::size_t fait = 0;
  while (fait < n) {
    if (!portable::Lisible(socket, 5000))
      break;
    const long r = portable::RecoitOctets(socket, octets.data() + fait, n - fait);
    if (r <= 0)
      break;
    fait += static_cast<std::size_t>(r);
  }
  octets.resize(fait);
  return octets;
}

/// True when the peer end sees the other side closed within 5 s (input before it is dropped).
inline bool VoitFermeture(Prise socket) {
  std::uint8_t tampon[4096];
  for (int i = 0; i < 1000; ++i) {
    if (!portable::Lisible(socket, 5000))
      return false;
    if (portable::RecoitOctets(socket, tampon, sizeof tampon) <= 0)
      return true;
  }
  return false;
}

#ifdef SERVEUR_ALERTES_SIMULE
/// The simulated server as a child process on a free port, stopped at the end.
class ServeurSimule {
public:
  explicit ServeurSimule(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {SERVEUR_ALERTES_SIMULE, "--port", "0"});
    FProcessus = std::make_unique<portable::ProcessusEnfant>(arguments, "");
    if (!FProcessus->Demarre())
      throw std::runtime_error("cannot start the simulated server");
    if (std::sscanf(FProcessus->PremiereLigne().c_str(), "port %hu", &FPort) != 1)
      throw std::runtime_error("the simulated server gave no port");
  }
  ServeurSimule(const ServeurSimule&) = delete;
  ServeurSimule& operator=(const ServeurSimule&) = delete;

  std::uint16_t Port() const { return FPort; }

private:
  std::unique_ptr<portable::ProcessusEnfant> FProcessus;
  std::uint16_t FPort = 0;
};
#endif

} // namespace boucle
