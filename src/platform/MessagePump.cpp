/*
 * Holds one replaceable message pump in a function-local static; PumpMessages calls it when set
 * and falls back to PumpSystemMessages when empty.
 */
#include "platform/MessagePump.h"

#include <utility>

namespace platform {
namespace {

MessagePumpFunction& Pump() {
  static MessagePumpFunction pump;
  return pump;
}

} // namespace

std::int32_t PumpMessages(std::uint8_t filters) {
  return Pump() ? Pump()(filters) : PumpSystemMessages(filters);
}

MessagePumpFunction InstallMessagePump(MessagePumpFunction pump) {
  return std::exchange(Pump(), std::move(pump));
}

} // namespace platform
