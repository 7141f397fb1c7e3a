#include "platform/TcpClient.h"

#include "platform/AsciiCase.h"
#include "platform/SystemError.h"
#include "platform/posix/ErrnoCodes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

int Descripteur(SocketHandle socket) {
  return static_cast<int>(socket);
}

bool EstAdresseIPv4(const std::string& texte) {
  in_addr adresse{};
  return inet_pton(AF_INET, texte.c_str(), &adresse) == 1;
}

bool EstLocalhost(const std::string& nom) {
  return SameAsciiCaseless(nom, "localhost");
}

/// Waits for events on the socket; false when the time-out passed first. A signal that
/// interrupts the wait does not start the time-out anew.
bool Attend(int socket, short evenements, std::int32_t delaiMs) {
  using Horloge = std::chrono::steady_clock;
  const auto echeance = Horloge::now() + std::chrono::milliseconds(delaiMs);
  pollfd entree{socket, evenements, 0};
  int attente = delaiMs > 0 ? delaiMs : -1;
  for (;;) {
    int n = poll(&entree, 1, attente);
    if (n >= 0)
      return n > 0;
    if (errno != EINTR)
      return true; // the next socket call reports the error
    if (delaiMs > 0) {
      const auto reste =
          std::chrono::ceil<std::chrono::milliseconds>(echeance - Horloge::now()).count();
      if (reste <= 0)
        return false;
      attente = static_cast<int>(reste);
    }
  }
}

/// The text of a socket failure: the system's message for its code.
std::string TexteErreur(std::int32_t code) {
  std::string texte = SystemMessage(code);
  return texte.empty() ? "Socket error " + std::to_string(code) + "." : texte + ".";
}

} // namespace

void TcpClient::Connect(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
  Disconnect();
  if (DeadlinePassed())
    Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", false);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  std::string texte;
  try {
    texte = ResolveHostIPv4(host, FDeadline);
  } catch (const TcpError&) {
    DeadlinePassed();
    throw;
  }
  inet_pton(AF_INET, texte.c_str(), &adresse.sin_addr);

  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0)
    FailSystem(ErrorFromErrno(errno), false);
  FSocket = static_cast<SocketHandle>(s);
  if (connect(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
    if (errno != EINPROGRESS)
      FailSystem(ErrorFromErrno(errno), true);
    bool parEcheance = false;
    if (!Attend(s, POLLOUT, WaitLimit(timeoutMs, parEcheance))) {
      FDeadlineReached = FDeadlineReached || parEcheance;
      Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", true);
    }
    int erreur = 0;
    socklen_t taille = sizeof erreur;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &erreur, &taille) != 0)
      erreur = errno;
    if (erreur != 0)
      FailSystem(ErrorFromErrno(erreur), true);
  }
  // Blocking from here on: reads wait in poll() for their time-out, writes in the system.
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
}

void TcpClient::Adopt(SocketHandle socket) {
  Disconnect();
  FSocket = socket;
  fcntl(Descripteur(FSocket), F_SETFL, fcntl(Descripteur(FSocket), F_GETFL) & ~O_NONBLOCK);
}

void TcpClient::CloseSocket() noexcept {
  if (FSocket != kNoSocket)
    close(Descripteur(FSocket));
  FSocket = kNoSocket;
}

std::size_t TcpClient::ReceiveNow(std::uint8_t* destination, std::size_t taille) noexcept {
  const ssize_t n = recv(Descripteur(FSocket), destination, taille, MSG_DONTWAIT);
  if (n > 0)
    return static_cast<std::size_t>(n);
  if (n == 0) {
    FPeerClosed = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    FPeerClosed = true;
    FPeerError = ErrorFromErrno(errno);
  }
  return 0;
}

void TcpClient::WaitReadable() {
  bool parEcheance = false;
  if (DeadlinePassed() ||
      !Attend(Descripteur(FSocket), POLLIN, WaitLimit(FReadTimeout, parEcheance))) {
    FDeadlineReached = FDeadlineReached || parEcheance;
    Fail(kWsaETimedOut, 0, kReadTimedOut, false);
  }
}

void TcpClient::Send(const std::uint8_t* bytes, std::size_t count) {
  // Under a deadline, a peer that reads nothing must not keep the write in the system.
  const int attente = FDeadline ? MSG_DONTWAIT : 0;
  while (count > 0) {
    ssize_t n = send(Descripteur(FSocket), bytes, count, MSG_NOSIGNAL | attente);
    bool parEcheance = false;
    if (n >= 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (DeadlinePassed() || !Attend(Descripteur(FSocket), POLLOUT, WaitLimit(0, parEcheance))) {
        FDeadlineReached = true;
        Fail(kWsaETimedOut, kWsaETimedOut, "Write timed out.", true);
      }
    } else if (errno != EINTR) {
      FailSystem(ErrorFromErrno(errno), true);
    }
  }
}

void TcpClient::DrainUntilClosed() {
  std::vector<std::uint8_t> poubelle(64 * 1024);
  while (!FPeerClosed) {
    WaitReadable();
    ssize_t n = recv(Descripteur(FSocket), poubelle.data(), poubelle.size(), 0);
    if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == ECONNABORTED || errno == EPIPE)))
      FPeerClosed = true;
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      FailSystem(ErrorFromErrno(errno), true);
  }
}

std::string ResolveHostIPv4(const std::string& name) {
  if (EstLocalhost(name))
    return "127.0.0.1";
  if (EstAdresseIPv4(name))
    return name;
  addrinfo indications{};
  indications.ai_family = AF_INET;
  indications.ai_socktype = SOCK_STREAM;
  addrinfo* resultats = nullptr;
  int erreur =
      name.empty() ? EAI_NONAME : getaddrinfo(name.c_str(), nullptr, &indications, &resultats);
  if (erreur != 0 || resultats == nullptr) {
    std::int32_t code = erreur == EAI_SYSTEM ? ErrorFromErrno(errno) : ErrorFromResolver(erreur);
    if (code == 0)
      code = kWsaHostNotFound;
    SetLastError(code);
    throw TcpError(code, TexteErreur(code));
  }
  char texte[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(resultats->ai_addr)->sin_addr, texte,
            sizeof texte);
  freeaddrinfo(resultats);
  return texte;
}

} // namespace platform
