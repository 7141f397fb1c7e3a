#include "platform/TcpClient.h"

#include "platform/AsciiCase.h"
#include "platform/SystemError.h"
#include "platform/win32/Large.h"

#include <algorithm>
#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {
namespace {

SOCKET Systeme(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

// Winsock is started once per process, at the first use, and left to the end of the process.
void DemarreWinsock() {
  static std::once_flag fait;
  std::call_once(fait, [] {
    WSADATA donnees{};
    ::WSAStartup(MAKEWORD(2, 2), &donnees);
  });
}

std::int32_t DerniereErreurSocket() {
  return static_cast<std::int32_t>(::WSAGetLastError());
}

bool EstAdresseIPv4(const std::string& texte) {
  in_addr adresse{};
  return ::inet_pton(AF_INET, texte.c_str(), &adresse) == 1;
}

bool EstLocalhost(const std::string& nom) {
  return SameAsciiCaseless(nom, "localhost");
}

/// Waits until the socket can be read (or written); false when the time-out passed first
/// (0 or less: no limit). An error of the wait is left for the next socket call to report.
bool Attend(SOCKET socket, bool ecriture, std::int32_t delaiMs) {
  fd_set ensemble;
  FD_ZERO(&ensemble);
  FD_SET(socket, &ensemble);
  fd_set erreurs;
  FD_ZERO(&erreurs);
  FD_SET(socket, &erreurs);
  timeval delai{delaiMs / 1000, (delaiMs % 1000) * 1000};
  const int n = ::select(0, ecriture ? nullptr : &ensemble, ecriture ? &ensemble : nullptr,
                         &erreurs, delaiMs > 0 ? &delai : nullptr);
  return n != 0;
}

/// The text of a socket failure: the system's message for its code.
std::string TexteErreur(std::int32_t code) {
  std::string texte = SystemMessage(code);
  return texte.empty() ? "Socket error " + std::to_string(code) + "." : texte + ".";
}

void NonBloquant(SOCKET socket) {
  u_long oui = 1;
  ::ioctlsocket(socket, FIONBIO, &oui);
}

} // namespace

// The socket stays non-blocking once connected: the waits are the client's own, bounded by
// its time-outs.
void TcpClient::Connect(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
  Disconnect();
  DemarreWinsock();
  if (DeadlinePassed())
    Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", false);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = ::htons(port);
  std::string texte;
  try {
    texte = ResolveHostIPv4(host, FDeadline);
  } catch (const TcpError&) {
    DeadlinePassed();
    throw;
  }
  ::inet_pton(AF_INET, texte.c_str(), &adresse.sin_addr);

  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET)
    FailSystem(DerniereErreurSocket(), false);
  FSocket = static_cast<SocketHandle>(s);
  NonBloquant(s);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
    const std::int32_t erreur = DerniereErreurSocket();
    if (erreur != WSAEWOULDBLOCK)
      FailSystem(erreur, true);
    // A refused or failed attempt shows in the error set, its code in SO_ERROR.
    bool parEcheance = false;
    if (!Attend(s, true, WaitLimit(timeoutMs, parEcheance))) {
      FDeadlineReached = FDeadlineReached || parEcheance;
      Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", true);
    }
    int code = 0;
    int taille = sizeof code;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &taille) != 0)
      code = DerniereErreurSocket();
    if (code != 0)
      FailSystem(code, true);
  }
}

void TcpClient::Adopt(SocketHandle socket) {
  Disconnect();
  DemarreWinsock();
  FSocket = socket;
  NonBloquant(Systeme(FSocket));
}

void TcpClient::CloseSocket() noexcept {
  if (FSocket != kNoSocket)
    ::closesocket(Systeme(FSocket));
  FSocket = kNoSocket;
}

std::size_t TcpClient::ReceiveNow(std::uint8_t* destination, std::size_t taille) noexcept {
  const int demande = static_cast<int>(std::min<std::size_t>(taille, 1 << 30));
  const int n = ::recv(Systeme(FSocket), reinterpret_cast<char*>(destination), demande, 0);
  if (n > 0)
    return static_cast<std::size_t>(n);
  if (n == 0) {
    FPeerClosed = true;
  } else {
    const std::int32_t erreur = DerniereErreurSocket();
    if (erreur != WSAEWOULDBLOCK && erreur != WSAEINTR) {
      FPeerClosed = true;
      FPeerError = erreur;
    }
  }
  return 0;
}

void TcpClient::WaitReadable() {
  bool parEcheance = false;
  if (DeadlinePassed() || !Attend(Systeme(FSocket), false, WaitLimit(FReadTimeout, parEcheance))) {
    FDeadlineReached = FDeadlineReached || parEcheance;
    Fail(kWsaETimedOut, 0, kReadTimedOut, false);
  }
}

void TcpClient::Send(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const int demande = static_cast<int>(std::min<std::size_t>(count, 1 << 30));
    const int n = ::send(Systeme(FSocket), reinterpret_cast<const char*>(bytes), demande, 0);
    if (n >= 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    const std::int32_t erreur = DerniereErreurSocket();
    bool parEcheance = false;
    if (erreur == WSAEWOULDBLOCK) {
      if (DeadlinePassed() || !Attend(Systeme(FSocket), true, WaitLimit(0, parEcheance))) {
        FDeadlineReached = true;
        Fail(kWsaETimedOut, kWsaETimedOut, "Write timed out.", true);
      }
    } else if (erreur != WSAEINTR)
      FailSystem(erreur, true);
  }
}

void TcpClient::DrainUntilClosed() {
  std::vector<char> poubelle(64 * 1024);
  while (!FPeerClosed) {
    WaitReadable();
    const int n = ::recv(Systeme(FSocket), poubelle.data(), static_cast<int>(poubelle.size()), 0);
    if (n > 0)
      continue;
    const std::int32_t erreur = n == 0 ? 0 : DerniereErreurSocket();
    if (n == 0 || erreur == WSAECONNRESET || erreur == WSAECONNABORTED)
      FPeerClosed = true;
    else if (erreur != WSAEWOULDBLOCK && erreur != WSAEINTR)
      FailSystem(erreur, true);
  }
}

std::string ResolveHostIPv4(const std::string& name) {
  if (EstLocalhost(name))
    return "127.0.0.1";
  DemarreWinsock();
  if (EstAdresseIPv4(name))
    return name;
  ADDRINFOW indications{};
  indications.ai_family = AF_INET;
  indications.ai_socktype = SOCK_STREAM;
  ADDRINFOW* resultats = nullptr;
  // The resolver's code is a Winsock code (11001 for an unknown name), given as it comes.
  std::int32_t code = name.empty()
                          ? kWsaHostNotFound
                          : ::GetAddrInfoW(Large(name).c_str(), nullptr, &indications, &resultats);
  if (code != 0 || resultats == nullptr) {
    if (code == 0)
      code = kWsaHostNotFound;
    SetLastError(code);
    throw TcpError(code, TexteErreur(code));
  }
  char texte[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(resultats->ai_addr)->sin_addr, texte,
              sizeof texte);
  ::FreeAddrInfoW(resultats);
  return texte;
}

} // namespace platform
