// A stand-in for the alert server: answers the test request with the number of computers,
// sends keep-alives, and on request misbehaves in the ways a client must survive.

#include "Version.h"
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
// Winsock send raises no SIGPIPE, so the flag is 0 here, letting one send call serve both
// platforms.
constexpr int MSG_NOSIGNAL = 0;
inline int poll(pollfd* p, unsigned long n, int attente) {
  return WSAPoll(p, n, attente);
}
inline void FermePrise(Prise prise) {
  closesocket(prise);
}
// On Windows no error from poll or send is treated as an interrupted call to retry.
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
// Must be read right after the failing call, while errno still holds its result; true means a
// signal cut the call short and it can be retried.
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

// Each entry ties a --mode name to its Mode and its help line. LitOptions and Aide both walk this
// table, so the accepted names and the help text stay alike.
constexpr ModeNomme kModes[] = {
    {"normal", Mode::Normal, "répond aussitôt (par défaut)"},
    {"muet", Mode::Muet, "lit les requêtes et ne répond jamais"},
    {"ferme", Mode::Ferme, "ferme chaque connexion dès qu'elle est acceptée"},
    {"veille-avant", Mode::VeilleAvant, "3 veilles et une autre trame, puis la réponse, d'un bloc"},
    {"autre-id", Mode::AutreId, "une réponse à un autre identifiant, puis la bonne"},
    {"entete-invalide", Mode::EnteteInvalide,
     "un en-tête à la signature fausse, puis la réponse 100 ms après"},
    {"entete-invalide-suivi", Mode::EnteteInvalideSuivi,
     "un en-tête faux suivi d'octets, puis le silence"},
    {"goutte-a-goutte", Mode::GoutteAGoutte, "la réponse un octet toutes les 5 ms"},
    {"longueur-enorme", Mode::LongueurEnorme,
     "un en-tête annonçant 2147483647 octets, puis le silence"},
};

// ordinateurs is kept as text and sent back unchanged as the reply data, so it is never checked as
// a number. veille is in seconds, and 0 turns keep-alives off.
struct Options {
  std::string adresse = "127.0.0.1";
  int port = 5010;
  std::string ordinateurs = "12";
  double veille = 30;
  long veilles = -1; // keep-alives per connection, -1 for no limit
  Mode mode = Mode::Normal;
};

// gArret is set from the signal handler and read by the accept loop and by every session loop.
// gJournal keeps the log lines of concurrent sessions from interleaving.
std::atomic<bool> gArret{false};
std::mutex gJournal;

// Only stores into the atomic flag; the loops notice it at their next poll timeout.
void SurSignal(int) {
  gArret = true;
}

void Journalise(const std::string& ligne) {
  std::lock_guard verrou(gJournal);
  std::fprintf(stderr, "%s\n", ligne.c_str());
  std::fflush(stderr);
}

// Builds the header and the data in one buffer. The checksum is computed over the data and the
// length is the data size, so the data "12" gives TailleEntete + 2 bytes. The signature parameter
// lets callers forge a deliberately wrong header.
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

// Concatenates frames so that several of them leave in a single Envoie.
void Ajoute(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

// One client's connection, served on its own thread until the client leaves or the server
// stops.
class Session {
public:
  // The Session owns the socket and closes it in its destructor. options_ refers to the Options of
  // main, which joins every session thread before returning.
  Session(Prise socket, std::string pair, const Options& options)
      : socket_(socket), pair_(std::move(pair)), options_(options) {}
  ~Session() { FermePrise(socket_); }

  // Each turn waits up to 200 ms for input, sends a keep-alive if one is due, then appends
  // whatever arrived and lets TraiteEntree consume the whole frames. The session ends on gArret, a
  // poll error, the peer closing, a failed send or a bad header.
  void Sert() {
    Journalise(pair_ + " connected");
    if (options_.mode == Mode::Ferme) {
      Journalise(pair_ + " closed at once");
      return;
    }
    // When veille is 0 this deadline is never used, because every keep-alive test also requires
    // veille > 0.
    auto prochaineVeille = Horloge::now() + DelaiVeille();
    std::vector<std::uint8_t> entree;
    while (!gArret) {
      int attente = 200;
      if (options_.veille > 0) {
        auto reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(prochaineVeille - Horloge::now());
        // The wait is clamped to 0..200 ms. With 50 ms left it waits 50, and when overdue it waits
        // 0. The 200 ms cap keeps gArret noticed promptly.
        attente = static_cast<int>(std::clamp<long long>(reste.count(), 0, 200));
      }
      pollfd p{socket_, POLLIN, 0};
      int n = poll(&p, 1, attente);
      if (n < 0 && !Interrompu())
        break;
      // Checked after every poll, whether or not data came, so a busy client does not delay
      // keep-alives. veilles -1 means no limit; --veilles 2 sends two and then stops.
      if (options_.veille > 0 && Horloge::now() >= prochaineVeille &&
          (options_.veilles < 0 || veillesEnvoyees_ < options_.veilles)) {
        if (!Envoie(Trame(CommandeVeille, 0, "")))
          break;
        ++veillesEnvoyees_;
        prochaineVeille = Horloge::now() + DelaiVeille();
      }
      // A timeout or an interrupted poll has nothing to read.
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
    // Converts seconds to milliseconds, truncating: 0.5 gives 500 ms and 0.0004 gives 0.
    return std::chrono::milliseconds(static_cast<long long>(options_.veille * 1000));
  }

  // send may write only part of the buffer, so it loops until every byte is out. It retries after
  // a signal and gives up on 0 or an error.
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
      // aJeter_ carries over calls: the leftover bytes of an earlier request are dropped as they
      // arrive, before any new header is parsed.
      if (aJeter_ > 0) {
        // The rest of a large request whose data is not kept.
        std::size_t jete = std::min<std::size_t>(aJeter_, entree.size());
        entree.erase(entree.begin(), entree.begin() + static_cast<std::ptrdiff_t>(jete));
        aJeter_ -= jete;
        if (aJeter_ > 0)
          return true;
      }
      // A partial header stays in entree until more bytes arrive.
      if (entree.size() < static_cast<std::size_t>(TailleEntete))
        return true;
      TDataEntete entete = LitEntete(entree.data());
      // After a bad header the stream cannot be resynchronised, so the connection is closed.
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
      // present is capped at longueur so that the bytes of a following request stay in entree for
      // the next turn of the loop.
      std::uint64_t present = std::min<std::uint64_t>(entree.size() - TailleEntete, longueur);
      entree.erase(entree.begin(),
                   entree.begin() + TailleEntete + static_cast<std::ptrdiff_t>(present));
      aJeter_ = longueur - present;
      // The reply can go out before the dropped tail of its request has arrived.
      if (!Repond(entete, donnees))
        return false;
    }
  }

  // Logs each request. Only CommandeTest is answered, with the negated command, the same id and
  // the ordinateurs text; any other command is logged and the session continues.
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
    // Three keep-alives, then a frame of command 4242 with the request's id, then the reply, all
    // handed to a single Envoie.
    case Mode::VeilleAvant:
      for (int i = 0; i < 3; ++i)
        Ajoute(envoi, Trame(CommandeVeille, 0, ""));
      Ajoute(envoi, Trame(4242, requete.IdRequete, "autre"));
      Ajoute(envoi, reponse);
      return Envoie(envoi);
    case Mode::AutreId:
      // The first reply carries id + 1 and the data "999", and the right reply follows in the same
      // write.
      Ajoute(envoi, Trame(-CommandeTest, requete.IdRequete + 1, "999"));
      Ajoute(envoi, reponse);
      return Envoie(envoi);
    case Mode::EnteteInvalide:
      // The frame with signature 0x40E20100 goes out alone, and the 100 ms pause tends to make it
      // reach the client before the real reply.
      if (!Envoie(Trame(-CommandeTest, requete.IdRequete, "", 0x40E20100)))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return Envoie(reponse);
    case Mode::EnteteInvalideSuivi:
      // The same wrong header, with the real reply sent right behind it in one write.
      Ajoute(envoi, Trame(-CommandeTest, requete.IdRequete, "", 0x40E20100));
      Ajoute(envoi, reponse);
      return Envoie(envoi);
    case Mode::GoutteAGoutte:
      // Each byte is its own send, 5 ms apart, so a 2-byte reply takes (TailleEntete + 2) × 5 ms.
      // gArret is checked before each byte.
      for (std::uint8_t octet : reponse) {
        if (gArret || !Envoie({octet}))
          return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return true;
    case Mode::LongueurEnorme:
      // Builds an empty frame, then rewrites its header to announce 0x7FFFFFFF data bytes with
      // checksum 567. Only the header is sent, so the announced data never comes.
      envoi = Trame(-CommandeTest, requete.IdRequete, "");
      EcritEntete({SignatureTrame, -CommandeTest, 567, requete.IdRequete, 0x7FFFFFFF, 0},
                  envoi.data());
      return Envoie(envoi);
    default:
      // Normal; Muet has already returned, and Ferme never reaches Repond.
      return Envoie(reponse);
    }
  }

  Prise socket_;
  std::string pair_;
  const Options& options_;
  // Bytes of the current request still to be read and discarded.
  std::uint64_t aJeter_ = 0;
  // Keep-alives sent on this connection, compared with options_.veilles.
  long veillesEnvoyees_ = 0;
};

void Aide() {
  std::printf(
      "Usage : serveur-alertes-simule [options]\n"
      "Un serveur d'alertes simulé qui parle le protocole des trames sur TCP/IPv4.\n\n"
      "Options :\n"
      "  --address A       adresse d'écoute (défaut 127.0.0.1)\n"
      "  --port N          port d'écoute (défaut 5010) ; 0 prend un port libre\n"
      "  --ordinateurs N   nombre d'ordinateurs annoncé par la réponse (défaut 12)\n"
      "  --veille S        secondes entre deux trames de veille, 0 pour aucune (défaut 30)\n"
      "  --veilles N       nombre de trames de veille par connexion, puis le silence\n"
      "                    (défaut : sans fin)\n"
      "  --mode M          manière de répondre aux requêtes :\n");
  // Lists the modes from kModes, so the help always shows exactly the accepted names.
  for (const auto& m : kModes)
    std::printf("      %-22s %s\n", m.nom, m.description);
  std::printf(
      "  --help            affiche cette aide\n"
      "  --version         affiche la version\n\n"
      "La première ligne de la sortie standard est « port N », le port écouté. Chaque\n"
      "requête est journalisée sur une ligne de la sortie d'erreur. SIGINT ou SIGTERM\n"
      "arrête le serveur.\n"
      "Codes de sortie : 0 arrêt demandé ; 1 écoute impossible ; 2 arguments incorrects.\n");
}

// Reads the command line; false with the reason in erreur when it is wrong.
bool LitOptions(int argc, char** argv, Options& options, std::string& erreur) {
  for (int i = 1; i < argc; ++i) {
    std::string nom = argv[i];
    if (nom == "--help" || nom == "-h") {
      Aide();
      // --help and --version print and exit with status 0 from inside the parsing.
      std::exit(0);
    }
    if (nom == "--version") {
      std::printf("%s\n", LigneVersion("serveur-alertes-simule").c_str());
      std::exit(0);
    }
    if (nom != "--address" && nom != "--port" && nom != "--ordinateurs" && nom != "--veille" &&
        nom != "--veilles" && nom != "--mode") {
      erreur = "option inconnue : " + nom;
      return false;
    }
    if (i + 1 >= argc) {
      erreur = "valeur manquante après " + nom;
      return false;
    }
    std::string valeur = argv[++i];
    char* fin = nullptr;
    if (nom == "--address") {
      options.adresse = valeur;
    } else if (nom == "--port") {
      long port = std::strtol(valeur.c_str(), &fin, 10);
      // 0 is allowed and lets the system choose a free port; main prints the chosen port later.
      if (valeur.empty() || *fin != '\0' || port < 0 || port > 65535) {
        erreur = "port incorrect : " + valeur;
        return false;
      }
      options.port = static_cast<int>(port);
    } else if (nom == "--ordinateurs") {
      options.ordinateurs = valeur;
    } else if (nom == "--veilles") {
      options.veilles = std::strtol(valeur.c_str(), &fin, 10);
      // Only values of 0 or more are accepted, so the unlimited default of -1 cannot be given
      // explicitly.
      if (valeur.empty() || *fin != '\0' || options.veilles < 0) {
        erreur = "nombre de veilles incorrect : " + valeur;
        return false;
      }
    } else if (nom == "--veille") {
      options.veille = std::strtod(valeur.c_str(), &fin);
      // The negated test also refuses NaN, since every comparison with NaN is false.
      if (valeur.empty() || *fin != '\0' || !(options.veille >= 0)) {
        erreur = "durée de veille incorrecte : " + valeur;
        return false;
      }
    } else {
      bool trouve = false;
      for (const auto& m : kModes)
        if (valeur == m.nom) {
          options.mode = m.mode;
          trouve = true;
        }
      if (!trouve) {
        erreur = "mode inconnu : " + valeur;
        return false;
      }
    }
  }
  return true;
}

// One line on stderr for a wrong command line; the status of a usage error.
int ErreurUsage(const std::string& erreur) {
  std::fprintf(stderr, "serveur-alertes-simule : %s ; voir « serveur-alertes-simule --help »\n",
               erreur.c_str());
  return 2;
}

struct Fil {
  // The thread and a flag shared with its lambda, which lets main join only the threads that have
  // finished, without blocking.
  std::thread fil;
  std::shared_ptr<std::atomic<bool>> fini;
};

} // namespace

int main(int argc, char** argv) {
  Options options;
  std::string erreur;
  if (!LitOptions(argc, argv, options, erreur)) {
    return ErreurUsage(erreur);
  }

#ifdef _WIN32
  WSADATA donnees{};
  WSAStartup(MAKEWORD(2, 2), &donnees);
  std::signal(SIGINT, SurSignal);
  std::signal(SIGTERM, SurSignal);
  const Prise ecoute = socket(AF_INET, SOCK_STREAM, 0);
#else
  // sa_flags stays 0, so SA_RESTART is not set for these signals.
  struct sigaction action {};
  action.sa_handler = SurSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // With SIGPIPE ignored, writing to a closed connection makes send fail instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  const Prise ecoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int oui = 1;
  // Lets a restarted server bind at once to a port still held by recent connections.
  setsockopt(ecoute, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
#endif
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(static_cast<std::uint16_t>(options.port));
  // Only a dotted IPv4 address is accepted; a host name is a usage error with status 2.
  if (inet_pton(AF_INET, options.adresse.c_str(), &adresse.sin_addr) != 1) {
    FermePrise(ecoute);
    return ErreurUsage("adresse IPv4 incorrecte : " + options.adresse);
  }
  if (bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
      listen(ecoute, 16) != 0) {
    std::fprintf(stderr, "serveur-alertes-simule : écoute impossible sur %s:%d : %s\n",
                 options.adresse.c_str(), options.port, std::strerror(errno));
    return 1;
  }
  TailleAdresse taille = sizeof adresse;
  // Reads back the bound port, which is needed with --port 0. The flush makes "port N" visible at
  // once to a process reading the pipe.
  getsockname(ecoute, reinterpret_cast<sockaddr*>(&adresse), &taille);
  std::printf("port %d\n", ntohs(adresse.sin_port));
  std::fflush(stdout);

  std::list<Fil> fils;
  while (!gArret) {
    pollfd p{ecoute, POLLIN, 0};
    // The 200 ms timeout lets the loop check gArret between connections.
    if (poll(&p, 1, 200) > 0) {
      sockaddr_in pair{};
      TailleAdresse taillePair = sizeof pair;
      const Prise client = accept(ecoute, reinterpret_cast<sockaddr*>(&pair), &taillePair);
      if (client != static_cast<Prise>(-1)) {
        int un = 1;
        // Sends small frames without delay, which matters most for the byte-by-byte mode.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&un), sizeof un);
        char texte[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &pair.sin_addr, texte, sizeof texte);
        auto fini = std::make_shared<std::atomic<bool>>(false);
        auto nom = std::string(texte) + ":" + std::to_string(ntohs(pair.sin_port));
        // The temporary Session lives for the whole call to Sert, and its destructor closes the
        // socket before fini is set.
        fils.push_back({std::thread([client, nom, &options, fini] {
                          Session(client, nom, options).Sert();
                          *fini = true;
                        }),
                        fini});
      }
    }
    // Joins and removes finished threads on each turn, so the list does not grow with closed
    // connections.
    for (auto it = fils.begin(); it != fils.end();) {
      if (*it->fini) {
        it->fil.join();
        it = fils.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Each session loop also watches gArret, so these joins end once the sessions notice it.
  for (auto& f : fils)
    f.fil.join();
  FermePrise(ecoute);
  Journalise("stopped");
  return 0;
}
