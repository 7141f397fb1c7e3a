/*
 * Implements the TCP client's socket work on POSIX sockets: connecting with a time-out, reading
 * and writing under a read time-out and an overall deadline, draining a connection until the peer
 * closes, and resolving a host name to one IPv4 address. Connect opens a non-blocking socket so
 * that the connection can be awaited in poll(), then makes it blocking. Reads either wait in
 * WaitReadable before a blocking recv, or take what is ready through ReceiveNow, which records a
 * closed or failed peer in FPeerClosed and FPeerError instead of failing. Failures go through Fail
 * and FailSystem with the mapped error codes.
 */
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

int Fd(SocketHandle socket) {
  return static_cast<int>(socket);
}

bool IsIPv4Address(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsLocalhost(const std::string& name) {
  return SameAsciiCaseless(name, "localhost");
}

/// Waits for events on the socket; false when the time-out passed first. A signal that
/// interrupts the wait does not start the time-out anew.
bool Wait(int socket, short events, std::int32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so a wait resumed after a signal only gets what is left of the
  // original time-out.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd entry{socket, events, 0};
  // A time-out of zero or less waits without limit.
  int waitMs = timeoutMs > 0 ? timeoutMs : -1;
  for (;;) {
    int n = poll(&entry, 1, waitMs);
    if (n >= 0)
      return n > 0;
    // Any other poll error returns true so that the following socket call meets the error and
    // reports it.
    if (errno != EINTR)
      return true; // the next socket call reports the error
    if (timeoutMs > 0) {
      // Rounded up so that a remainder below one millisecond still waits rather than polling with
      // zero: with 1000 ms asked and a signal at 400.3 ms, the wait resumes with 600 ms.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        return false;
      waitMs = static_cast<int>(left);
    }
  }
}

/// The text of a socket failure: the system's message for its code.
std::string ErrorText(std::int32_t code) {
  std::string text = SystemMessage(code);
  // Unknown codes get a generic text with the number; SystemMessage drops the final full stop, so
  // one is put back.
  return text.empty() ? "Socket error " + std::to_string(code) + "." : text + ".";
}

} // namespace

void TcpClient::Connect(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
  // Any earlier connection is closed first, so one client never holds two sockets.
  Disconnect();
  if (DeadlinePassed())
    Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", false);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  std::string text;
  try {
    text = ResolveHostIPv4(host, FDeadline);
  } catch (const TcpError&) {
    DeadlinePassed();
    throw;
  }
  inet_pton(AF_INET, text.c_str(), &address.sin_addr);

  // Created non-blocking so connect() returns at once with EINPROGRESS and the wait can be
  // bounded; SOCK_CLOEXEC keeps the descriptor out of programs that this process starts.
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0)
    FailSystem(ErrorFromErrno(errno), false);
  FSocket = static_cast<SocketHandle>(s);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS)
      FailSystem(ErrorFromErrno(errno), true);
    bool byDeadline = false;
    if (!Wait(s, POLLOUT, WaitLimit(timeoutMs, byDeadline))) {
      FDeadlineReached = FDeadlineReached || byDeadline;
      Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", true);
    }
    // Once the socket is writable, SO_ERROR tells whether the connection was made or why not, e.g.
    // ECONNREFUSED becomes kWsaEConnectionRefused.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      error = errno;
    if (error != 0)
      FailSystem(ErrorFromErrno(error), true);
  }
  // Blocking from here on: reads wait in poll() for their time-out, writes in the system.
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
}

void TcpClient::Adopt(SocketHandle socket) {
  Disconnect();
  FSocket = socket;
  // A socket handed in may be non-blocking; it is switched to blocking mode like one from Connect.
  fcntl(Fd(FSocket), F_SETFL, fcntl(Fd(FSocket), F_GETFL) & ~O_NONBLOCK);
}

void TcpClient::CloseSocket() noexcept {
  if (FSocket != kNoSocket)
    close(Fd(FSocket));
  // The handle is reset, so a second call closes nothing.
  FSocket = kNoSocket;
}

std::size_t TcpClient::ReceiveNow(std::uint8_t* destination, std::size_t size) noexcept {
  // MSG_DONTWAIT makes this return at once even though the socket is blocking.
  const ssize_t n = recv(Fd(FSocket), destination, size, MSG_DONTWAIT);
  if (n > 0)
    return static_cast<std::size_t>(n);
  // A zero-byte read means the peer shut its side down; a real error also marks the peer closed
  // and keeps its code, while EAGAIN and EINTR only mean nothing is ready, so a return of 0 alone
  // does not tell the caller which happened.
  if (n == 0) {
    FPeerClosed = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    FPeerClosed = true;
    FPeerError = ErrorFromErrno(errno);
  }
  return 0;
}

void TcpClient::WaitReadable() {
  bool byDeadline = false;
  if (DeadlinePassed() || !Wait(Fd(FSocket), POLLIN, WaitLimit(FReadTimeout, byDeadline))) {
    FDeadlineReached = FDeadlineReached || byDeadline;
    Fail(kWsaETimedOut, 0, kReadTimedOut, false);
  }
}

void TcpClient::Send(const std::uint8_t* bytes, std::size_t count) {
  // Under a deadline, a peer that reads nothing must not keep the write in the system.
  const int noWait = FDeadline ? MSG_DONTWAIT : 0;
  while (count > 0) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
    ssize_t n = send(Fd(FSocket), bytes, count, MSG_NOSIGNAL | noWait);
    bool byDeadline = false;
    if (n >= 0) {
      // send may take only part of the buffer; the loop goes on with the rest.
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (DeadlinePassed() || !Wait(Fd(FSocket), POLLOUT, WaitLimit(0, byDeadline))) {
        FDeadlineReached = true;
        Fail(kWsaETimedOut, kWsaETimedOut, "Write timed out.", true);
      }
    } else if (errno != EINTR) {
      FailSystem(ErrorFromErrno(errno), true);
    }
  }
}

void TcpClient::DrainUntilClosed() {
  // Received bytes are discarded; the 64 KiB buffer only bounds each read.
  std::vector<std::uint8_t> sink(64 * 1024);
  while (!FPeerClosed) {
    WaitReadable();
    ssize_t n = recv(Fd(FSocket), sink.data(), sink.size(), 0);
    // A reset, abort or broken pipe ends the drain as a close would, not as a failure.
    if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == ECONNABORTED || errno == EPIPE)))
      FPeerClosed = true;
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      FailSystem(ErrorFromErrno(errno), true);
  }
}

std::string ResolveHostIPv4(const std::string& name) {
  // Names that need no lookup skip the resolver: any case of "localhost" gives the loopback
  // address, and a dotted IPv4 literal comes back as written.
  if (IsLocalhost(name))
    return "127.0.0.1";
  if (IsIPv4Address(name))
    return name;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  // An empty name is reported as an unknown host without calling getaddrinfo.
  int error = name.empty() ? EAI_NONAME : getaddrinfo(name.c_str(), nullptr, &hints, &results);
  if (error != 0 || results == nullptr) {
    std::int32_t code = error == EAI_SYSTEM ? ErrorFromErrno(errno) : ErrorFromResolver(error);
    // A success code comes out when getaddrinfo returned no list, or when EAI_SYSTEM left errno at
    // 0; both count as an unknown host.
    if (code == 0)
      code = kWsaHostNotFound;
    SetLastError(code);
    throw TcpError(code, ErrorText(code));
  }
  char text[INET_ADDRSTRLEN] = {};
  // Only the first address in the list is used.
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr, text,
            sizeof text);
  freeaddrinfo(results);
  return text;
}

} // namespace platform
