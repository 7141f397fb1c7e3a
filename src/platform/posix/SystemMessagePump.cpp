#include "platform/MessagePump.h"

namespace platform {

// No message queue of the system here: the windows' toolkit installs its own pump.
std::int32_t PumpSystemMessages(std::uint8_t) {
  return 0;
}

} // namespace platform
