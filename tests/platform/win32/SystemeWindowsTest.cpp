// The platform layer over the real Windows system: the share mode of the trace reads, the
// system's texts and the message pump's filters.

#include "../Portable.h"
#include "../RepertoireTemporaire.h"
#include "platform/Files.h"
#include "platform/MessagePump.h"
#include "platform/SystemError.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace {

using namespace platform;

TEST(ReadWholeFileWindows, UnFichierOuvertEnEcritureEstRefuseJusquASaFermeture) {
  RepertoireTemporaire repertoire;
  const std::string chemin = repertoire.Chemin() + "\\Alertes.log";
  FileBuffer tampon;
  {
    portable::FichierEnEcriture ecrivain(chemin, "ligne\r\n");
    EXPECT_EQ(ReadWholeFile(chemin, tampon), kErrorSharingViolation);
    EXPECT_EQ(LastError(), kErrorSharingViolation);
    EXPECT_TRUE(tampon.empty());
  }
  ASSERT_EQ(ReadWholeFile(chemin, tampon), kErrorSuccess);
  EXPECT_EQ(tampon.view(), "ligne\r\n");
}

TEST(SystemMessageWindows, LesTextesDuSysteme) {
  // The wording is the system's (and Wine's differs from Windows'): only its form is checked.
  for (const std::int32_t code : {kErrorFileNotFound, kErrorPathNotFound, kErrorAccessDenied,
                                  kErrorSharingViolation, kWsaEConnectionRefused}) {
    const std::string texte = SystemMessage(code);
    EXPECT_FALSE(texte.empty()) << code;
    if (!texte.empty()) {
      EXPECT_NE(texte.back(), '.') << code;
      EXPECT_GT(static_cast<unsigned char>(texte.back()), 32) << code;
    }
  }
  EXPECT_EQ(SystemMessage(0x7FFF0000), "");
}

// Records the messages that reach it.
std::vector<UINT> gRecus;

LRESULT CALLBACK Procedure(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  if (message >= WM_USER || (message >= 0x00A0 && message <= 0x020B)) {
    gRecus.push_back(message);
    return 0;
  }
  return ::DefWindowProcA(fenetre, message, w, l);
}

TEST(PumpSystemMessages, FiltresClavierSourisEtDemandeDeFin) {
  WNDCLASSA classe{};
  classe.lpfnWndProc = Procedure;
  classe.hInstance = ::GetModuleHandleA(nullptr);
  classe.lpszClassName = "AlertesPompeTest";
  ::RegisterClassA(&classe);
  HWND fenetre = ::CreateWindowExA(0, classe.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, classe.hInstance, nullptr);
  ASSERT_NE(fenetre, nullptr);

  struct Cas {
    std::uint8_t filtres;
    std::vector<UINT> attendus;
  };
  const std::vector<UINT> envoyes = {0x0100, 0x0109, 0x010A, 0x0200,
                                     0x020A, 0x020B, 0x00A1, WM_USER};
  const Cas cas[] = {
      {3, {0x010A, 0x020B, 0x00A1, WM_USER}},
      {1, {0x010A, 0x0200, 0x020A, 0x020B, 0x00A1, WM_USER}},
      {2, {0x0100, 0x0109, 0x010A, 0x020B, 0x00A1, WM_USER}},
      {0, envoyes},
  };
  for (const Cas& c : cas) {
    gRecus.clear();
    for (const UINT message : envoyes) {
      ::PostMessageA(fenetre, message, 0, 0);
    }
    EXPECT_EQ(PumpMessages(c.filtres), 0);
    EXPECT_EQ(gRecus, c.attendus) << int(c.filtres);
  }

  // A quit request stops the pump and stays queued, with its code, for the main loop.
  ::PostMessageA(fenetre, WM_USER, 0, 0);
  ::PostQuitMessage(7);
  gRecus.clear();
  EXPECT_EQ(PumpMessages(3), kPumpQuit);
  MSG message{};
  ASSERT_TRUE(::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
  ::DestroyWindow(fenetre);
}

} // namespace
