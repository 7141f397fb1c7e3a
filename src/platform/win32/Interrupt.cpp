#include "platform/Interrupt.h"

#include <csignal>
#include <windows.h>

namespace platform {

namespace {

// Set by the console's control handler (Ctrl-C, Ctrl-Break, the console closing), which runs on
// a thread of its own; a wait sleeps on the event.
volatile LONG gRequested = 0;
HANDLE gEvent = nullptr;

BOOL WINAPI Record(DWORD) {
  ::InterlockedExchange(&gRequested, 1);
  ::SetEvent(gEvent);
  return TRUE;
}

// The runtime's signals (raise, and a request to end the process): noted the same way. The
// runtime puts the default action back before calling, so the handler sets itself again.
void RecordSignal(int signal) {
  std::signal(signal, RecordSignal);
  Record(0);
}

using Handler = void (*)(int);
Handler gPrevious[2] = {SIG_DFL, SIG_DFL};

} // namespace

InterruptWatch::InterruptWatch() {
  if (gEvent == nullptr) {
    gEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ::ResetEvent(gEvent);
  ::InterlockedExchange(&gRequested, 0);
  ::SetConsoleCtrlHandler(Record, TRUE);
  gPrevious[0] = std::signal(SIGINT, RecordSignal);
  gPrevious[1] = std::signal(SIGTERM, RecordSignal);
}

InterruptWatch::~InterruptWatch() {
  ::SetConsoleCtrlHandler(Record, FALSE);
  std::signal(SIGINT, gPrevious[0]);
  std::signal(SIGTERM, gPrevious[1]);
  ::ResetEvent(gEvent);
  ::InterlockedExchange(&gRequested, 0);
}

bool InterruptWatch::Requested() const {
  return gRequested != 0;
}

bool InterruptWatch::Wait(std::int32_t milliseconds) const {
  if (Requested()) {
    return true;
  }
  ::WaitForSingleObject(gEvent, milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
  return Requested();
}

} // namespace platform
