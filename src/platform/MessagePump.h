#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The window message pump that runs while a frame is written (PeekMessage / Translate /
// Dispatch). Code below the windows calls PumpMessages(); a program whose windows belong to
// another toolkit installs that toolkit's pump at start. Without one installed the system's
// own pump runs: on Windows the thread's message queue (empty in a console program), elsewhere
// nothing, and 0 is returned.

inline constexpr std::uint8_t kPumpDropKeyboard = 1; // bit 0: keyboard input is dropped
inline constexpr std::uint8_t kPumpDropMouse = 2;    // bit 1: mouse input to client areas dropped
inline constexpr std::int32_t kPumpQuit = 18;        // WM_QUIT: a quit request was met

using MessagePumpFunction = std::function<std::int32_t(std::uint8_t filters)>;

/// Processes the pending messages; 0 once the queue is empty, kPumpQuit when a quit request
/// was met (it is left pending for the main loop).
std::int32_t PumpMessages(std::uint8_t filters);

/// The system's own pump (PeekMessage with removal, TranslateMessage, DispatchMessage), with
/// the same filters and result; 0 at once on a system without a message queue.
std::int32_t PumpSystemMessages(std::uint8_t filters);

/// Installs the pump (an empty function removes it); returns the one it replaces.
MessagePumpFunction InstallMessagePump(MessagePumpFunction pump);

} // namespace platform
