/*
 * Gives the window program its Win32 building blocks: message boxes, panel and splitter window
 * classes, controls placed in 96-DPI design units with one shared font, tab order, and message
 * loops with dialog-key navigation. Panels pass command, notification and colour messages up to
 * their parent, so a control's handler lives in the window that holds the panel. Splitters report
 * drags to the root window as kSplitterMoved. CreateTopLevelWindow passes an owner pointer that
 * WindowOwner stores at WM_NCCREATE and returns on every later message. Exceptions from handlers
 * stop in RunHandler and appear as error boxes.
 */
#include "platform/win32ui/Controls.h"

#include "platform/Ansi.h"

#include <commctrl.h>
#include <utility>
#include <vector>
#include <windowsx.h>

namespace platform {
namespace {

MessageBoxFunction& InstalledBox() {
  // This stays empty until InstallMessageBox sets it; Show checks it first.
  static MessageBoxFunction box;
  return box;
}

// The caption of the boxes: the program's file name without its extension.
std::wstring ProgramName() {
  wchar_t modulePath[MAX_PATH] = {};
  // The returned count is used as the length. A path that does not fit in MAX_PATH comes back
  // truncated.
  const DWORD textLength = ::GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
  std::wstring name(modulePath, textLength);
  if (const auto bar = name.find_last_of(L"\\/"); bar != std::wstring::npos) {
    name.erase(0, bar + 1);
  }
  // Only the last dot is cut: "a.b.exe" gives "a.b".
  if (const auto pointValue = name.find_last_of(L'.'); pointValue != std::wstring::npos) {
    name.erase(pointValue);
  }
  return name;
}

void Show(HWND owner, MessageBoxKind kind, const std::string& ansi) {
  if (const MessageBoxFunction& box = InstalledBox()) {
    // An installed function replaces the system box entirely, including the caption and icon
    // choice.
    box(owner, kind, ansi);
    return;
  }
  // Plain messages get no icon.
  const UINT iconHandle = kind == MessageBoxKind::Error ? MB_ICONERROR : 0;
  ::MessageBoxW(owner, WideFromAnsi(ansi).c_str(), ProgramName().c_str(), MB_OK | iconHandle);
}

LRESULT CALLBACK PanelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_COMMAND:
  case WM_NOTIFY:
  // Controls send these messages to their direct parent. Forwarding them lets the panel's own
  // parent handle and colour controls placed inside the panel. A panel without a parent leaves
  // them to DefWindowProcW.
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
  // The grab point's x inside the splitter is kept in GWLP_USERDATA. Capture keeps mouse-move
  // messages arriving after the cursor leaves the thin window.
  case WM_LBUTTONDOWN:
    // The point grabbed stays under the mouse while it moves.
    ::SetWindowLongPtrW(splitter, GWLP_USERDATA, GET_X_LPARAM(lParam));
    ::SetCapture(splitter);
    return 0;
  case WM_MOUSEMOVE:
    if (::GetCapture() == splitter) {
      POINT pointValue = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::MapWindowPoints(splitter, ::GetParent(splitter), &pointValue, 1);
      // Mouse at parent x 300, grabbed at 4: the reported left edge is 296. wParam carries the
      // edge and lParam names which splitter moved.
      const auto leftEdge =
          static_cast<INT_PTR>(pointValue.x) - ::GetWindowLongPtrW(splitter, GWLP_USERDATA);
      ::SendMessageW(::GetAncestor(splitter, GA_ROOT), kSplitterMoved,
                     static_cast<WPARAM>(leftEdge), reinterpret_cast<LPARAM>(splitter));
    }
    return 0;
  case WM_LBUTTONUP:
    // Capture is released only if this splitter holds it.
    if (::GetCapture() == splitter) {
      ::ReleaseCapture();
    }
    return 0;
  default:
    return ::DefWindowProcW(splitter, message, wParam, lParam);
  }
}

LRESULT CALLBACK NavigationProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR) {
  // lParam points at the message under consideration. For a Tab, Escape or Return key-down, the
  // want-keys flags are removed, so IsDialogMessageW treats these keys as navigation. Other keys
  // keep the edit's own handling.
  if (message == WM_GETDLGCODE) {
    const LRESULT code = ::DefSubclassProc(control, message, wParam, lParam);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && key->message == WM_KEYDOWN &&
        (key->wParam == VK_TAB || key->wParam == VK_ESCAPE || key->wParam == VK_RETURN)) {
      return code & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return code;
  }
  return ::DefSubclassProc(control, message, wParam, lParam);
}

ATOM Register(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor, HICON icon = nullptr) {
  WNDCLASSEXW windowClassName = {};
  windowClassName.cbSize = sizeof windowClassName;
  windowClassName.lpfnWndProc = procedure;
  windowClassName.hInstance = ::GetModuleHandleW(nullptr);
  windowClassName.hCursor = ::LoadCursorW(nullptr, cursor);
  // A system colour index plus 1 is the form WNDCLASS takes for a system-colour brush.
  // RegisterClassExW returns 0 on failure, for instance when the class already exists.
  windowClassName.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClassName.hIcon = icon;
  windowClassName.lpszClassName = name;
  return ::RegisterClassExW(&windowClassName);
}

} // namespace

std::wstring WideFromAnsi(std::string_view ansi) {
  const std::u16string wideText = Utf16FromAnsi(ansi);
  return std::wstring(wideText.begin(), wideText.end());
}

std::string AnsiFromWide(std::wstring_view wide) {
  return AnsiFromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring WideFromUtf8(std::string_view utf8) {
  return WideFromAnsi(Utf8ToAnsi(utf8));
}

std::wstring WindowTextWide(HWND window) {
  const int textLength = ::GetWindowTextLengthW(window);
  std::wstring wideText(static_cast<std::size_t>(textLength) + 1, L'\0');
  wideText.resize(
      static_cast<std::size_t>(::GetWindowTextW(window, wideText.data(), textLength + 1)));
  return wideText;
}

int Scale(int designed) {
  // DPI is read once. At 144 DPI, Scale(10) = MulDiv(10, 144, 96) = 15. A reading of 0 or less
  // falls back to 96, which leaves sizes unchanged.
  static const int pointsValue = [] {
    HDC screen = ::GetDC(nullptr);
    const int value = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return ::MulDiv(designed, pointsValue, 96);
}

HFONT WindowFont() {
  // One font is created on first use and shared by every control. The negative height asks for
  // character height in pixels: 11 at 96 DPI, MulDiv(11, 144, 96) = 17 at 144.
  static const HFONT font = [] {
    LOGFONTW description = {};
    description.lfHeight = -Scale(11);
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(description.lfFaceName, L"Tahoma", LF_FACESIZE);
    return ::CreateFontIndirectW(&description);
  }();
  return font;
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, std::wstring_view text, DWORD style,
                   DWORD extendedStyle, int x, int y, int width, int height, int id) {
  // The copy gives CreateWindowExW a NUL-terminated text, which a string_view need not be.
  const std::wstring wideText(text);
  // Position and size arrive in design units and are scaled here. WS_CHILD and WS_VISIBLE are
  // always added, and the id travels in the menu argument as child windows expect.
  HWND controlHandle = ::CreateWindowExW(
      extendedStyle, windowClass, wideText.c_str(), style | WS_CHILD | WS_VISIBLE, Scale(x),
      Scale(y), Scale(width), Scale(height), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(controlHandle, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  return controlHandle;
}

void PlaceControl(HWND control, int x, int y, int width, int height) {
  ::MoveWindow(control, Scale(x), Scale(y), Scale(width), Scale(height), TRUE);
}

HWND CreateButton(HWND parent, const TControle& button, int id) {
  const TBornes& b = button.Bornes;
  // Button texts are held as UTF-8 and go through the program's ANSI text before widening.
  return CreateControl(parent, L"BUTTON", WideFromUtf8(button.Texte), BS_PUSHBUTTON | WS_TABSTOP, 0,
                       b.Gauche, b.Haut, b.Largeur, b.Hauteur, id);
}

HWND CreateLabel(HWND parent, const TControle& label) {
  // The default is left-aligned without wrapping. SS_NOPREFIX shows '&' literally instead of as a
  // mnemonic.
  DWORD alignmentStyle = SS_LEFTNOWORDWRAP;
  if (label.Alignement == TAlignement::Centre) {
    alignmentStyle = SS_CENTER;
  } else if (label.Alignement == TAlignement::Droite) {
    alignmentStyle = SS_RIGHT;
  }
  const std::wstring wideText = WideFromUtf8(label.Texte);
  const TBornes& b = label.Bornes;
  HWND controlHandle = CreateControl(parent, L"STATIC", wideText, alignmentStyle | SS_NOPREFIX, 0,
                                     b.Gauche, b.Haut, b.Largeur, b.Hauteur);
  // The text is measured in the window font, in pixels. The bounds passed on start at
  // Scale(b.Droite()) minus Scale(b.Largeur), so the right edge stays where CreateControl put it.
  if (label.GranditAGauche) {
    HDC dc = ::GetDC(controlHandle);
    // The font must be selected so the measurement matches what is drawn. The previous object is
    // restored before the DC is released.
    const HGDIOBJ previousObject = ::SelectObject(dc, WindowFont());
    SIZE length = {};
    ::GetTextExtentPoint32W(dc, wideText.c_str(), static_cast<int>(wideText.size()), &length);
    ::SelectObject(dc, previousObject);
    ::ReleaseDC(controlHandle, dc);
    const TBornes widenedBounds = ElargieAGauche(
        {Scale(b.Droite()) - Scale(b.Largeur), Scale(b.Haut), Scale(b.Largeur), Scale(b.Hauteur)},
        static_cast<int>(length.cx));
    ::MoveWindow(controlHandle, widenedBounds.Gauche, widenedBounds.Haut, widenedBounds.Largeur,
                 widenedBounds.Hauteur, FALSE);
  }
  return controlHandle;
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
  // Gauche and any value the switch does not name both give LVCFMT_LEFT.
  return LVCFMT_LEFT;
}

// Tab order follows Z order. Each window in turn is sent to the bottom, so for [a, b, c] the
// result from the top is a, b, c. Child ancestors move too, so panels line up with their controls;
// the climb stops at the first window that is not a child.
void SetTabOrder(const std::vector<HWND>& order) {
  for (HWND controlHandle : order) {
    for (HWND window = controlHandle;
         window != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;
         window = ::GetParent(window)) {
      ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
}

void LeaveNavigationKeys(HWND multiLineEdit) {
  ::SetWindowSubclass(multiLineEdit, NavigationProcedure, 0, 0);
}

bool PressFocusedPushButton() {
  HWND focus = ::GetFocus();
  wchar_t windowClassName[16] = {};
  // Class names compare case-insensitively. Check boxes and radio buttons are also of class
  // Button, which is why the style check below is needed.
  if (focus == nullptr || ::GetClassNameW(focus, windowClassName, 16) == 0 ||
      lstrcmpiW(windowClassName, L"Button") != 0) {
    return false;
  }
  const auto kind = static_cast<DWORD>(::GetWindowLongW(focus, GWL_STYLE)) & BS_TYPEMASK;
  if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) {
    return false;
  }
  ::SendMessageW(focus, BM_CLICK, 0, 0);
  return true;
}

HWND CreateTopLevelWindow(const wchar_t* windowClass, WNDPROC procedure, const wchar_t* title,
                          int width, int height, bool centred, void* owner, HWND ownerWindow) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  // The class is registered on the first call only, with the icon from resource 1.
  if (!::GetClassInfoExW(instance, windowClass, &existing)) {
    Register(windowClass, procedure, IDC_ARROW, ::LoadIconW(instance, MAKEINTRESOURCEW(1)));
  }
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD extendedStyle = WS_EX_CONTROLPARENT;
  // The size asked for is the client area in design units. AdjustWindowRectEx grows it to the full
  // frame.
  RECT frame = {0, 0, Scale(width), Scale(height)};
  ::AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
  const int widthValue = frame.right - frame.left;
  const int heightValue = frame.bottom - frame.top;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (centred) {
    // Centring uses the primary screen's size; otherwise the system picks the position.
    x = (::GetSystemMetrics(SM_CXSCREEN) - widthValue) / 2;
    y = (::GetSystemMetrics(SM_CYSCREEN) - heightValue) / 2;
  }
  // owner travels as lpCreateParams, which WindowOwner stores at WM_NCCREATE.
  const HWND window = ::CreateWindowExW(extendedStyle, windowClass, title, style, x, y, widthValue,
                                        heightValue, ownerWindow, nullptr, instance, owner);
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  return window;
}

// The window procedure must call this for every message. Messages that arrive before WM_NCCREATE
// get null, because the user data is still 0.
void* WindowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  return reinterpret_cast<void*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

const wchar_t* PanelClass() {
  // The class is registered on the first call. The atom, cast to a pointer, is accepted by
  // CreateWindowExW as a class name.
  static const ATOM windowClassName = Register(L"AlertesPanneau", PanelProcedure, IDC_ARROW);
  return reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(windowClassName));
}

const wchar_t* SplitterClass(bool vertical) {
  // Both classes are registered on the first call, whichever one is asked for.
  static const ATOM verticalClass =
      Register(L"AlertesSeparateurVertical", SplitterProcedure, IDC_SIZEWE);
  static const ATOM horizontal =
      Register(L"AlertesSeparateurHorizontal", SplitterProcedure, IDC_SIZENS);
  return reinterpret_cast<const wchar_t*>(
      static_cast<ULONG_PTR>(vertical ? verticalClass : horizontal));
}

void ShowMessage(HWND owner, const std::string& ansi) {
  Show(owner, MessageBoxKind::Message, ansi);
}

void ShowErrorBox(HWND owner, const std::string& ansi) {
  Show(owner, MessageBoxKind::Error, ansi);
}

MessageBoxFunction InstallMessageBox(MessageBoxFunction show) {
  // The previous function is returned so the caller can restore it; an empty function brings back
  // the system box.
  return std::exchange(InstalledBox(), std::move(show));
}

std::string FailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Anything not derived from std::exception gets a fixed text.
    return "Erreur inconnue";
  }
}

void RunHandler(HWND owner, const std::function<void()>& handler) {
  try {
    // No exception leaves through here into the window procedure; each one becomes an error box
    // over owner.
    handler();
  } catch (...) {
    ShowErrorBox(owner, FailureText(std::current_exception()));
  }
}

void DispatchWithNavigation(MSG& message) {
  HWND window = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // IsDialogMessageW on the root window handles Tab, Return and Escape for all its descendants.
  // Messages it consumes skip translation and dispatch.
  if (window != nullptr && ::IsDialogMessageW(window, &message)) {
    return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

int RunMessageLoop() {
  MSG message = {};
  // GetMessageW returns 0 at WM_QUIT and -1 on failure, and both end the loop. WM_QUIT's wParam is
  // the exit code.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchWithNavigation(message);
  }
  return static_cast<int>(message.wParam);
}

// ended is read after each message, so a handler that sets it closes the loop. At WM_QUIT the
// message is posted again, so the outer RunMessageLoop ends too, with the same code.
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
