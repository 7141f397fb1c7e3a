#pragma once

#include <cstdint>

namespace platform {

// Lets a command that runs until the user stops it end cleanly: while an InterruptWatch lives,
// Ctrl-C (or a request to end the process) no longer ends the process; it is noted, and a
// wait returns at once. Only one lives at a time.
class InterruptWatch {
public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  /// True once the user asked to stop.
  bool Requested() const;

  /// Waits for the given time or until the user asks to stop; true in the second case.
  bool Wait(std::int32_t milliseconds) const;
};

} // namespace platform
