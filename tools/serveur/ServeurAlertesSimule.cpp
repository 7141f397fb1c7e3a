// A stand-in for the alert server: answers the test request with the number of computers,
// sends keep-alives, and on request misbehaves in the ways a client must survive.

#include "messaging/Trame.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The few socket calls of the server, on Winsock or on POSIX sockets.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using Prise = SOCKET;
using TailleAdresse = int;
using pollfd = WSAPOLLFD;
constexpr int MSG_NOSIGNAL = 0;
inline int poll(pollfd* p, unsigned long n, int attente) {
  return WSAPoll(p, n, attente);
}
inline void FermePrise(Prise prise) {
  closesocket(prise);
}
inline bool Interrompu() {
  return false;
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using Prise = int;
using TailleAdresse = socklen_t;
inline void FermePrise(Prise prise) {
  close(prise);
}
inline bool Interrompu() {
  return errno == EINTR;
}
#endif

namespace {

using Horloge = std::chrono::steady_clock;

enum class Mode {
  Normal,              // the reply at once
  Muet,                // reads requests, never replies
  Ferme,               // closes each connection as soon as it is accepted
  VeilleAvant,         // keep-alives and a frame of another command, then the reply, in one write
  AutreId,             // a reply carrying another request id, then the right one
  EnteteInvalide,      // a header with a wrong signature alone, then the reply
  EnteteInvalideSuivi, // a wrong header with bytes behind it, then silence
  GoutteAGoutte,       // the reply one byte at a time
  LongueurEnorme,      // a header announcing 2 GB of data, then silence
};

struct ModeNomme {
  const char* nom;
  Mode mode;
  const char* description;
};

constexpr ModeNomme kModes[] = {
    {"normal", Mode::Normal, "reply at once (default)"},
    {"muet", Mode::Muet, "read requests, never reply"},
    {"ferme", Mode::Ferme, "close every connection as soon as it is accepted"},
    {"veille-avant", Mode::VeilleAvant,
     "3 keep-alives and a frame of another command before the reply, in one write"},
    {"autre-id", Mode::AutreId, "a reply with another request id first, then the right one"},
    {"entete-invalide", Mode::EnteteInvalide,
     "a header with a wrong signature alone, then (100 ms later) the reply"},
    {"entete-invalide-suivi", Mode::EnteteInvalideSuivi,
     "a wrong header with bytes behind it, then silence"},
    {"goutte-a-goutte", Mode::GoutteAGoutte, "the reply one byte every 5 ms"},
    {"longueur-enorme", Mode::LongueurEnorme,
     "a reply header announcing 2147483647 data bytes, then silence"},
};

struct Options {
  std::string adresse = "127.0.0.1";
  int port = 5010;
  std::string ordinateurs = "12";
  double veille = 30;
  Mode mode = Mode::Normal;
};

std::atomic<bool> gArret{false};
std::mutex gJournal;

void SurSignal(int) {
  gArret = true;
}

void Journalise(const std::string& ligne) {
  std::lock_guard verrou(gJournal);
  std::fprintf(stderr, "%s\n", ligne.c_str());
  std::fflush(stderr);
}

std::vector<std::uint8_t> Trame(std::int32_t commande, std::int32_t id, const std::string& donnees,
                                std::int32_t signature = SignatureTrame) {
  std::vector<std::uint8_t> octets(TailleEntete + donnees.size());
  auto* texte = reinterpret_cast<const std::uint8_t*>(donnees.data());
  auto longueur = static_cast<std::int32_t>(donnees.size());
  EcritEntete({signature, commande, CalculeChecksum(texte, longueur), id, longueur, 0},
              octets.data());
  std::copy(texte, texte + longueur, octets.begin() + TailleEntete);
  return octets;
}

void Ajoute(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

// One client's connection, served on its own thread until the client leaves or the server
// stops.
class Session {
public:
  Session(Prise socket, std::string pair, const Options& options)
      : socket_(socket), pair_(std::move(pair)), options_(options) {}
  ~Session() { FermePrise(socket_); }

  void Sert() {
    Journalise(pair_ + " connected");
    if (options_.mode == Mode::Ferme) {
      Journalise(pair_ + " closed at once");
      return;
    }
    auto prochaineVeille = Horloge::now() + DelaiVeille();
    std::vector<std::uint8_t> entree;
    while (!gArret) {
      int attente = 200;
      if (options_.veille > 0) {
        auto reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(prochaineVeille - Horloge::now());
        attente = static_cast<int>(std::clamp<long long>(reste.count(), 0, 200));
      }
      pollfd p{socket_, POLLIN, 0};
      int n = poll(&p, 1, attente);
      if (n < 0 && !Interrompu())
        break;
      if (options_.veille > 0 && Horloge::now() >= prochaineVeille) {
        if (!Envoie(Trame(CommandeVeille, 0, "")))
          break;
        prochaineVeille = Horloge::now() + DelaiVeille();
      }
      if (n <= 0)
        continue;
      char morceau[65536];
      const long recu = recv(socket_, morceau, sizeof morceau, 0);
      if (recu <= 0)
        break;
      entree.insert(entree.end(), morceau, morceau + recu);
      if (!TraiteEntree(entree))
        break;
    }
    Journalise(pair_ + " disconnected");
  }

private:
  std::chrono::milliseconds DelaiVeille() const {
    return std::chrono::milliseconds(static_cast<long long>(options_.veille * 1000));
  }

  bool Envoie(const std::vector<std::uint8_t>& octets) {
    std::size_t envoye = 0;
    while (envoye < octets.size()) {
      const long n = send(socket_, reinterpret_cast<const char*>(octets.data()) + envoye,
                          static_cast<int>(octets.size() - envoye), MSG_NOSIGNAL);
      if (n < 0 && Interrompu())
        continue;
      if (n <= 0)
        return false;
      envoye += static_cast<std::size_t>(n);
    }
    return true;
  }

  /// Answers every whole request in the input; false to end the session.
  bool TraiteEntree(std::vector<std::uint8_t>& entree) {
    for (;;) {
      if (aJeter_ > 0) {
        // The rest of a large request whose data is not kept.
        std::size_t jete = std::min<std::size_t>(aJeter_, entree.size());
        entree.erase(entree.begin(), entree.begin() + static_cast<std::ptrdiff_t>(jete));
        aJeter_ -= jete;
        if (aJeter_ > 0)
          return true;
      }
      if (entree.size() < static_cast<std::size_t>(TailleEntete))
        return true;
      TDataEntete entete = LitEntete(entree.data());
      if (!EnteteValide(entete)) {
        Journalise(pair_ + " bad header, connection closed");
        return false;
      }
      // Only the first 4 KiB of a data part are kept; the rest is read and dropped.
      std::uint64_t longueur = std::uint64_t(entete.LongDonnees) + std::uint64_t(entete.LongAnnexe);
      std::uint64_t garde = std::min<std::uint64_t>(entete.LongDonnees, 4096);
      if (entree.size() < TailleEntete + garde)
        return true;
      std::string donnees(entree.begin() + TailleEntete, entree.begin() + TailleEntete + garde);
      std::uint64_t present = std::min<std::uint64_t>(entree.size() - TailleEntete, longueur);
      entree.erase(entree.begin(),
                   entree.begin() + TailleEntete + static_cast<std::ptrdiff_t>(present));
      aJeter_ = longueur - present;
      if (!Repond(entete, donnees))
        return false;
    }
  }

  bool Repond(const TDataEntete& requete, const std::string& donnees) {
    std::string ligne = pair_ + " request " + std::to_string(requete.Commande) + " id " +
                        std::to_string(requete.IdRequete) + " data " +
                        std::to_string(requete.LongDonnees) + " bytes";
    if (requete.Commande != CommandeTest) {
      Journalise(ligne + " -> unknown command, no reply");
      return true;
    }
    if (options_.mode == Mode::Muet) {
      Journalise(ligne + " -> no reply (muet)");
      return true;
    }
    Journalise(ligne + " -> reply \"" + options_.ordinateurs + "\"" +
               (donnees != "Test" ? " (data was not \"Test\")" : ""));
    const auto reponse = Trame(-CommandeTest, requete.IdRequete, options_.ordinateurs);
    std::vector<std::uint8_t> envoi;
    switch (options_.mode) {
    case Mode::VeilleAvant:
      for (int i = 0; i < 3; ++i)
        Ajoute(envoi, Trame(CommandeVeille, 0, ""));
      Ajoute(envoi, Trame(4242, requete.IdRequete, "autre"));
      Ajoute(envoi, reponse);
      return Envoie(envoi);
    case Mode::AutreId:
      Ajoute(envoi, Trame(-CommandeTest, requete.IdRequete + 1, "999"));
      Ajoute(envoi, reponse);
      return Envoie(envoi);
    case Mode::EnteteInvalide:
      if (!Envoie(Trame(-CommandeTest, requete.IdRequete, "", 0x40E20100)))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return Envoie(reponse);
    case Mode::EnteteInvalideSuivi:
      Ajoute(envoi, Trame(-CommandeTest, requete.IdRequete, "", 0x40E20100));
      Ajoute(envoi, reponse);
      return Envoie(envoi);
    case Mode::GoutteAGoutte:
      for (std::uint8_t octet : reponse) {
        if (gArret || !Envoie({octet}))
          return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return true;
    case Mode::LongueurEnorme:
      envoi = Trame(-CommandeTest, requete.IdRequete, "");
      EcritEntete({SignatureTrame, -CommandeTest, 567, requete.IdRequete, 0x7FFFFFFF, 0},
                  envoi.data());
      return Envoie(envoi);
    default:
      return Envoie(reponse);
    }
  }

  Prise socket_;
  std::string pair_;
  const Options& options_;
  std::uint64_t aJeter_ = 0;
};

void Aide() {
  std::printf("Usage: serveur-alertes-simule [options]\n"
              "A simulated alert server speaking the frame protocol over TCP/IPv4.\n\n"
              "  --address A       address to listen on (default 127.0.0.1)\n"
              "  --port N          port to listen on (default 5010); 0 picks a free port\n"
              "  --ordinateurs N   number of computers the test reply reports (default 12)\n"
              "  --veille S        seconds between keep-alive frames, 0 for none (default 30)\n"
              "  --mode M          how requests are answered:\n");
  for (const auto& m : kModes)
    std::printf("      %-22s %s\n", m.nom, m.description);
  std::printf("  --help            this text\n\n"
              "The first line on stdout is \"port N\", the port listened on. Each request is\n"
              "logged on one line of stderr. SIGINT or SIGTERM stops the server.\n");
}

bool LitOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string nom = argv[i];
    if (nom == "--help" || nom == "-h") {
      Aide();
      std::exit(0);
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "missing value after %s\n", nom.c_str());
      return false;
    }
    std::string valeur = argv[++i];
    char* fin = nullptr;
    if (nom == "--address") {
      options.adresse = valeur;
    } else if (nom == "--port") {
      long port = std::strtol(valeur.c_str(), &fin, 10);
      if (*fin != '\0' || port < 0 || port > 65535)
        return false;
      options.port = static_cast<int>(port);
    } else if (nom == "--ordinateurs") {
      options.ordinateurs = valeur;
    } else if (nom == "--veille") {
      options.veille = std::strtod(valeur.c_str(), &fin);
      if (*fin != '\0' || options.veille < 0)
        return false;
    } else if (nom == "--mode") {
      bool trouve = false;
      for (const auto& m : kModes)
        if (valeur == m.nom) {
          options.mode = m.mode;
          trouve = true;
        }
      if (!trouve) {
        std::fprintf(stderr, "unknown mode %s\n", valeur.c_str());
        return false;
      }
    } else {
      std::fprintf(stderr, "unknown option %s\n", nom.c_str());
      return false;
    }
  }
  return true;
}

struct Fil {
  std::thread fil;
  std::shared_ptr<std::atomic<bool>> fini;
};

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!LitOptions(argc, argv, options)) {
    std::fprintf(stderr, "see --help\n");
    return 2;
  }

#ifdef _WIN32
  WSADATA donnees{};
  WSAStartup(MAKEWORD(2, 2), &donnees);
  std::signal(SIGINT, SurSignal);
  std::signal(SIGTERM, SurSignal);
  const Prise ecoute = socket(AF_INET, SOCK_STREAM, 0);
#else
  struct sigaction action {};
  action.sa_handler = SurSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const Prise ecoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int oui = 1;
  setsockopt(ecoute, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
#endif
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(static_cast<std::uint16_t>(options.port));
  if (inet_pton(AF_INET, options.adresse.c_str(), &adresse.sin_addr) != 1) {
    std::fprintf(stderr, "not an IPv4 address: %s\n", options.adresse.c_str());
    return 2;
  }
  if (bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
      listen(ecoute, 16) != 0) {
    std::fprintf(stderr, "cannot listen on %s:%d: %s\n", options.adresse.c_str(), options.port,
                 std::strerror(errno));
    return 1;
  }
  TailleAdresse taille = sizeof adresse;
  getsockname(ecoute, reinterpret_cast<sockaddr*>(&adresse), &taille);
  std::printf("port %d\n", ntohs(adresse.sin_port));
  std::fflush(stdout);

  std::list<Fil> fils;
  while (!gArret) {
    pollfd p{ecoute, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      sockaddr_in pair{};
      TailleAdresse taillePair = sizeof pair;
      const Prise client = accept(ecoute, reinterpret_cast<sockaddr*>(&pair), &taillePair);
      if (client != static_cast<Prise>(-1)) {
        int un = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&un), sizeof un);
        char texte[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &pair.sin_addr, texte, sizeof texte);
        auto fini = std::make_shared<std::atomic<bool>>(false);
        auto nom = std::string(texte) + ":" + std::to_string(ntohs(pair.sin_port));
        fils.push_back({std::thread([client, nom, &options, fini] {
                          Session(client, nom, options).Sert();
                          *fini = true;
                        }),
                        fini});
      }
    }
    for (auto it = fils.begin(); it != fils.end();) {
      if (*it->fini) {
        it->fil.join();
        it = fils.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& f : fils)
    f.fil.join();
  FermePrise(ecoute);
  Journalise("stopped");
  return 0;
}
