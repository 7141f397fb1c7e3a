#include "platform/win32ui/Controls.h"

#include "platform/Ansi.h"

#include <commctrl.h>
#include <utility>
#include <vector>
#include <windowsx.h>

namespace platform {
namespace {

MessageBoxFunction& InstalledBox() {
  static MessageBoxFunction box;
  return box;
}

// The caption of the boxes: the program's file name without its extension.
std::wstring ProgramName() {
  wchar_t chemin[MAX_PATH] = {};
  const DWORD longueur = ::GetModuleFileNameW(nullptr, chemin, MAX_PATH);
  std::wstring nom(chemin, longueur);
  if (const auto barre = nom.find_last_of(L"\\/"); barre != std::wstring::npos) {
    nom.erase(0, barre + 1);
  }
  if (const auto point = nom.find_last_of(L'.'); point != std::wstring::npos) {
    nom.erase(point);
  }
  return nom;
}

void Show(HWND owner, MessageBoxKind kind, const std::string& ansi) {
  if (const MessageBoxFunction& box = InstalledBox()) {
    box(owner, kind, ansi);
    return;
  }
  const UINT icone = kind == MessageBoxKind::Error ? MB_ICONERROR : 0;
  ::MessageBoxW(owner, WideFromAnsi(ansi).c_str(), ProgramName().c_str(), MB_OK | icone);
}

LRESULT CALLBACK PanelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_COMMAND:
  case WM_NOTIFY:
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORBTN:
    if (HWND parent = ::GetParent(panel)) {
      return ::SendMessageW(parent, message, wParam, lParam);
    }
    break;
  default:
    break;
  }
  return ::DefWindowProcW(panel, message, wParam, lParam);
}

LRESULT CALLBACK SplitterProcedure(HWND splitter, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_LBUTTONDOWN:
    // The point grabbed stays under the mouse while it moves.
    ::SetWindowLongPtrW(splitter, GWLP_USERDATA, GET_X_LPARAM(lParam));
    ::SetCapture(splitter);
    return 0;
  case WM_MOUSEMOVE:
    if (::GetCapture() == splitter) {
      POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::MapWindowPoints(splitter, ::GetParent(splitter), &point, 1);
      const auto gauche =
          static_cast<INT_PTR>(point.x) - ::GetWindowLongPtrW(splitter, GWLP_USERDATA);
      ::SendMessageW(::GetAncestor(splitter, GA_ROOT), kSplitterMoved, static_cast<WPARAM>(gauche),
                     reinterpret_cast<LPARAM>(splitter));
    }
    return 0;
  case WM_LBUTTONUP:
    if (::GetCapture() == splitter) {
      ::ReleaseCapture();
    }
    return 0;
  default:
    return ::DefWindowProcW(splitter, message, wParam, lParam);
  }
}

ATOM Register(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor, HICON icon = nullptr) {
  WNDCLASSEXW classe = {};
  classe.cbSize = sizeof classe;
  classe.lpfnWndProc = procedure;
  classe.hInstance = ::GetModuleHandleW(nullptr);
  classe.hCursor = ::LoadCursorW(nullptr, cursor);
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  classe.hIcon = icon;
  classe.lpszClassName = name;
  return ::RegisterClassExW(&classe);
}

} // namespace

std::wstring WideFromAnsi(std::string_view ansi) {
  const std::u16string large = Utf16FromAnsi(ansi);
  return std::wstring(large.begin(), large.end());
}

std::string AnsiFromWide(std::wstring_view wide) {
  return AnsiFromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring WideFromUtf8(std::string_view utf8) {
  return WideFromAnsi(Utf8ToAnsi(utf8));
}

std::wstring WindowTextWide(HWND window) {
  const int longueur = ::GetWindowTextLengthW(window);
  std::wstring texte(static_cast<std::size_t>(longueur) + 1, L'\0');
  texte.resize(static_cast<std::size_t>(::GetWindowTextW(window, texte.data(), longueur + 1)));
  return texte;
}

int Scale(int designed) {
  static const int points = [] {
    HDC ecran = ::GetDC(nullptr);
    const int valeur = ::GetDeviceCaps(ecran, LOGPIXELSY);
    ::ReleaseDC(nullptr, ecran);
    return valeur > 0 ? valeur : 96;
  }();
  return ::MulDiv(designed, points, 96);
}

HFONT WindowFont() {
  static const HFONT police = [] {
    LOGFONTW description = {};
    description.lfHeight = -Scale(11);
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(description.lfFaceName, L"Tahoma", LF_FACESIZE);
    return ::CreateFontIndirectW(&description);
  }();
  return police;
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, std::wstring_view text, DWORD style,
                   DWORD extendedStyle, int x, int y, int width, int height, int id) {
  const std::wstring texte(text);
  HWND controle = ::CreateWindowExW(
      extendedStyle, windowClass, texte.c_str(), style | WS_CHILD | WS_VISIBLE, Scale(x), Scale(y),
      Scale(width), Scale(height), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(controle, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  return controle;
}

void PlaceControl(HWND control, int x, int y, int width, int height) {
  ::MoveWindow(control, Scale(x), Scale(y), Scale(width), Scale(height), TRUE);
}

HWND CreateButton(HWND parent, const TControle& button, int id) {
  const TBornes& b = button.Bornes;
  return CreateControl(parent, L"BUTTON", WideFromUtf8(button.Texte), BS_PUSHBUTTON | WS_TABSTOP, 0,
                       b.Gauche, b.Haut, b.Largeur, b.Hauteur, id);
}

HWND CreateLabel(HWND parent, const TControle& label) {
  DWORD alignement = SS_LEFTNOWORDWRAP;
  if (label.Alignement == TAlignement::Centre) {
    alignement = SS_CENTER;
  } else if (label.Alignement == TAlignement::Droite) {
    alignement = SS_RIGHT;
  }
  const std::wstring texte = WideFromUtf8(label.Texte);
  const TBornes& b = label.Bornes;
  HWND controle = CreateControl(parent, L"STATIC", texte, alignement | SS_NOPREFIX, 0, b.Gauche,
                                b.Haut, b.Largeur, b.Hauteur);
  if (label.GranditAGauche) {
    HDC contexte = ::GetDC(controle);
    const HGDIOBJ ancienne = ::SelectObject(contexte, WindowFont());
    SIZE taille = {};
    ::GetTextExtentPoint32W(contexte, texte.c_str(), static_cast<int>(texte.size()), &taille);
    ::SelectObject(contexte, ancienne);
    ::ReleaseDC(controle, contexte);
    const TBornes elargie = ElargieAGauche(
        {Scale(b.Droite()) - Scale(b.Largeur), Scale(b.Haut), Scale(b.Largeur), Scale(b.Hauteur)},
        static_cast<int>(taille.cx));
    ::MoveWindow(controle, elargie.Gauche, elargie.Haut, elargie.Largeur, elargie.Hauteur, FALSE);
  }
  return controle;
}

int ColumnFormat(TAlignement alignment) {
  switch (alignment) {
  case TAlignement::Centre:
    return LVCFMT_CENTER;
  case TAlignement::Droite:
    return LVCFMT_RIGHT;
  case TAlignement::Gauche:
    break;
  }
  return LVCFMT_LEFT;
}

void SetTabOrder(const std::vector<HWND>& order) {
  for (HWND controle : order) {
    for (HWND fenetre = controle;
         fenetre != nullptr && (::GetWindowLongW(fenetre, GWL_STYLE) & WS_CHILD) != 0;
         fenetre = ::GetParent(fenetre)) {
      ::SetWindowPos(fenetre, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
}

bool PressFocusedPushButton() {
  HWND focus = ::GetFocus();
  wchar_t classe[16] = {};
  if (focus == nullptr || ::GetClassNameW(focus, classe, 16) == 0 ||
      lstrcmpiW(classe, L"Button") != 0) {
    return false;
  }
  const auto genre = static_cast<DWORD>(::GetWindowLongW(focus, GWL_STYLE)) & BS_TYPEMASK;
  if (genre != BS_PUSHBUTTON && genre != BS_DEFPUSHBUTTON) {
    return false;
  }
  ::SendMessageW(focus, BM_CLICK, 0, 0);
  return true;
}

HWND CreateTopLevelWindow(const wchar_t* windowClass, WNDPROC procedure, const wchar_t* title,
                          int width, int height, bool centred, void* owner) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW existante = {};
  existante.cbSize = sizeof existante;
  if (!::GetClassInfoExW(instance, windowClass, &existante)) {
    Register(windowClass, procedure, IDC_ARROW, ::LoadIconW(instance, MAKEINTRESOURCEW(1)));
  }
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD styleEtendu = WS_EX_CONTROLPARENT;
  RECT cadre = {0, 0, Scale(width), Scale(height)};
  ::AdjustWindowRectEx(&cadre, style, FALSE, styleEtendu);
  const int largeur = cadre.right - cadre.left;
  const int hauteur = cadre.bottom - cadre.top;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (centred) {
    x = (::GetSystemMetrics(SM_CXSCREEN) - largeur) / 2;
    y = (::GetSystemMetrics(SM_CYSCREEN) - hauteur) / 2;
  }
  const HWND fenetre = ::CreateWindowExW(styleEtendu, windowClass, title, style, x, y, largeur,
                                         hauteur, nullptr, nullptr, instance, owner);
  ::SendMessageW(fenetre, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  return fenetre;
}

void* WindowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  return reinterpret_cast<void*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

const wchar_t* PanelClass() {
  static const ATOM classe = Register(L"AlertesPanneau", PanelProcedure, IDC_ARROW);
  return reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(classe));
}

const wchar_t* SplitterClass(bool vertical) {
  static const ATOM verticale =
      Register(L"AlertesSeparateurVertical", SplitterProcedure, IDC_SIZEWE);
  static const ATOM horizontale =
      Register(L"AlertesSeparateurHorizontal", SplitterProcedure, IDC_SIZENS);
  return reinterpret_cast<const wchar_t*>(
      static_cast<ULONG_PTR>(vertical ? verticale : horizontale));
}

void ShowMessage(HWND owner, const std::string& ansi) {
  Show(owner, MessageBoxKind::Message, ansi);
}

void ShowErrorBox(HWND owner, const std::string& ansi) {
  Show(owner, MessageBoxKind::Error, ansi);
}

MessageBoxFunction InstallMessageBox(MessageBoxFunction show) {
  return std::exchange(InstalledBox(), std::move(show));
}

std::string FailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Erreur inconnue";
  }
}

void RunHandler(HWND owner, const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    ShowErrorBox(owner, FailureText(std::current_exception()));
  }
}

void DispatchWithNavigation(MSG& message) {
  HWND fenetre = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (fenetre != nullptr && ::IsDialogMessageW(fenetre, &message)) {
    return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

int RunMessageLoop() {
  MSG message = {};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchWithNavigation(message);
  }
  return static_cast<int>(message.wParam);
}

void RunModalLoop(const bool& ended) {
  MSG message = {};
  while (!ended) {
    if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchWithNavigation(message);
  }
}

} // namespace platform
