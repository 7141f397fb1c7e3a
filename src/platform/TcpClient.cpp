#include "platform/TcpClient.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

// Bytes asked of the socket at once for the input buffer.
constexpr std::size_t kReadSize = 64 * 1024;

/// The text of a socket failure: the system's message for its code.
std::string ErrorText(std::int32_t code) {
  std::string text = SystemMessage(code);
  return text.empty() ? "Socket error " + std::to_string(code) + "." : text + ".";
}

} // namespace

TcpError::TcpError(std::int32_t code, const std::string& what)
    : std::runtime_error(what), FCode(code) {}

TcpClient::TcpClient() = default;

TcpClient::~TcpClient() {
  Disconnect();
}

void TcpClient::Fail(std::int32_t code, std::int32_t lastError, const std::string& what,
                     bool close) {
  if (close)
    Disconnect();
  SetLastError(lastError);
  throw TcpError(code, what);
}

void TcpClient::FailSystem(std::int32_t code, bool close) {
  Fail(code, code, ErrorText(code), close);
}

void TcpClient::Disconnect() noexcept {
  CloseSocket();
  FPeerClosed = false;
  FPeerError = 0;
  FInput.clear();
  FInputStart = 0;
}

bool TcpClient::Connected() {
  if (FSocket == kNoSocket)
    return false;
  if (!FPeerClosed) {
    // Take in what is waiting, so that a close of the peer behind it shows.
    CompactInput();
    std::size_t before = FInput.size();
    FInput.resize(before + kReadSize);
    const std::size_t received = ReceiveNow(FInput.data() + before, kReadSize);
    FInput.resize(before + received);
  }
  // What was received before the close is still there to be read.
  return !FPeerClosed || InputBufferSize() > 0;
}

void TcpClient::CompactInput() {
  if (FInputStart == FInput.size()) {
    FInput.clear();
    FInputStart = 0;
  } else if (FInputStart > 0 && FInputStart >= FInput.size() / 2) {
    FInput.erase(FInput.begin(), FInput.begin() + static_cast<std::ptrdiff_t>(FInputStart));
    FInputStart = 0;
  }
}

void TcpClient::FailNotConnected() {
  Fail(kWsaENotConnected, kWsaENotConnected, "Not connected.", false);
}

void TcpClient::FailClosed() {
  if (FPeerError != 0)
    FailSystem(FPeerError, false);
  // An orderly close is no socket error: the last error stays 0.
  Fail(kWsaEConnectionReset, 0, "Connection closed by the peer.", false);
}

std::int32_t TcpClient::WaitLimit(std::int32_t timeoutMs, bool& byDeadline) const {
  byDeadline = false;
  if (!FDeadline)
    return timeoutMs;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*FDeadline - std::chrono::steady_clock::now())
          .count();
  const auto limit = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(left, 1, std::numeric_limits<std::int32_t>::max()));
  if (timeoutMs > 0 && timeoutMs <= limit)
    return timeoutMs;
  byDeadline = true;
  return limit;
}

bool TcpClient::DeadlinePassed() {
  if (FDeadline && std::chrono::steady_clock::now() >= *FDeadline)
    FDeadlineReached = true;
  return FDeadlineReached;
}

std::size_t TcpClient::Receive(std::uint8_t* destination, std::size_t size) {
  if (FPeerClosed)
    FailClosed();
  if (FSocket == kNoSocket)
    FailNotConnected();
  // Bytes already there are taken at once; the wait is asked only when there are none.
  for (;;) {
    // A peer that never stops sending must not hold the caller past its deadline either.
    if (DeadlinePassed())
      Fail(kWsaETimedOut, 0, kReadTimedOut, false);
    const std::size_t n = ReceiveNow(destination, size);
    if (n > 0)
      return n;
    if (FPeerClosed) {
      if (FPeerError != 0)
        FailSystem(FPeerError, true);
      FailClosed();
    }
    WaitReadable();
  }
}

void TcpClient::WriteDirect(const std::vector<std::uint8_t>& buffer, std::size_t count,
                            std::size_t offset) {
  if (offset > buffer.size() || count > buffer.size() - offset)
    Fail(kWsaEInvalid, kWsaEInvalid, "Invalid write range", false);
  WriteDirect(buffer.data() + offset, count);
}

void TcpClient::WriteDirect(const std::uint8_t* bytes, std::size_t count) {
  if (FSocket == kNoSocket)
    FailNotConnected();
  Send(bytes, count);
}

void TcpClient::ReadBytes(std::vector<std::uint8_t>& buffer, std::size_t count, bool append) {
  // The bytes wait in the input buffer until all of them are there: a read that fails has
  // taken none, and a count that the peer announced costs only the bytes that it sent.
  while (InputBufferSize() < count)
    FillInput();
  if (!append)
    buffer.clear();
  const auto start = FInput.begin() + static_cast<std::ptrdiff_t>(FInputStart);
  buffer.insert(buffer.end(), start, start + static_cast<std::ptrdiff_t>(count));
  FInputStart += count;
  CompactInput();
}

void TcpClient::FillInput() {
  CompactInput();
  const std::size_t before = FInput.size();
  FInput.resize(before + kReadSize);
  std::size_t received = 0;
  try {
    received = Receive(FInput.data() + before, kReadSize);
  } catch (...) {
    FInput.resize(before);
    throw;
  }
  FInput.resize(before + received);
}

void TcpClient::DiscardAll() {
  FInput.clear();
  FInputStart = 0;
  if (FSocket == kNoSocket && !FPeerClosed)
    FailNotConnected();
  if (!FPeerClosed)
    DrainUntilClosed();
  // Closed here too; later reads fail as on the peer's close.
  CloseSocket();
}

std::string ResolveHostIPv4(const std::string& name, const Deadline& deadline) {
  if (!deadline)
    return ResolveHostIPv4(name);
  // The resolver runs on a thread of its own, which the caller leaves behind at the deadline;
  // what they share lives as long as the last of them.
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string address;
    std::int32_t code = 0;
    std::string text;
  };
  const auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, name] {
      std::string address;
      std::int32_t code = 0;
      std::string text;
      try {
        address = ResolveHostIPv4(name);
      } catch (const TcpError& e) {
        code = e.Code();
        text = e.what();
      }
      const std::lock_guard lock(shared->mutex);
      shared->address = std::move(address);
      shared->code = code;
      shared->text = std::move(text);
      shared->done = true;
      shared->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread, the resolver is asked here, unbounded.
    return ResolveHostIPv4(name);
  }
  std::unique_lock lock(shared->mutex);
  if (!shared->finished.wait_until(lock, *deadline, [&] { return shared->done; })) {
    SetLastError(kWsaETimedOut);
    throw TcpError(kWsaETimedOut, "Name resolution timed out.");
  }
  if (shared->code != 0) {
    SetLastError(shared->code);
    throw TcpError(shared->code, shared->text);
  }
  return shared->address;
}

} // namespace platform
