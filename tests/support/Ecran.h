#pragma once

// What the tests of the native windows share: the pump that lets the windows work, the boxes
// read instead of shown, the controls read back as texts, clicks sent as the mouse sends them,
// and the screen's pixels. Texts are compared in UTF-8.

#include "platform/Ansi.h"
#include "platform/win32ui/Controls.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdint>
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

/// A window as the screen shows it, frame included, one 0x00RRGGBB value a pixel, row by row
/// from the top. Copied from its window DC, which works while the window is visible (a printed
/// copy comes out blank under Wine).
struct Image {
  int Largeur = 0;
  int Hauteur = 0;
  std::vector<std::uint32_t> Pixels;
};

inline Image Capture(HWND fenetre) {
  RECT cadre = {};
  ::GetWindowRect(fenetre, &cadre);
  Image image;
  image.Largeur = cadre.right - cadre.left;
  image.Hauteur = cadre.bottom - cadre.top;
  BITMAPINFO description = {};
  description.bmiHeader.biSize = sizeof description.bmiHeader;
  description.bmiHeader.biWidth = image.Largeur;
  description.bmiHeader.biHeight = -image.Hauteur;
  description.bmiHeader.biPlanes = 1;
  description.bmiHeader.biBitCount = 32;
  description.bmiHeader.biCompression = BI_RGB;
  HDC source = ::GetWindowDC(fenetre);
  HDC memoire = ::CreateCompatibleDC(source);
  void* bits = nullptr;
  HBITMAP copie = ::CreateDIBSection(memoire, &description, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ ancienne = ::SelectObject(memoire, copie);
  ::BitBlt(memoire, 0, 0, image.Largeur, image.Hauteur, source, 0, 0, SRCCOPY);
  ::GdiFlush();
  const auto* debut = static_cast<const std::uint32_t*>(bits);
  image.Pixels.assign(debut, debut + static_cast<std::size_t>(image.Largeur) * image.Hauteur);
  ::SelectObject(memoire, ancienne);
  ::DeleteObject(copie);
  ::DeleteDC(memoire);
  ::ReleaseDC(fenetre, source);
  return image;
}

/// What a window shows that it would not show once it and all its controls have drawn
/// themselves again: pieces left from before a move. Empty when nothing; otherwise how many
/// pixels and where, in the window's pixels.
inline std::string PixelsPerimes(HWND fenetre) {
  Pompe();
  const Image vue = Capture(fenetre);
  ::RedrawWindow(fenetre, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pompe();
  const Image redessinee = Capture(fenetre);
  if (vue.Largeur != redessinee.Largeur || vue.Hauteur != redessinee.Hauteur) {
    return "the window changed size while it was drawn again";
  }
  int nombre = 0;
  RECT bornes = {vue.Largeur, vue.Hauteur, 0, 0};
  for (int y = 0; y < vue.Hauteur; ++y) {
    for (int x = 0; x < vue.Largeur; ++x) {
      const auto i = static_cast<std::size_t>(y) * vue.Largeur + x;
      if ((vue.Pixels[i] & 0xFFFFFFu) != (redessinee.Pixels[i] & 0xFFFFFFu)) {
        ++nombre;
        bornes = {std::min<LONG>(bornes.left, x), std::min<LONG>(bornes.top, y),
                  std::max<LONG>(bornes.right, x + 1), std::max<LONG>(bornes.bottom, y + 1)};
      }
    }
  }
  if (nombre == 0) {
    return {};
  }
  return std::to_string(nombre) + " pixels in " + std::to_string(bornes.left) + ", " +
         std::to_string(bornes.top) + " - " + std::to_string(bornes.right) + ", " +
         std::to_string(bornes.bottom);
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
