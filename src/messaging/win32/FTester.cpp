#include "messaging/win32/FTester.h"

#include "platform/win32ui/Controls.h"

#include <algorithm>

namespace {

constexpr wchar_t kClasse[] = L"TFormTester";
constexpr int kLargeurClient = 484;
constexpr int kHauteurClient = 100;
constexpr int kHauteurPanelBas = 41;

enum : int {
  kIdMemo = 100,
  kIdNomServeur,
  kIdTester,
  kIdFermer,
};

ATOM EnregistreClasse(WNDPROC procedure) {
  WNDCLASSEXW classe = {};
  classe.cbSize = sizeof classe;
  classe.lpfnWndProc = procedure;
  classe.hInstance = ::GetModuleHandleW(nullptr);
  classe.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  classe.hIcon = ::LoadIconW(classe.hInstance, MAKEINTRESOURCEW(1));
  classe.lpszClassName = kClasse;
  return ::RegisterClassExW(&classe);
}

} // namespace

TFormTester::TFormTester(TReglagesTest reglages) : FPresentation(*this, reglages) {
  static const ATOM classe = EnregistreClasse(Procedure);
  (void)classe;
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD styleEtendu = WS_EX_CONTROLPARENT;
  RECT cadre = {0, 0, platform::Scale(kLargeurClient), platform::Scale(kHauteurClient)};
  ::AdjustWindowRectEx(&cadre, style, FALSE, styleEtendu);
  const int largeur = cadre.right - cadre.left;
  const int hauteur = cadre.bottom - cadre.top;
  // Centred on the screen.
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - largeur) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - hauteur) / 2;
  Handle = ::CreateWindowExW(styleEtendu, kClasse, L"Teste la communication avec les \"Sentivo\"",
                             style, x, y, largeur, hauteur, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), this);
  ::SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(platform::WindowFont()), FALSE);

  using platform::CreateControl;
  // Created in the order of the keyboard focus: the name, "Tester", "Fermer", then the memo.
  PanelBas = CreateControl(Handle, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                           WS_EX_CONTROLPARENT, 0, 59, kLargeurClient, kHauteurPanelBas);
  Label1 = CreateControl(PanelBas, L"STATIC", L"Nom serveur", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0,
                         23, 14, 61, 13);
  // The caption sizes itself to its text; a face wider than the designed one grows it to the
  // left, so that it never runs under the edit box.
  {
    HDC contexte = ::GetDC(Label1);
    const HGDIOBJ ancienne = ::SelectObject(contexte, platform::WindowFont());
    SIZE texte = {};
    ::GetTextExtentPoint32W(contexte, L"Nom serveur", 11, &texte);
    ::SelectObject(contexte, ancienne);
    ::ReleaseDC(Label1, contexte);
    const int droite = platform::Scale(23 + 61);
    const int largeur = std::max(platform::Scale(61), static_cast<int>(texte.cx));
    ::MoveWindow(Label1, std::max(0, droite - largeur), platform::Scale(14), largeur,
                 platform::Scale(13), FALSE);
  }
  EditNomServeur = CreateControl(PanelBas, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP,
                                 WS_EX_CLIENTEDGE, 90, 11, 182, 21, kIdNomServeur);
  ButtonTester = CreateControl(PanelBas, L"BUTTON", L"Tester", BS_PUSHBUTTON | WS_TABSTOP, 0, 291,
                               9, 75, 25, kIdTester);
  ButtonFermer = CreateControl(PanelBas, L"BUTTON", L"Fermer", BS_PUSHBUTTON | WS_TABSTOP, 0, 387,
                               9, 75, 25, kIdFermer);
  Memo1 = CreateControl(
      Handle, L"EDIT",
      L"Un message d'alerte non visible par les utilisateurs sera envoyé vers tous les "
      L"ordinateurs qui \r\n"
      L"exécutent \"Sentivo\" afin de vérifier la connexion entre le serveur et ces "
      L"ordinateurs.\r\n"
      L"Vous pourrez ensuite consulter l'historique.",
      ES_MULTILINE | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE, 0, 0, kLargeurClient, 59, kIdMemo);

  ::SetWindowTextW(EditNomServeur, platform::WideFromAnsi(FPresentation.FormCreate()).c_str());
}

TFormTester::~TFormTester() {
  if (::IsWindow(Handle)) {
    ::DestroyWindow(Handle);
  }
}

void TFormTester::MontreModal(HWND bloquee) {
  if (bloquee != nullptr) {
    ::EnableWindow(bloquee, FALSE);
  }
  ::ShowWindow(Handle, SW_SHOW);
  ::SetFocus(EditNomServeur);
  ::SendMessageW(EditNomServeur, EM_SETSEL, 0, -1);
  platform::RunModalLoop(FFermee);
  // The blocked window takes the activation back before the dialog goes.
  if (bloquee != nullptr) {
    ::EnableWindow(bloquee, TRUE);
  }
  ::ShowWindow(Handle, SW_HIDE);
  ::DestroyWindow(Handle);
}

LRESULT CALLBACK TFormTester::Procedure(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(fenetre, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* forme = reinterpret_cast<TFormTester*>(::GetWindowLongPtrW(fenetre, GWLP_USERDATA));
  if (forme == nullptr || forme->Handle != fenetre) {
    return ::DefWindowProcW(fenetre, message, wParam, lParam);
  }
  return forme->Traite(message, wParam, lParam);
}

LRESULT TFormTester::Traite(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE: {
    // PanelBas is docked at the bottom and the memo fills what is left above it.
    const int largeur = LOWORD(lParam);
    const int hauteur = HIWORD(lParam);
    const int bas = platform::Scale(kHauteurPanelBas);
    ::MoveWindow(PanelBas, 0, hauteur - bas, largeur, bas, TRUE);
    ::MoveWindow(Memo1, 0, 0, largeur, std::max(0, hauteur - bas), TRUE);
    return 0;
  }
  case WM_CTLCOLORSTATIC:
    // The read-only memo keeps the background of a text box.
    if (reinterpret_cast<HWND>(lParam) == Memo1) {
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    }
    return ::DefWindowProcW(Handle, message, wParam, lParam);
  case WM_COMMAND:
    // No default or cancel button: Escape (IDCANCEL) does nothing, and Enter (IDOK) only
    // presses the button that has the focus.
    if (LOWORD(wParam) == IDOK) {
      const HWND focus = ::GetFocus();
      if (focus == ButtonTester || focus == ButtonFermer) {
        ::SendMessageW(focus, BM_CLICK, 0, 0);
      }
    } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kIdTester) {
      const std::string saisie = platform::AnsiFromWide(platform::WindowTextWide(EditNomServeur));
      platform::RunHandler(Handle, [&] { FPresentation.ButtonTesterClick(saisie); });
    } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kIdFermer) {
      platform::RunHandler(Handle, [this] { FPresentation.ButtonFermerClick(); });
    }
    return 0;
  case WM_CLOSE:
    // Refused while a test runs: the behaviour closes the dialog once the test has ended.
    if (FPresentation.FormCloseQuery()) {
      FPresentation.FormClose();
      FFermee = true;
    }
    return 0;
  default:
    return ::DefWindowProcW(Handle, message, wParam, lParam);
  }
}

void TFormTester::MontreMessage(const std::string& texte) {
  platform::ShowMessage(Handle, texte);
}

void TFormTester::LaisseEchec(std::exception_ptr echec) {
  platform::ShowErrorBox(Handle, platform::FailureText(std::move(echec)));
}

void TFormTester::Ferme() {
  ::SendMessageW(Handle, WM_CLOSE, 0, 0);
}
