#pragma once

// What the tests of the native windows share: the pump that lets the windows work, the boxes
// read instead of shown, the controls read back as texts, and clicks sent as the mouse sends
// them. Texts are compared in UTF-8.

#include "platform/Ansi.h"
#include "platform/win32ui/Controls.h"

#include <commctrl.h>
#include <string>
#include <vector>

namespace ecran {

inline std::string Utf8(const std::wstring& large) {
  return platform::AnsiToUtf8(platform::AnsiFromWide(large));
}

inline std::string Texte(HWND fenetre) {
  return Utf8(platform::WindowTextWide(fenetre));
}

/// Runs the messages that wait, painting included.
inline void Pompe() {
  MSG message = {};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    platform::DispatchWithNavigation(message);
  }
}

/// A press and release of the left button at a point of the window's client area.
inline void Clique(HWND fenetre, POINT point) {
  const LPARAM position = MAKELPARAM(point.x, point.y);
  ::SendMessageW(fenetre, WM_LBUTTONDOWN, MK_LBUTTON, position);
  ::SendMessageW(fenetre, WM_LBUTTONUP, 0, position);
  Pompe();
}

inline POINT Centre(const RECT& rectangle) {
  return {(rectangle.left + rectangle.right) / 2, (rectangle.top + rectangle.bottom) / 2};
}

/// A window's bounds in its parent's client pixels.
inline RECT Bornes(HWND fenetre) {
  RECT rectangle = {};
  ::GetWindowRect(fenetre, &rectangle);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(fenetre), reinterpret_cast<POINT*>(&rectangle), 2);
  return rectangle;
}

inline SIZE TailleClient(HWND fenetre) {
  RECT rectangle = {};
  ::GetClientRect(fenetre, &rectangle);
  return {rectangle.right, rectangle.bottom};
}

/// The face name and height of a control's font.
inline std::pair<std::string, LONG> Police(HWND controle) {
  auto police = reinterpret_cast<HFONT>(::SendMessageW(controle, WM_GETFONT, 0, 0));
  LOGFONTW description = {};
  ::GetObjectW(police, sizeof description, &description);
  return {Utf8(description.lfFaceName), description.lfHeight};
}

/// The controls that Tab visits from the first one, until it comes back to it.
inline std::vector<HWND> OrdreTabulation(HWND fenetre, HWND premier) {
  std::vector<HWND> ordre = {premier};
  for (HWND suivant = ::GetNextDlgTabItem(fenetre, premier, FALSE);
       suivant != nullptr && suivant != premier && ordre.size() < 20;
       suivant = ::GetNextDlgTabItem(fenetre, suivant, FALSE)) {
    ordre.push_back(suivant);
  }
  return ordre;
}

/// Sends one key through the navigation of the window, as the message loop does.
inline void Touche(HWND controle, WPARAM touche) {
  MSG message = {controle, WM_KEYDOWN, touche, 1, 0, {}};
  platform::DispatchWithNavigation(message);
  Pompe();
}

/// The message boxes of the test, read instead of shown.
class Boites {
public:
  struct Boite {
    platform::MessageBoxKind Genre;
    std::string Texte; // UTF-8
    HWND Proprietaire;
    bool ProprietaireVisible;
  };

  Boites() {
    FAncienne = platform::InstallMessageBox(
        [this](HWND proprietaire, platform::MessageBoxKind genre, const std::string& ansi) {
          FBoites.push_back({genre, platform::AnsiToUtf8(ansi), proprietaire,
                             proprietaire != nullptr && ::IsWindowVisible(proprietaire)});
        });
  }
  ~Boites() { platform::InstallMessageBox(std::move(FAncienne)); }
  Boites(const Boites&) = delete;
  Boites& operator=(const Boites&) = delete;

  std::vector<Boite>& Liste() { return FBoites; }

private:
  std::vector<Boite> FBoites;
  platform::MessageBoxFunction FAncienne;
};

} // namespace ecran
