#include "platform/MessagePump.h"

#include <windows.h>

namespace platform {

std::int32_t PumpSystemMessages(std::uint8_t filters) {
  MSG message{};
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the main loop: posted again with its exit code.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return kPumpQuit;
    }
    // Keyboard input from WM_KEYDOWN (0x0100) to 0x0109, mouse input to the
    // client areas from WM_MOUSEMOVE to WM_MOUSEWHEEL; the frames' mouse messages lie outside.
    const bool keyboard = message.message >= 0x0100 && message.message <= 0x0109;
    const bool mouse = message.message >= 0x0200 && message.message <= 0x020A;
    if ((keyboard && (filters & kPumpDropKeyboard)) || (mouse && (filters & kPumpDropMouse))) {
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}

} // namespace platform
