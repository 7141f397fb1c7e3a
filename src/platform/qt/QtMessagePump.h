#pragma once

#include <cstdint>

namespace platform {

/// Processes the pending events of the Qt event loop with the keyboard (filters bit 0) and
/// mouse (bit 1) input to the windows dropped; window-frame, paint, timer and posted events are
/// handled. 0 once the queue is empty; kPumpQuit when a quit request was met, which is left
/// pending for the main loop.
std::int32_t PumpQtMessages(std::uint8_t filters);

/// Makes PumpQtMessages the program's message pump (PumpMessages). Called by the main of a
/// program with windows, once the application object exists.
void InstallQtMessagePump();

} // namespace platform
