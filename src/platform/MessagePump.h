#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The window message pump that runs while a frame is written (PeekMessage / Translate /
// Dispatch). Code below the windows calls PumpMessages(); a program with windows installs the
// pump of its toolkit at start. Without one installed (tests, the command line) it does
// nothing and returns 0.

inline constexpr std::uint8_t kPumpDropKeyboard = 1; // bit 0: keyboard input is dropped
inline constexpr std::uint8_t kPumpDropMouse = 2;    // bit 1: mouse input to client areas dropped
inline constexpr std::int32_t kPumpQuit = 18;        // WM_QUIT: a quit request was met

using MessagePumpFunction = std::function<std::int32_t(std::uint8_t filters)>;

/// Processes the pending messages; 0 once the queue is empty, kPumpQuit when a quit request
/// was met (it is left pending for the main loop).
std::int32_t PumpMessages(std::uint8_t filters);

/// Installs the pump (an empty function removes it); returns the one it replaces.
MessagePumpFunction InstallMessagePump(MessagePumpFunction pump);

} // namespace platform
