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
volatile std::sig_atomic_t gRequested = 0;
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

void Record(int) {
  const int errorCode = errno;
  gRequested = 1;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
  errno = errorCode;
}

} // namespace

InterruptWatch::InterruptWatch() {
  gRequested = 0;
  if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignals[i], &action, &gPrevious[i]);
  }
}

InterruptWatch::~InterruptWatch() {
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  }
  // Empties the pipe for the next watch.
  char bytes[64];
  while (gPipe[0] >= 0 && ::read(gPipe[0], bytes, sizeof bytes) > 0) {
  }
  gRequested = 0;
}

bool InterruptWatch::Requested() const {
  return gRequested != 0;
}

bool InterruptWatch::Wait(std::int32_t milliseconds) const {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (gRequested == 0) {
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (remaining <= 0) {
      break;
    }
    pollfd waitFlag{gPipe[0], POLLIN, 0};
    // Without the pipe, the signal still cuts the wait short (EINTR).
    ::poll(&waitFlag, gPipe[0] >= 0 ? 1 : 0, static_cast<int>(remaining));
  }
  return gRequested != 0;
}

} // namespace platform
