// Takes the pictures of the two native windows for the documentation: the main window on a
// trace directory, its rows sorted on a column so that a mark shows, then the test dialog. Each
// is copied from the screen with its frame (BitBlt from the window's DC) into a BMP file.
// Usage: capture-fenetres RÉPERTOIRE_TRACES DOSSIER_IMAGES

#include "history/win32/FListeClientsAlerte.h"
#include "messaging/win32/FTester.h"
#include "platform/win32ui/Controls.h"
#include "settings/Variables.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

void Attend(DWORD millisecondes) {
  const DWORD debut = ::GetTickCount();
  while (::GetTickCount() - debut < millisecondes) {
    MSG message = {};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      platform::DispatchWithNavigation(message);
    }
    ::Sleep(20);
  }
}

bool Capture(HWND fenetre, const std::string& fichier) {
  RECT cadre = {};
  ::GetWindowRect(fenetre, &cadre);
  const int largeur = cadre.right - cadre.left;
  const int hauteur = cadre.bottom - cadre.top;
  HDC source = ::GetWindowDC(fenetre);
  HDC memoire = ::CreateCompatibleDC(source);
  HBITMAP image = ::CreateCompatibleBitmap(source, largeur, hauteur);
  HGDIOBJ ancienne = ::SelectObject(memoire, image);
  ::BitBlt(memoire, 0, 0, largeur, hauteur, source, 0, 0, SRCCOPY);
  ::SelectObject(memoire, ancienne);

  BITMAPINFOHEADER entete = {};
  entete.biSize = sizeof entete;
  entete.biWidth = largeur;
  entete.biHeight = hauteur;
  entete.biPlanes = 1;
  entete.biBitCount = 32;
  entete.biCompression = BI_RGB;
  std::vector<char> pixels(static_cast<std::size_t>(largeur) * hauteur * 4);
  ::GetDIBits(memoire, image, 0, static_cast<UINT>(hauteur), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&entete), DIB_RGB_COLORS);
  ::DeleteObject(image);
  ::DeleteDC(memoire);
  ::ReleaseDC(fenetre, source);

  BITMAPFILEHEADER fichierEntete = {};
  fichierEntete.bfType = 0x4D42;
  fichierEntete.bfOffBits = sizeof fichierEntete + sizeof entete;
  fichierEntete.bfSize = fichierEntete.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream sortie(fichier, std::ios::binary);
  sortie.write(reinterpret_cast<const char*>(&fichierEntete), sizeof fichierEntete);
  sortie.write(reinterpret_cast<const char*>(&entete), sizeof entete);
  sortie.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(sortie);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  INITCOMMONCONTROLSEX controles = {sizeof controles, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controles);
  const std::string dossier = argv[2];

  TFormListeClientsAlerte fenetre({argv[1]}, TReglagesTest{});
  ::SetWindowPos(fenetre.Handle, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  fenetre.Montre();
  // The users' column sorted, so that the picture shows a mark.
  fenetre.Presentation().ListViewClientsAlerteColumnClick(2);
  Attend(1500);
  bool reussi = Capture(fenetre.Handle, dossier + "\\fenetre-principale-windows.bmp");

  NomServeur() = "serveur-alertes";
  TFormTester dialogue(TReglagesTest{});
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ::SetFocus(dialogue.EditNomServeur);
  Attend(1500);
  reussi = Capture(dialogue.Handle, dossier + "\\dialogue-tester-windows.bmp") && reussi;
  return reussi ? 0 : 1;
}
