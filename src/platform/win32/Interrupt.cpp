#include "platform/Interrupt.h"

#include <csignal>
#include <windows.h>

namespace platform {

namespace {

// Set by the console's control handler (Ctrl-C, Ctrl-Break, the console closing), which runs on
// a thread of its own; a wait sleeps on the event.
volatile LONG gDemande = 0;
HANDLE gEvenement = nullptr;

BOOL WINAPI Note(DWORD) {
  ::InterlockedExchange(&gDemande, 1);
  ::SetEvent(gEvenement);
  return TRUE;
}

// The runtime's signals (raise, and a request to end the process): noted the same way. The
// runtime puts the default action back before calling, so the handler sets itself again.
void NoteSignal(int signal) {
  std::signal(signal, NoteSignal);
  Note(0);
}

using Gestionnaire = void (*)(int);
Gestionnaire gAnciens[2] = {SIG_DFL, SIG_DFL};

} // namespace

InterruptWatch::InterruptWatch() {
  if (gEvenement == nullptr) {
    gEvenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ::ResetEvent(gEvenement);
  ::InterlockedExchange(&gDemande, 0);
  ::SetConsoleCtrlHandler(Note, TRUE);
  gAnciens[0] = std::signal(SIGINT, NoteSignal);
  gAnciens[1] = std::signal(SIGTERM, NoteSignal);
}

InterruptWatch::~InterruptWatch() {
  ::SetConsoleCtrlHandler(Note, FALSE);
  std::signal(SIGINT, gAnciens[0]);
  std::signal(SIGTERM, gAnciens[1]);
  ::ResetEvent(gEvenement);
  ::InterlockedExchange(&gDemande, 0);
}

bool InterruptWatch::Requested() const {
  return gDemande != 0;
}

bool InterruptWatch::Wait(std::int32_t milliseconds) const {
  if (Requested()) {
    return true;
  }
  ::WaitForSingleObject(gEvenement, milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
  return Requested();
}

} // namespace platform
