#pragma once

// Runs the simulated alert server (tools/serveur) on a free loopback port for the length of a
// test, and reads its journal of connections and requests.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef SERVEUR_ALERTES_SIMULE
#error "SERVEUR_ALERTES_SIMULE must name the simulated server's executable"
#endif

extern char** environ;

class TServeurSimule {
public:
  /// options: the server's own, e.g. {"--mode", "muet"}; "--port 0" and no keep-alives are added.
  explicit TServeurSimule(const std::vector<std::string>& options = {}) {
    char modele[] = "/tmp/serveur-simule-XXXXXX";
    const int journal = mkstemp(modele);
    if (journal < 0)
      return;
    FJournal = modele;
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) != 0) {
      close(journal);
      return;
    }
    std::vector<std::string> arguments = {SERVEUR_ALERTES_SIMULE, "--port", "0", "--veille", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tube[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, journal, STDERR_FILENO);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(tube[1]);
    close(journal);
    if (FPid > 0)
      FPort = LitPort(tube[0]);
    close(tube[0]);
  }

  ~TServeurSimule() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      int statut = 0;
      // The server stops within its 200 ms poll; it is killed if it has not after 5 s.
      for (int i = 0; i < 100 && waitpid(FPid, &statut, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(FPid, &statut, WNOHANG) == 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &statut, 0);
      }
    }
    if (!FJournal.empty())
      std::remove(FJournal.c_str());
  }

  TServeurSimule(const TServeurSimule&) = delete;
  TServeurSimule& operator=(const TServeurSimule&) = delete;

  /// The port listened on, 0 when the server did not start.
  std::uint16_t Port() const { return FPort; }

  /// What the server has logged so far, one line per connection, request and departure.
  std::string Journal() const {
    std::ifstream fichier(FJournal);
    std::stringstream texte;
    texte << fichier.rdbuf();
    return texte.str();
  }

  /// How many times text occurs in the journal.
  int Compte(const std::string& texte) const {
    const std::string journal = Journal();
    int n = 0;
    for (auto p = journal.find(texte); p != std::string::npos; p = journal.find(texte, p + 1))
      ++n;
    return n;
  }

private:
  // The first line on the server's standard output is "port N"; waited for at most 10 s.
  static std::uint16_t LitPort(int tube) {
    std::string ligne;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ligne.find('\n') == std::string::npos && std::chrono::steady_clock::now() < fin) {
      pollfd p{tube, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0)
        continue;
      char tampon[64];
      const ssize_t n = read(tube, tampon, sizeof tampon);
      if (n <= 0)
        break;
      ligne.append(tampon, static_cast<std::size_t>(n));
    }
    unsigned port = 0;
    if (std::sscanf(ligne.c_str(), "port %u", &port) != 1 || port > 65535)
      return 0;
    return static_cast<std::uint16_t>(port);
  }

  pid_t FPid = -1;
  std::uint16_t FPort = 0;
  std::string FJournal;
};

/// A loopback port on which nothing listens: a connection to it is refused.
inline std::uint16_t PortFerme() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t taille = sizeof adresse;
  bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
  getsockname(s, reinterpret_cast<sockaddr*>(&adresse), &taille);
  close(s);
  return ntohs(adresse.sin_port);
}

/// A name that no resolver accepts: its first label is longer than 63 characters, so it is
/// rejected before any name server is asked.
inline std::string NomIntrouvable() {
  return std::string(70, 'x') + ".invalid";
}
