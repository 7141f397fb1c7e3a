#include "platform/TcpClient.h"

#include "platform/AsciiCase.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Bytes asked of the socket at once for the input buffer; also the least by which a caller's
// buffer grows while the bytes of a large read arrive.
constexpr std::size_t kTailleLecture = 64 * 1024;

// How far ahead of the arriving bytes a large read zero-fills the caller's buffer: small enough
// that the zeros are still in the cache when the bytes overwrite them.
constexpr std::size_t kPasRemplissage = 256 * 1024;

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

TcpError::TcpError(std::int32_t code, const std::string& what)
    : std::runtime_error(what), code_(code) {}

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

void TcpClient::FailErrno(int errnoValue, bool close) {
  std::int32_t code = ErrorFromErrno(errnoValue);
  Fail(code, code, TexteErreur(code), close);
}

void TcpClient::Connect(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
  Disconnect();
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  std::string texte = ResolveHostIPv4(host);
  inet_pton(AF_INET, texte.c_str(), &adresse.sin_addr);

  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0)
    FailErrno(errno, false);
  socket_ = s;
  if (connect(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
    if (errno != EINPROGRESS)
      FailErrno(errno, true);
    if (!Attend(s, POLLOUT, timeoutMs))
      Fail(kWsaETimedOut, kWsaETimedOut, "Connect timed out.", true);
    int erreur = 0;
    socklen_t taille = sizeof erreur;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &erreur, &taille) != 0)
      erreur = errno;
    if (erreur != 0)
      FailErrno(erreur, true);
  }
  // Blocking from here on: reads wait in poll() for their time-out, writes in the system.
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
}

void TcpClient::Adopt(int socket) {
  Disconnect();
  socket_ = socket;
  fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) & ~O_NONBLOCK);
}

void TcpClient::Disconnect() noexcept {
  if (socket_ >= 0)
    close(socket_);
  socket_ = -1;
  peerClosed_ = false;
  peerErrno_ = 0;
  input_.clear();
  inputStart_ = 0;
  std::vector<std::uint8_t>().swap(readBuffer_);
}

std::vector<std::uint8_t> TcpClient::TakeReadBuffer() noexcept {
  std::vector<std::uint8_t> tampon;
  tampon.swap(readBuffer_);
  return tampon;
}

void TcpClient::ReturnReadBuffer(std::vector<std::uint8_t>&& buffer) noexcept {
  // A closed connection keeps nothing; a buffer lent twice keeps the larger memory.
  if (socket_ >= 0 && buffer.capacity() > readBuffer_.capacity())
    readBuffer_.swap(buffer);
  std::vector<std::uint8_t>().swap(buffer);
}

bool TcpClient::Connected() {
  if (socket_ < 0)
    return false;
  if (!peerClosed_) {
    // Take in what is waiting, so that a close of the peer behind it shows.
    CompactInput();
    std::size_t avant = input_.size();
    input_.resize(avant + kTailleLecture);
    ssize_t n = recv(socket_, input_.data() + avant, kTailleLecture, MSG_DONTWAIT);
    int erreur = errno;
    input_.resize(avant + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n == 0 || (n < 0 && erreur != EAGAIN && erreur != EWOULDBLOCK && erreur != EINTR)) {
      peerClosed_ = true;
      peerErrno_ = n < 0 ? erreur : 0;
    }
  }
  // What was received before the close is still there to be read.
  return !peerClosed_ || InputBufferSize() > 0;
}

void TcpClient::CompactInput() {
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  } else if (inputStart_ > 0 && inputStart_ >= input_.size() / 2) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
    inputStart_ = 0;
  }
}

void TcpClient::FailNotConnected() {
  Fail(kWsaENotConnected, kWsaENotConnected, "Not connected.", false);
}

void TcpClient::FailClosed() {
  if (peerErrno_ != 0)
    FailErrno(peerErrno_, false);
  // An orderly close is no socket error: the last error stays 0.
  Fail(kWsaEConnectionReset, 0, "Connection closed by the peer.", false);
}

void TcpClient::WaitReadable() {
  if (!Attend(socket_, POLLIN, readTimeout_))
    Fail(kWsaETimedOut, 0, kReadTimedOut, false);
}

std::size_t TcpClient::Receive(std::uint8_t* destination, std::size_t taille) {
  if (peerClosed_)
    FailClosed();
  if (socket_ < 0)
    FailNotConnected();
  // Bytes already there are taken at once; poll() is asked only when there are none.
  for (;;) {
    ssize_t n = recv(socket_, destination, taille, MSG_DONTWAIT);
    if (n > 0)
      return static_cast<std::size_t>(n);
    if (n == 0) {
      peerClosed_ = true;
      FailClosed();
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      WaitReadable();
    else if (errno != EINTR)
      FailErrno(errno, true);
  }
}

void TcpClient::WriteDirect(const std::vector<std::uint8_t>& buffer, std::size_t count,
                            std::size_t offset) {
  if (offset > buffer.size() || count > buffer.size() - offset)
    Fail(kWsaEInvalid, kWsaEInvalid, "Invalid write range", false);
  WriteDirect(buffer.data() + offset, count);
}

void TcpClient::WriteDirect(const std::uint8_t* bytes, std::size_t count) {
  if (socket_ < 0)
    FailNotConnected();
  while (count > 0) {
    ssize_t n = send(socket_, bytes, count, MSG_NOSIGNAL);
    if (n >= 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Attend(socket_, POLLOUT, 0);
    } else if (errno != EINTR) {
      FailErrno(errno, true);
    }
  }
}

void TcpClient::ReadBytes(std::vector<std::uint8_t>& buffer, std::size_t count, bool append) {
  if (!append)
    buffer.clear();
  const std::size_t debut = buffer.size();
  try {
    ReadBytesAt(buffer, debut, count);
  } catch (...) {
    buffer.resize(debut);
    throw;
  }
}

std::size_t TcpClient::ReadBytesAt(std::vector<std::uint8_t>& buffer, std::size_t offset,
                                   std::size_t count) {
  if (offset > buffer.size())
    Fail(kWsaEInvalid, kWsaEInvalid, "Invalid read position", false);
  std::size_t position = offset;
  try {
    ReadInto(buffer, position, count);
  } catch (...) {
    // A read that fails takes nothing: what it had received goes back to the input buffer.
    if (socket_ >= 0 && position > offset) {
      CompactInput();
      input_.insert(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_),
                    buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                    buffer.begin() + static_cast<std::ptrdiff_t>(position));
    }
    throw;
  }
  return count;
}

void TcpClient::ReadInto(std::vector<std::uint8_t>& buffer, std::size_t& position,
                         std::size_t count) {
  const std::size_t fin = position + count;
  while (position < fin) {
    const std::size_t reste = fin - position;
    std::size_t disponible = InputBufferSize();
    if (disponible > 0) {
      const std::size_t pris = std::min(disponible, reste);
      const auto debut = input_.begin() + static_cast<std::ptrdiff_t>(inputStart_);
      // Over what the buffer already holds, then at its end.
      const std::size_t dessus = std::min(pris, buffer.size() - position);
      std::copy(debut, debut + static_cast<std::ptrdiff_t>(dessus),
                buffer.begin() + static_cast<std::ptrdiff_t>(position));
      buffer.insert(buffer.end(), debut + static_cast<std::ptrdiff_t>(dessus),
                    debut + static_cast<std::ptrdiff_t>(pris));
      inputStart_ += pris;
      position += pris;
      CompactInput();
    } else if (reste >= kTailleLecture) {
      // A large part goes straight from the socket into the caller's buffer. Over what the
      // buffer already holds (a buffer lent by the connection) nothing is to be prepared;
      // beyond it the buffer grows as the bytes arrive, to at most four times what it holds,
      // so that an announced length that never comes costs nothing and a long part that does
      // come is not copied over and over.
      while (position < fin) {
        if (position == buffer.size()) {
          const std::size_t manque = fin - position;
          if (buffer.capacity() - position < std::min(manque, kPasRemplissage)) {
            buffer.reserve(position + std::min(manque, std::max(kTailleLecture, 3 * position)));
            AdviseLargeBuffer(buffer.data() + position, buffer.capacity() - position);
          }
          buffer.resize(position +
                        std::min({manque, kPasRemplissage, buffer.capacity() - position}));
        }
        position += Receive(buffer.data() + position, std::min(fin, buffer.size()) - position);
      }
    } else {
      CompactInput();
      std::size_t avant = input_.size();
      input_.resize(avant + kTailleLecture);
      std::size_t recu = 0;
      try {
        recu = Receive(input_.data() + avant, kTailleLecture);
      } catch (...) {
        input_.resize(avant);
        throw;
      }
      input_.resize(avant + recu);
    }
  }
}

void TcpClient::DiscardAll() {
  input_.clear();
  inputStart_ = 0;
  if (socket_ < 0 && !peerClosed_)
    FailNotConnected();
  std::vector<std::uint8_t> poubelle(kTailleLecture);
  while (!peerClosed_) {
    WaitReadable();
    ssize_t n = recv(socket_, poubelle.data(), poubelle.size(), 0);
    if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == ECONNABORTED || errno == EPIPE)))
      peerClosed_ = true;
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      FailErrno(errno, true);
  }
  // Closed here too; later reads fail as on the peer's close.
  if (socket_ >= 0)
    close(socket_);
  socket_ = -1;
  std::vector<std::uint8_t>().swap(readBuffer_);
}

void AdviseLargeBuffer(std::uint8_t* data, std::size_t size) noexcept {
  constexpr std::uintptr_t kPage = 4096;
  if (size < (std::size_t{4} << 20))
    return;
  const auto debut = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto fin = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
  if (fin > debut)
    madvise(reinterpret_cast<void*>(debut), fin - debut, MADV_HUGEPAGE);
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
