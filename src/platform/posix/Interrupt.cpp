#include "platform/Interrupt.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// A signal handler may only touch these: a flag, and a pipe whose read end a wait polls.
volatile std::sig_atomic_t gDemande = 0;
int gTube[2] = {-1, -1};
struct sigaction gAnciens[2];
constexpr int kSignaux[2] = {SIGINT, SIGTERM};

void Note(int) {
  const int erreur = errno;
  gDemande = 1;
  const char octet = 0;
  [[maybe_unused]] const ssize_t ecrit = ::write(gTube[1], &octet, 1);
  errno = erreur;
}

} // namespace

InterruptWatch::InterruptWatch() {
  gDemande = 0;
  if (gTube[0] < 0 && ::pipe2(gTube, O_CLOEXEC | O_NONBLOCK) != 0) {
    gTube[0] = gTube[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignaux[i], &action, &gAnciens[i]);
  }
}

InterruptWatch::~InterruptWatch() {
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignaux[i], &gAnciens[i], nullptr);
  }
  // Empties the pipe for the next watch.
  char octets[64];
  while (gTube[0] >= 0 && ::read(gTube[0], octets, sizeof octets) > 0) {
  }
  gDemande = 0;
}

bool InterruptWatch::Requested() const {
  return gDemande != 0;
}

bool InterruptWatch::Wait(std::int32_t milliseconds) const {
  using Horloge = std::chrono::steady_clock;
  const auto fin = Horloge::now() + std::chrono::milliseconds(milliseconds);
  while (gDemande == 0) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0) {
      break;
    }
    pollfd attente{gTube[0], POLLIN, 0};
    // Without the pipe, the signal still cuts the wait short (EINTR).
    ::poll(&attente, gTube[0] >= 0 ? 1 : 0, static_cast<int>(reste));
  }
  return gDemande != 0;
}

} // namespace platform
