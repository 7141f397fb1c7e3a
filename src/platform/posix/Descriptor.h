#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

// Owner of a POSIX file descriptor: closes it when it goes, whichever way a read or a write
// ends. -1 holds nothing.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : FFd(fd) {}
  ~Descriptor() {
    if (FFd >= 0) {
      ::close(FFd);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return FFd; }
  /// Hands the descriptor over; this one then holds nothing.
  int release() { return std::exchange(FFd, -1); }
  /// Closes the descriptor held, if any, and takes fd.
  void reset(int fd) {
    if (FFd >= 0) {
      ::close(FFd);
    }
    FFd = fd;
  }

private:
  int FFd;
};

} // namespace platform
