/*
 * Connects an IPv4 TCP socket to a host, or adopts one already open, and moves bytes through it
 * without blocking: each wait is a select bounded by the client's time-outs. ResolveHostIPv4 turns
 * a name into dotted IPv4 text: localhost maps to the loopback address, IPv4 text passes through
 * unchanged, and anything else goes to the system resolver. Every entry point that creates or
 * takes a socket starts Winsock first and calls Disconnect first, so a client holds one socket at
 * a time. ReceiveNow returns 0 both for "nothing yet" and for "closed"; FPeerClosed and FPeerError
 * tell them apart.
 */
#include "platform/TcpClient.h"

#include "platform/AsciiCase.h"
#include "platform/SystemError.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {
namespace {

SOCKET Native(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

// Winsock is started once per process, at the first use, and left to the end of the process.
void StartWinsock() {
  // call_once makes concurrent first uses start Winsock exactly once.
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

std::int32_t LastSocketError() {
  return static_cast<std::int32_t>(::WSAGetLastError());
}

bool IsIPv4Address(const std::string& text) {
  in_addr address{};
  // inet_pton returns 1 only for complete dotted-decimal text, so names and partial addresses give
  // false.
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsLocalhost(const std::string& name) {
  return SameAsciiCaseless(name, "localhost");
}

/// Waits until the socket can be read (or written); false when the time-out passed first
/// (0 or less: no limit). An error of the wait is left for the next socket call to report.
bool Wait(SOCKET socket, bool writing, std::int32_t timeoutMs) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(socket, &ready);
  fd_set errors;
  FD_ZERO(&errors);
  FD_SET(socket, &errors);
  // A time-out of 2500 ms becomes {2, 500000}, in seconds and microseconds.
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores select's first argument. The socket is always in the error set, where a failed
  // non-blocking connect shows. A failing select returns -1, which counts as ready.
  const int n = ::select(0, writing ? nullptr : &ready, writing ? &ready : nullptr, &errors,
                         timeoutMs > 0 ? &timeout : nullptr);
  return n != 0;
}

/// The text of a socket failure: the system's message for its code.
std::string ErrorText(std::int32_t code) {
  std::string text = SystemMessage(code);
  // SystemMessage strips trailing dots, so one is added back. Without a system text, code 12345
  // gives "Socket error 12345.".
  return text.empty() ? "Socket error " + std::to_string(code) + "." : text + ".";
}

void MakeNonBlocking(SOCKET socket) {
  // With FIONBIO set, connect, recv and send return WSAEWOULDBLOCK instead of blocking.
  u_long yes = 1;
  ::ioctlsocket(socket, FIONBIO, &yes);
}

} // namespace

// The socket stays non-blocking once connected: the waits are the client's own, bounded by
// its time-outs.
void TcpClient::Connect(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
  Disconnect();
  StartWinsock();
  if (DeadlinePassed())
    Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", false);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  std::string text;
  try {
    text = ResolveHostIPv4(host, FDeadline);
  } catch (const TcpError&) {
    // The deadline is checked again before the resolver's failure propagates unchanged.
    DeadlinePassed();
    throw;
  }
  ::inet_pton(AF_INET, text.c_str(), &address.sin_addr);

  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET)
    FailSystem(LastSocketError(), false);
  // The socket is stored before connecting, so on any later failure CloseSocket can still release
  // it.
  FSocket = static_cast<SocketHandle>(s);
  MakeNonBlocking(s);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const std::int32_t error = LastSocketError();
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect still in progress.
    if (error != WSAEWOULDBLOCK)
      FailSystem(error, true);
    // A refused or failed attempt shows in the error set, its code in SO_ERROR.
    bool byDeadline = false;
    if (!Wait(s, true, WaitLimit(timeoutMs, byDeadline))) {
      FDeadlineReached = FDeadlineReached || byDeadline;
      Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", true);
    }
    int code = 0;
    int size = sizeof code;
    // SO_ERROR holds the outcome of the attempt; 0 means connected.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0)
      code = LastSocketError();
    if (code != 0)
      FailSystem(code, true);
  }
}

void TcpClient::Adopt(SocketHandle socket) {
  Disconnect();
  StartWinsock();
  FSocket = socket;
  MakeNonBlocking(Native(FSocket));
}

void TcpClient::CloseSocket() noexcept {
  // kNoSocket marks the empty state, so a second call closes nothing.
  if (FSocket != kNoSocket)
    ::closesocket(Native(FSocket));
  FSocket = kNoSocket;
}

std::size_t TcpClient::ReceiveNow(std::uint8_t* destination, std::size_t size) noexcept {
  // recv takes an int length, so requests are capped at 1 << 30 bytes; a larger request gets a
  // partial count.
  const int asked = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  const int n = ::recv(Native(FSocket), reinterpret_cast<char*>(destination), asked, 0);
  if (n > 0)
    return static_cast<std::size_t>(n);
  if (n == 0) {
    // A return of 0 from recv is the peer's orderly shutdown.
    FPeerClosed = true;
  } else {
    const std::int32_t error = LastSocketError();
    // WSAEWOULDBLOCK and WSAEINTR only mean no data yet: 0 is returned with FPeerClosed left
    // unchanged.
    if (error != WSAEWOULDBLOCK && error != WSAEINTR) {
      FPeerClosed = true;
      FPeerError = error;
    }
  }
  return 0;
}

void TcpClient::WaitReadable() {
  bool byDeadline = false;
  // The deadline is checked first, so no wait begins after it has passed.
  if (DeadlinePassed() || !Wait(Native(FSocket), false, WaitLimit(FReadTimeout, byDeadline))) {
    FDeadlineReached = FDeadlineReached || byDeadline;
    Fail(kWsaETimedOut, 0, kReadTimedOut, false);
  }
}

void TcpClient::Send(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    // Partial sends advance the pointer, and the loop continues until every byte is accepted.
    const int asked = static_cast<int>(std::min<std::size_t>(count, 1 << 30));
    const int n = ::send(Native(FSocket), reinterpret_cast<const char*>(bytes), asked, 0);
    if (n >= 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    const std::int32_t error = LastSocketError();
    bool byDeadline = false;
    // A full send buffer waits until the socket is writable, then the send is retried.
    if (error == WSAEWOULDBLOCK) {
      if (DeadlinePassed() || !Wait(Native(FSocket), true, WaitLimit(0, byDeadline))) {
        FDeadlineReached = true;
        Fail(kWsaETimedOut, kWsaETimedOut, "Write timed out.", true);
      }
    } else if (error != WSAEINTR)
      FailSystem(error, true);
  }
}

void TcpClient::DrainUntilClosed() {
  // The 64 KiB scratch buffer receives data that is only discarded.
  std::vector<char> sink(64 * 1024);
  while (!FPeerClosed) {
    WaitReadable();
    const int n = ::recv(Native(FSocket), sink.data(), static_cast<int>(sink.size()), 0);
    if (n > 0)
      continue;
    const std::int32_t error = n == 0 ? 0 : LastSocketError();
    // A reset or abort also ends the drain, since only the end of the stream matters here.
    if (n == 0 || error == WSAECONNRESET || error == WSAECONNABORTED)
      FPeerClosed = true;
    else if (error != WSAEWOULDBLOCK && error != WSAEINTR)
      FailSystem(error, true);
  }
}

std::string ResolveHostIPv4(const std::string& name) {
  // This returns before StartWinsock, so localhost needs no Winsock.
  if (IsLocalhost(name))
    return "127.0.0.1";
  StartWinsock();
  if (IsIPv4Address(name))
    return name;
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* results = nullptr;
  // The resolver's code is a Winsock code (11001 for an unknown name), given as it comes.
  std::int32_t code = name.empty() ? kWsaHostNotFound
                                   : ::GetAddrInfoW(Wide(name).c_str(), nullptr, &hints, &results);
  // A resolver success with no result is also reported as host not found.
  if (code != 0 || results == nullptr) {
    if (code == 0)
      code = kWsaHostNotFound;
    SetLastError(code);
    throw TcpError(code, ErrorText(code));
  }
  // INET_ADDRSTRLEN holds the longest dotted address plus its NUL. Only the first result is used.
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr, text,
              sizeof text);
  ::FreeAddrInfoW(results);
  return text;
}

} // namespace platform
