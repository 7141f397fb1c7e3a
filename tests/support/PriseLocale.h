#pragma once

// Sockets for the peers that tests put in front of the program's TCP client, one way on each
// platform, so that one test source serves both.

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace portable {

#ifdef _WIN32
using Prise = SOCKET;
inline const Prise kAucunePrise = INVALID_SOCKET;
using TailleAdresse = int;

inline void DemarreReseau() {
  static const bool demarre = [] {
    WSADATA donnees{};
    return ::WSAStartup(MAKEWORD(2, 2), &donnees) == 0;
  }();
  (void)demarre;
}
inline void FermePrise(Prise prise) {
  ::closesocket(prise);
}
inline bool Lisible(Prise prise, int delaiMs) {
  WSAPOLLFD p{prise, POLLIN, 0};
  return ::WSAPoll(&p, 1, delaiMs) > 0;
}
constexpr int kSansSignal = 0;
#else
using Prise = int;
inline const Prise kAucunePrise = -1;
using TailleAdresse = socklen_t;

inline void DemarreReseau() {}
inline void FermePrise(Prise prise) {
  ::close(prise);
}
inline bool Lisible(Prise prise, int delaiMs) {
  pollfd p{prise, POLLIN, 0};
  return ::poll(&p, 1, delaiMs) > 0;
}
constexpr int kSansSignal = MSG_NOSIGNAL;
#endif

/// Sends bytes without raising a signal; the count sent, or -1.
inline long EnvoieOctets(Prise prise, const void* octets, std::size_t taille) {
  return static_cast<long>(
      ::send(prise, static_cast<const char*>(octets), static_cast<int>(taille), kSansSignal));
}

/// Receives at most taille bytes; the count received, 0 at the peer's close, or -1.
inline long RecoitOctets(Prise prise, void* octets, std::size_t taille) {
  return static_cast<long>(::recv(prise, static_cast<char*>(octets), static_cast<int>(taille), 0));
}

/// A listening loopback socket on a free port.
class Ecoute {
public:
  explicit Ecoute(int file = 8) {
    DemarreReseau();
    FPrise = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FPrise, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FPrise, file);
    TailleAdresse taille = sizeof a;
    ::getsockname(FPrise, reinterpret_cast<sockaddr*>(&a), &taille);
    FPort = ntohs(a.sin_port);
  }
  ~Ecoute() { FermePrise(FPrise); }
  Ecoute(const Ecoute&) = delete;
  Ecoute& operator=(const Ecoute&) = delete;

  std::uint16_t Port() const { return FPort; }
  /// The next connection, waited for 5 s at most; kAucunePrise when none came.
  Prise Accepte() {
    return Lisible(FPrise, 5000) ? ::accept(FPrise, nullptr, nullptr) : kAucunePrise;
  }

private:
  Prise FPrise;
  std::uint16_t FPort;
};

} // namespace portable
