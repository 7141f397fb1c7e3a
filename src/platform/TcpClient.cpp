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
constexpr std::size_t kTailleLecture = 64 * 1024;

/// The text of a socket failure: the system's message for its code.
std::string TexteErreur(std::int32_t code) {
  std::string texte = SystemMessage(code);
  return texte.empty() ? "Socket error " + std::to_string(code) + "." : texte + ".";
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
  Fail(code, code, TexteErreur(code), close);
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
    std::size_t avant = FInput.size();
    FInput.resize(avant + kTailleLecture);
    const std::size_t recu = ReceiveNow(FInput.data() + avant, kTailleLecture);
    FInput.resize(avant + recu);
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
  const auto reste =
      std::chrono::ceil<std::chrono::milliseconds>(*FDeadline - std::chrono::steady_clock::now())
          .count();
  const auto limite = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(reste, 1, std::numeric_limits<std::int32_t>::max()));
  if (timeoutMs > 0 && timeoutMs <= limite)
    return timeoutMs;
  byDeadline = true;
  return limite;
}

bool TcpClient::DeadlinePassed() {
  if (FDeadline && std::chrono::steady_clock::now() >= *FDeadline)
    FDeadlineReached = true;
  return FDeadlineReached;
}

std::size_t TcpClient::Receive(std::uint8_t* destination, std::size_t taille) {
  if (FPeerClosed)
    FailClosed();
  if (FSocket == kNoSocket)
    FailNotConnected();
  // Bytes already there are taken at once; the wait is asked only when there are none.
  for (;;) {
    // A peer that never stops sending must not hold the caller past its deadline either.
    if (DeadlinePassed())
      Fail(kWsaETimedOut, 0, kReadTimedOut, false);
    const std::size_t n = ReceiveNow(destination, taille);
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
  const auto debut = FInput.begin() + static_cast<std::ptrdiff_t>(FInputStart);
  buffer.insert(buffer.end(), debut, debut + static_cast<std::ptrdiff_t>(count));
  FInputStart += count;
  CompactInput();
}

void TcpClient::FillInput() {
  CompactInput();
  const std::size_t avant = FInput.size();
  FInput.resize(avant + kTailleLecture);
  std::size_t recu = 0;
  try {
    recu = Receive(FInput.data() + avant, kTailleLecture);
  } catch (...) {
    FInput.resize(avant);
    throw;
  }
  FInput.resize(avant + recu);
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
  struct Partage {
    std::mutex verrou;
    std::condition_variable fin;
    bool fini = false;
    std::string adresse;
    std::int32_t code = 0;
    std::string texte;
  };
  const auto partage = std::make_shared<Partage>();
  try {
    std::thread([partage, name] {
      std::string adresse;
      std::int32_t code = 0;
      std::string texte;
      try {
        adresse = ResolveHostIPv4(name);
      } catch (const TcpError& e) {
        code = e.Code();
        texte = e.what();
      }
      const std::lock_guard verrou(partage->verrou);
      partage->adresse = std::move(adresse);
      partage->code = code;
      partage->texte = std::move(texte);
      partage->fini = true;
      partage->fin.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread, the resolver is asked here, unbounded.
    return ResolveHostIPv4(name);
  }
  std::unique_lock verrou(partage->verrou);
  if (!partage->fin.wait_until(verrou, *deadline, [&] { return partage->fini; })) {
    SetLastError(kWsaETimedOut);
    throw TcpError(kWsaETimedOut, "Name resolution timed out.");
  }
  if (partage->code != 0) {
    SetLastError(partage->code);
    throw TcpError(partage->code, partage->texte);
  }
  return partage->adresse;
}

} // namespace platform
