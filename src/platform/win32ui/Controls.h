#pragma once

#include "layout/Description.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace platform {

// What the windows drawn with native Win32 controls share: texts converted from the ANSI code
// page only here, at the system's boundary; the designed sizes (96 dots per inch) scaled to the
// screen; the windows' font; message boxes and the error box for a failure that an event handler
// lets through; the panels and splitters that the layouts are made of; and the message loops.

/// Windows-1252 bytes to UTF-16, and back ("?" for a character that the code page lacks): the
/// program's code page, the same as at every other boundary with the system.
std::wstring WideFromAnsi(std::string_view ansi);
std::string AnsiFromWide(std::wstring_view wide);
/// A described text, written in UTF-8 in the sources, as the controls show it.
std::wstring WideFromUtf8(std::string_view utf8);
/// The text of a window or control.
std::wstring WindowTextWide(HWND window);

/// A designed length in pixels at 96 dots per inch, on this screen.
int Scale(int designed);
/// Tahoma 8 points, the font of every window and control.
HFONT WindowFont();

/// A top-level window whose client area has the designed size, with the windows' font; its
/// class is registered on first use, with the program's icon. Centred on the screen, or where
/// the system puts a new window. The procedure finds owner again through WindowOwner. A window
/// with an ownerWindow stays above it and goes with it.
HWND CreateTopLevelWindow(const wchar_t* windowClass, WNDPROC procedure, const wchar_t* title,
                          int width, int height, bool centred, void* owner,
                          HWND ownerWindow = nullptr);
/// The owner given to CreateTopLevelWindow, for the window's procedure (nullptr before
/// WM_NCCREATE).
void* WindowOwner(HWND window, UINT message, LPARAM lParam);

/// A child control with the windows' font; bounds are designed pixels, scaled here.
HWND CreateControl(HWND parent, const wchar_t* windowClass, std::wstring_view text, DWORD style,
                   DWORD extendedStyle, int x, int y, int width, int height, int id = 0);
/// Moves a child to designed bounds, scaled.
void PlaceControl(HWND control, int x, int y, int width, int height);

/// A push button at its described bounds, with its caption.
HWND CreateButton(HWND parent, const TControle& button, int id);
/// A label of one line at its described bounds, with its caption and alignment; one that grows to
/// the left (GranditAGauche) is widened to its text in the windows' font.
HWND CreateLabel(HWND parent, const TControle& label);
/// The list view's column format for a described alignment.
int ColumnFormat(TAlignement alignment);

/// Puts the controls in this order for Tab: each one, and each parent of it below the top-level
/// window, goes after its siblings in turn (the controls of one panel follow each other).
void SetTabOrder(const std::vector<HWND>& order);
/// A multi-line edit box wants every key, so that Tab cannot leave it and Escape closes its
/// window: this one leaves Tab, Escape and Enter to the window's dialog navigation.
void LeaveNavigationKeys(HWND multiLineEdit);
/// Enter in a window without a default button: presses the push button that has the focus, if
/// a push button has it. Returns whether one was pressed.
bool PressFocusedPushButton();

/// The classes of the layouts' pieces. A panel hands the commands and notifications of its
/// controls to its parent, so that the window's procedure gets them all; a splitter follows
/// the mouse while a button is down and tells the top-level window where it was dragged to
/// (kSplitterMoved, wParam the new left edge in its parent's pixels, a signed INT_PTR, lParam the
/// splitter).
const wchar_t* PanelClass();
const wchar_t* SplitterClass(bool vertical);
inline constexpr UINT kSplitterMoved = WM_APP + 1;

enum class MessageBoxKind { Message, Error };
using MessageBoxFunction =
    std::function<void(HWND owner, MessageBoxKind kind, const std::string& ansi)>;

/// A simple modal box with an OK button and the program's name as its caption.
void ShowMessage(HWND owner, const std::string& ansi);
/// The error box for a failure that an event handler leaves unhandled.
void ShowErrorBox(HWND owner, const std::string& ansi);
/// Replaces the boxes (tests read the texts instead); an empty function restores them.
MessageBoxFunction InstallMessageBox(MessageBoxFunction show);

/// The text of a failure, in the ANSI code page.
std::string FailureText(std::exception_ptr failure);
/// Runs an event handler; a failure that it lets through is shown in the error box and the
/// program goes on, as after any event.
void RunHandler(HWND owner, const std::function<void()>& handler);

/// Translates and dispatches one message; Tab, arrows, Escape and Enter go to the dialog
/// navigation of the top-level window that the message is for.
void DispatchWithNavigation(MSG& message);
/// The program's loop, until the quit request; returns its exit code.
int RunMessageLoop();
/// A modal loop: runs until ended is true; a quit request met meanwhile is posted again and
/// ends the loop.
void RunModalLoop(const bool& ended);

} // namespace platform
