#pragma once

// Loopback fixtures of the messaging tests: a listening socket on a free port, blocking helpers
// for the peer end, frames built byte by byte, and the simulated server run as a process.

#include "messaging/Trame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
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

/// A socket that listens on a loopback address; port 0 picks a free one.
class Ecoute {
public:
  explicit Ecoute(const char* adresse = "127.0.0.1", std::uint16_t port = 0) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, adresse, &a.sin_addr);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(socket_, 8) != 0)
      throw std::runtime_error("cannot listen on loopback");
    socklen_t taille = sizeof a;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &taille);
    port_ = ntohs(a.sin_port);
  }
  ~Ecoute() { close(socket_); }
  Ecoute(const Ecoute&) = delete;
  Ecoute& operator=(const Ecoute&) = delete;

  std::uint16_t Port() const { return port_; }

  /// The next connection, or -1 when none comes within the wait.
  int Accepte(int attenteMs = 5000) {
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, attenteMs) <= 0)
      return -1;
    return accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
  }

private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

inline void EcritTout(int socket, const Octets& octets) {
  std::size_t fait = 0;
  while (fait < octets.size()) {
    ssize_t n = send(socket, octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL);
    if (n <= 0)
      throw std::runtime_error("peer write failed");
    fait += static_cast<std::size_t>(n);
  }
}

/// Exactly n bytes from the peer end, or fewer when it closes or stays silent for 5 s.
inline Octets LitExactement(int socket, std::size_t n) {
  Octets octets(n);
  std::size_t fait = 0;
  while (fait < n) {
    pollfd p{socket, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0)
      break;
    ssize_t r = recv(socket, octets.data() + fait, n - fait, 0);
    if (r <= 0)
      break;
    fait += static_cast<std::size_t>(r);
  }
  octets.resize(fait);
  return octets;
}

/// True when the peer end sees the other side closed within 5 s (input before it is dropped).
inline bool VoitFermeture(int socket) {
  std::uint8_t tampon[4096];
  for (int i = 0; i < 1000; ++i) {
    pollfd p{socket, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0)
      return false;
    if (recv(socket, tampon, sizeof tampon, 0) <= 0)
      return true;
  }
  return false;
}

#ifdef SERVEUR_ALERTES_SIMULE
/// The simulated server as a child process on a free port, stopped with SIGTERM.
class ServeurSimule {
public:
  explicit ServeurSimule(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {SERVEUR_ALERTES_SIMULE, "--port", "0"});
    std::vector<char*> argv;
    for (auto& a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    int tube[2];
    if (pipe(tube) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int erreur = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(tube[1]);
    if (erreur != 0) {
      close(tube[0]);
      throw std::runtime_error("cannot start the simulated server");
    }
    sortie_ = fdopen(tube[0], "r");
    if (std::fscanf(sortie_, "port %hu", &port_) != 1)
      throw std::runtime_error("the simulated server gave no port");
  }
  ~ServeurSimule() {
    kill(pid_, SIGTERM);
    int etat = 0;
    waitpid(pid_, &etat, 0);
    std::fclose(sortie_);
  }
  ServeurSimule(const ServeurSimule&) = delete;
  ServeurSimule& operator=(const ServeurSimule&) = delete;

  std::uint16_t Port() const { return port_; }

private:
  pid_t pid_ = -1;
  FILE* sortie_ = nullptr;
  std::uint16_t port_ = 0;
};
#endif

} // namespace boucle
