#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

/// The text of the failure raised when no byte arrives within the read time-out.
inline constexpr const char* kReadTimedOut = "Read timed out.";

// A failure of the TCP layer. It carries the Windows / Winsock code of the failure (10060 for
// a time-out, 10054 for a connection closed by the peer) and its text. Whoever calls the layer
// catches it and returns a code; only the discard after a bad frame header lets it through.
class TcpError : public std::runtime_error {
public:
  TcpError(std::int32_t code, const std::string& what);
  std::int32_t Code() const noexcept { return FCode; }

private:
  std::int32_t FCode;
};

/// A moment after which nothing waits any more, or none.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

/// A socket of the system, pointer-sized as a Winsock SOCKET; kNoSocket when there is none.
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};

// An IPv4 TCP client connection with an input buffer, in the way the request client uses it:
// a connect with a time-out, writes that return once every byte is out, reads of an exact
// count in which each wait for more bytes is bounded by the read time-out, and a discard of
// all input until the peer closes.
//
// Failures raise TcpError and set the thread's last error (SetLastError) to the socket's code.
// A read time-out and the peer's orderly close are no socket errors: they leave the last error
// at 0, so the caller falls back on its own code.
class TcpClient {
public:
  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  /// Connects to host (dotted IPv4 text or a name) and port, waiting at most timeoutMs
  /// milliseconds (0 or less: no limit). A failed attempt leaves no open connection.
  void Connect(const std::string& host, std::uint16_t port, std::int32_t timeoutMs);
  /// Takes over an already connected socket (a socketpair end in tests and fuzzing).
  void Adopt(SocketHandle socket);
  /// Closes the connection and empties the input buffer; never fails.
  void Disconnect() noexcept;
  /// True while the socket is open and the peer has not closed its side, as far as can be seen
  /// without blocking. Bytes still buffered count as connected.
  bool Connected();

  /// Milliseconds that each wait for more incoming bytes may last (0 or less: no limit).
  void SetReadTimeout(std::int32_t timeoutMs) { FReadTimeout = timeoutMs; }
  std::int32_t ReadTimeout() const { return FReadTimeout; }

  /// A moment past which no call of the connection goes on, whatever its own time-out (the
  /// name resolution of Connect included): a call that it cuts short, or that starts after it,
  /// fails as the time-out of that call would, and DeadlineReached() then tells why. None by
  /// default; setting it clears DeadlineReached().
  void SetDeadline(const Deadline& deadline) {
    FDeadline = deadline;
    FDeadlineReached = false;
  }
  const Deadline& GetDeadline() const { return FDeadline; }
  bool DeadlineReached() const { return FDeadlineReached; }

  /// Writes bytes [offset, offset + count) of buffer straight to the socket and returns once
  /// all are written. Fails when not connected, and on a socket error (the connection is then
  /// closed). Never raises SIGPIPE.
  void WriteDirect(const std::vector<std::uint8_t>& buffer, std::size_t count,
                   std::size_t offset = 0);
  void WriteDirect(const std::uint8_t* bytes, std::size_t count);

  /// Takes exactly count bytes of the input and puts them in buffer (append false: they
  /// replace its content; append true: they are added at its end). Bytes beyond count stay
  /// buffered; a read that fails takes none. Memory grows only as bytes arrive, whatever count
  /// announces.
  void ReadBytes(std::vector<std::uint8_t>& buffer, std::size_t count, bool append);
  /// The number of bytes received and not yet taken.
  std::size_t InputBufferSize() const { return FInput.size() - FInputStart; }
  /// Drops the input buffer and everything that arrives, until the peer closes or resets the
  /// connection (normal return; the connection is then closed here too). Fails with
  /// kReadTimedOut when nothing arrives within the read time-out, and on any other socket
  /// error; the input buffer is left empty in every case.
  void DiscardAll();

  /// The socket, or kNoSocket when not connected.
  SocketHandle Socket() const { return FSocket; }

private:
  // The parts that speak to the system, one implementation per platform.

  /// Closes the socket, if any; FSocket becomes kNoSocket.
  void CloseSocket() noexcept;
  /// Receives at most size bytes into destination without waiting; 0 when none is there
  /// yet. The peer's close, or a socket error, sets FPeerClosed (and FPeerError) instead.
  std::size_t ReceiveNow(std::uint8_t* destination, std::size_t size) noexcept;
  /// Waits (read time-out) until the socket is readable.
  void WaitReadable();
  /// Reads and drops what arrives until the peer closes or resets the connection.
  void DrainUntilClosed();
  /// Writes count bytes, all of them.
  void Send(const std::uint8_t* bytes, std::size_t count);

  // The parts common to every platform (TcpClient.cpp).

  /// The milliseconds that a wait bounded by timeoutMs (0 or less: no limit) may last before
  /// the deadline, at least 1; byDeadline tells whether the deadline is the nearer bound.
  std::int32_t WaitLimit(std::int32_t timeoutMs, bool& byDeadline) const;
  /// True, and DeadlineReached() from now on, when the deadline has come.
  bool DeadlinePassed();

  /// Waits (read time-out) for bytes and receives at most size of them into destination.
  std::size_t Receive(std::uint8_t* destination, std::size_t size);
  /// Waits (read time-out) for bytes and adds what came to the input buffer.
  void FillInput();
  /// Moves the bytes not yet taken to the front of the input buffer once the taken ones
  /// fill half of it.
  void CompactInput();
  [[noreturn]] void Fail(std::int32_t code, std::int32_t lastError, const std::string& what,
                         bool close);
  /// Fails with a socket error: the code is the last error too, and its text the system's.
  [[noreturn]] void FailSystem(std::int32_t code, bool close);
  [[noreturn]] void FailNotConnected();
  [[noreturn]] void FailClosed();

  SocketHandle FSocket = kNoSocket;
  std::int32_t FReadTimeout = 0;
  std::vector<std::uint8_t> FInput;
  std::size_t FInputStart = 0;
  bool FPeerClosed = false;
  std::int32_t FPeerError = 0; // the socket error that ended the connection, 0 for a close
  Deadline FDeadline;
  bool FDeadlineReached = false;
};

/// Turns a host name into dotted IPv4 text: "LOCALHOST" in any letter case gives "127.0.0.1",
/// dotted IPv4 text comes back unchanged, any other name gives the first IPv4 address of the
/// system's resolver. Raises TcpError (and sets the last error) when the name does not resolve.
std::string ResolveHostIPv4(const std::string& name);

/// ResolveHostIPv4 that gives up at the deadline, when there is one: the resolver may wait far
/// longer than a caller can. It then raises TcpError with kWsaETimedOut, and the resolver's
/// answer, when it comes, is dropped.
std::string ResolveHostIPv4(const std::string& name, const Deadline& deadline);

} // namespace platform
