// Measures the frame transport: a 64 MiB frame written with EnvoieMessage and read with
// RecoitMessage over loopback, against a plain socket copy of the same bytes in the same run
// (frames on a connection that has carried one before against a copy into a buffer already in
// memory, the first frame of a new connection against a copy into a new buffer); then
// request/reply round trips on one connection to the simulated alert server.
//
// Usage: bench-trames [round trips, default 10000]

#include "messaging/TransportTrames.h"
#include "messaging/UClientIndySimple.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;
using Octets = std::vector<std::uint8_t>;

constexpr std::size_t kTailleTrame = 64u << 20;
constexpr int kRepetitions = 9;

double Secondes(Horloge::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A connected loopback pair: the client end and the accepted end.
struct PaireTcp {
  int client = -1;
  int serveur = -1;

  PaireTcp() {
    int ecoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(ecoute, 1);
    socklen_t taille = sizeof a;
    getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &taille);
    client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::perror("connect");
      std::exit(1);
    }
    serveur = accept(ecoute, nullptr, nullptr);
    close(ecoute);
  }
};

/// Seconds for a plain send()/recv() copy of the bytes, into a buffer allocated in the timed
/// part (as a reader of one message does) or before it (already in memory); the writer sends
/// at most morceau bytes at a time.
double CopieSimple(const Octets& octets, bool tamponNeuf, std::size_t morceau = kTailleTrame) {
  PaireTcp paire;
  Octets recu;
  if (!tamponNeuf)
    recu.resize(octets.size());
  const auto debut = Horloge::now();
  if (tamponNeuf)
    recu.resize(octets.size());
  std::thread emetteur([&] {
    std::size_t fait = 0;
    while (fait < octets.size()) {
      ssize_t n = send(paire.client, octets.data() + fait, std::min(morceau, octets.size() - fait),
                       MSG_NOSIGNAL);
      if (n <= 0)
        break;
      fait += static_cast<std::size_t>(n);
    }
  });
  std::size_t fait = 0;
  while (fait < recu.size()) {
    ssize_t n = recv(paire.serveur, recu.data() + fait, recu.size() - fait, 0);
    if (n <= 0)
      break;
    fait += static_cast<std::size_t>(n);
  }
  // Timed to the last byte received, as the frames are.
  const double s = Secondes(Horloge::now() - debut);
  emetteur.join();
  close(paire.client);
  close(paire.serveur);
  return fait == octets.size() ? s : -1;
}

// Both ends of a loopback connection as frame connections.
struct ConnexionTrames {
  PaireTcp paire;
  platform::TcpClient emetteur, recepteur;

  ConnexionTrames() {
    emetteur.Adopt(paire.client);
    recepteur.Adopt(paire.serveur);
    recepteur.SetReadTimeout(15000);
  }

  /// Seconds for EnvoieMessage of a frame whose data part is the bytes, and RecoitMessage of
  /// it; -1 when the frame did not arrive whole and unchanged.
  double TrameEntiere(const Octets& octets) {
    const auto longueur = static_cast<std::int32_t>(octets.size() - TailleEntete);
    bool intacte = false;
    Horloge::time_point fin;
    const auto debut = Horloge::now();
    std::thread envoi([&] {
      if (EnvoieMessage(emetteur, 1, 0, 0, octets.data(), longueur, nullptr, 0) != 0)
        std::fprintf(stderr, "EnvoieMessage failed\n");
    });
    const std::int32_t resultat =
        RecoitMessage(recepteur, [&](const Octets& trame, const TDataEntete&) {
          // The frame is all there when the handler gets it; checking it is not timed.
          fin = Horloge::now();
          intacte = trame.size() == octets.size() &&
                    std::equal(trame.begin() + TailleEntete, trame.end(), octets.begin());
          return 0;
        });
    envoi.join();
    return resultat == 0 && intacte ? Secondes(fin - debut) : -1;
  }
};

double Mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void MesureDebit() {
  Octets octets(kTailleTrame);
  for (std::size_t i = 0; i < octets.size(); ++i)
    octets[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  std::vector<double> simple, simpleNeuf, simpleMorceaux, trames, premieres;
  // The kept connection carries one frame before the timed ones, as the plain copy's buffer
  // is in memory before its timed copies.
  ConnexionTrames gardee;
  const bool pret = gardee.TrameEntiere(octets) >= 0;
  for (int i = 0; i < kRepetitions && pret; ++i) {
    simple.push_back(CopieSimple(octets, false));
    simpleNeuf.push_back(CopieSimple(octets, true));
    simpleMorceaux.push_back(CopieSimple(octets, false, TailleBlocEnvoi));
    trames.push_back(gardee.TrameEntiere(octets));
    premieres.push_back(ConnexionTrames().TrameEntiere(octets));
  }
  for (const auto* serie : {&simple, &simpleNeuf, &simpleMorceaux, &trames, &premieres})
    if (serie->empty() || *std::min_element(serie->begin(), serie->end()) < 0) {
      std::printf("throughput: a transfer failed\n");
      return;
    }
  const double mib = static_cast<double>(kTailleTrame) / (1 << 20);
  const double debitSimple = mib / Mediane(simple), debitNeuf = mib / Mediane(simpleNeuf),
               debitTrames = mib / Mediane(trames), debitPremieres = mib / Mediane(premieres);
  std::printf("64 MiB over loopback, median of %d runs:\n", kRepetitions);
  std::printf("  plain copy, receive buffer already in memory  %6.0f MiB/s\n", debitSimple);
  std::printf("  plain copy, receive buffer allocated          %6.0f MiB/s\n", debitNeuf);
  std::printf("  plain copy in memory, written by 64 KiB       %6.0f MiB/s\n",
              mib / Mediane(simpleMorceaux));
  std::printf("  EnvoieMessage + RecoitMessage, next frame     %6.0f MiB/s  (%.0f%% of the copy"
              " into a buffer in memory)\n",
              debitTrames, 100 * debitTrames / debitSimple);
  std::printf("  EnvoieMessage + RecoitMessage, first frame    %6.0f MiB/s  (%.0f%% of the copy"
              " into a new buffer)\n",
              debitPremieres, 100 * debitPremieres / debitNeuf);
}

#ifdef SERVEUR_ALERTES_SIMULE
void MesureAllersRetours(int nombre) {
  int tube[2];
  if (pipe(tube) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(SERVEUR_ALERTES_SIMULE),
                  const_cast<char*>("--port"),
                  const_cast<char*>("0"),
                  const_cast<char*>("--veille"),
                  const_cast<char*>("0"),
                  nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
    std::printf("round trips: cannot start the simulated server\n");
    return;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(tube[1]);
  FILE* sortie = fdopen(tube[0], "r");
  unsigned port = 0;
  if (std::fscanf(sortie, "port %u", &port) == 1) {
    TClientIndySimple client(static_cast<std::uint16_t>(port));
    if (client.Connecte("127.0.0.1", 2000) == 0) {
      std::vector<double> durees;
      std::string reponse;
      const auto limite = Horloge::now() + std::chrono::seconds(120);
      for (int i = 0; i < nombre && Horloge::now() < limite; ++i) {
        const auto debut = Horloge::now();
        if (client.EnvoieRequete("Test", CommandeTest, -CommandeTest, reponse, true, 5000) != 0)
          break;
        durees.push_back(Secondes(Horloge::now() - debut) * 1e6);
      }
      if (!durees.empty()) {
        std::sort(durees.begin(), durees.end());
        std::printf("%zu round trips to the simulated server on one connection:\n", durees.size());
        std::printf("  median %.1f us, 99th percentile %.1f us, max %.1f us\n",
                    durees[durees.size() / 2], durees[durees.size() * 99 / 100], durees.back());
      }
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::fclose(sortie);
}
#endif

} // namespace

int main(int argc, char** argv) {
  const int nombre = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  MesureDebit();
#ifdef SERVEUR_ALERTES_SIMULE
  MesureAllersRetours(nombre);
#else
  (void)nombre;
#endif
  return 0;
}
