#include "platform/MessagePump.h"

#include <utility>

namespace platform {
namespace {

MessagePumpFunction& Pompe() {
  static MessagePumpFunction pompe;
  return pompe;
}

} // namespace

std::int32_t PumpMessages(std::uint8_t filters) {
  return Pompe() ? Pompe()(filters) : PumpSystemMessages(filters);
}

MessagePumpFunction InstallMessagePump(MessagePumpFunction pump) {
  return std::exchange(Pompe(), std::move(pump));
}

} // namespace platform
