#include "messaging/win32/FTester.h"

#include "platform/win32ui/Controls.h"

#include <algorithm>
#include <array>

namespace {

using Description = TDescriptionTester;

constexpr wchar_t kClasse[] = L"TFormTester";

enum : int {
  kIdMemo = 100,
  kIdNomServeur,
  kIdTester,
  kIdFermer,
};

} // namespace

TFormTester::TFormTester(TReglagesTest reglages, HWND proprietaire)
    : FPresentation(*this, reglages), FProprietaire(proprietaire) {
  Handle = platform::CreateTopLevelWindow(
      kClasse, Procedure, platform::WideFromUtf8(Description::Titre).c_str(),
      Description::LargeurClient, Description::HauteurClient, true, this, proprietaire);

  using platform::CreateControl;
  constexpr int largeur = Description::LargeurClient;
  constexpr int bas = Description::HauteurPanelBas;
  constexpr int haut = Description::HauteurClient - bas;
  PanelBas = CreateControl(Handle, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                           WS_EX_CONTROLPARENT, 0, haut, largeur, bas);
  Label1 = platform::CreateLabel(PanelBas, Description::Label1);
  const TBornes& edition = Description::EditNomServeur;
  EditNomServeur =
      CreateControl(PanelBas, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                    edition.Gauche, edition.Haut, edition.Largeur, edition.Hauteur, kIdNomServeur);
  ButtonTester = platform::CreateButton(PanelBas, Description::ButtonTester, kIdTester);
  ButtonFermer = platform::CreateButton(PanelBas, Description::ButtonFermer, kIdFermer);
  Memo1 = CreateControl(Handle, L"EDIT", platform::WideFromUtf8(Description::TexteMemo("\r\n")),
                        ES_MULTILINE | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE, 0, 0, largeur,
                        haut, kIdMemo);
  platform::LeaveNavigationKeys(Memo1);
  std::vector<HWND> ordre;
  for (const TControleTester controle : Description::OrdreFocus) {
    ordre.push_back(Controle(controle));
  }
  platform::SetTabOrder(ordre);
  AjusteAuTexte();

  ::SetWindowTextW(EditNomServeur, platform::WideFromAnsi(FPresentation.FormCreate()).c_str());
}

HWND TFormTester::Controle(TControleTester controle) const {
  // In the order of the description's controls.
  const std::array<HWND, 4> controles = {EditNomServeur, ButtonTester, ButtonFermer, Memo1};
  return controles[static_cast<std::size_t>(controle)];
}

// The designed size holds the explanation in the designed face at 96 dots per inch. A face or a
// scale that draws it wider would wrap its first line and push the last one out of sight: the
// dialog then grows, centred again, until each line holds on a line of its own and all show.
void TFormTester::AjusteAuTexte() {
  const std::wstring texte = platform::WindowTextWide(Memo1);
  HDC contexte = ::GetDC(Memo1);
  const HGDIOBJ ancienne =
      ::SelectObject(contexte, reinterpret_cast<HFONT>(::SendMessageW(Memo1, WM_GETFONT, 0, 0)));
  TEXTMETRICW metriques = {};
  ::GetTextMetricsW(contexte, &metriques);
  int largeurTexte = 0;
  int lignes = 0;
  for (std::size_t debut = 0; debut <= texte.size();) {
    std::size_t fin = texte.find(L"\r\n", debut);
    if (fin == std::wstring::npos) {
      fin = texte.size();
    }
    // Blanks at the end of a line included: some memos count them when they break lines.
    RECT mesure = {};
    ::DrawTextW(contexte, texte.c_str() + debut, static_cast<int>(fin - debut), &mesure,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    largeurTexte = std::max(largeurTexte, static_cast<int>(mesure.right - mesure.left));
    ++lignes;
    debut = fin + 2;
  }
  ::SelectObject(contexte, ancienne);
  ::ReleaseDC(Memo1, contexte);

  // What the memo keeps around its text: its borders, its margins and the formatting rectangle's
  // inset.
  RECT memo = {};
  ::GetWindowRect(Memo1, &memo);
  RECT format = {};
  ::SendMessageW(Memo1, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  RECT client = {};
  ::GetClientRect(Memo1, &client);
  const int largeurMemo = memo.right - memo.left;
  const int hauteurMemo = memo.bottom - memo.top;
  const int autourLargeur = largeurMemo - (format.right - format.left);
  const int autourHauteur = hauteurMemo - client.bottom + 2 * format.top;
  const int plusLarge = std::max(0, largeurTexte + autourLargeur - largeurMemo);
  const int plusHaut =
      std::max(0, lignes * static_cast<int>(metriques.tmHeight) + autourHauteur - hauteurMemo);
  if (plusLarge == 0 && plusHaut == 0) {
    return;
  }
  RECT cadre = {};
  ::GetWindowRect(Handle, &cadre);
  const int largeur = cadre.right - cadre.left + plusLarge;
  const int hauteur = cadre.bottom - cadre.top + plusHaut;
  ::SetWindowPos(Handle, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - largeur) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - hauteur) / 2, largeur, hauteur,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

TFormTester::~TFormTester() {
  if (::IsWindow(Handle)) {
    ::DestroyWindow(Handle);
  }
}

void TFormTester::MontreModal() {
  HWND focus = ::GetFocus();
  if (FProprietaire != nullptr) {
    ::EnableWindow(FProprietaire, FALSE);
  }
  ::ShowWindow(Handle, SW_SHOW);
  ::SetFocus(Controle(Description::OrdreFocus[0]));
  ::SendMessageW(EditNomServeur, EM_SETSEL, 0, -1);
  platform::RunModalLoop(FFermee);
  // The owner takes the activation back before the dialog goes.
  if (FProprietaire != nullptr) {
    ::EnableWindow(FProprietaire, TRUE);
  }
  ::ShowWindow(Handle, SW_HIDE);
  ::DestroyWindow(Handle);
  if (focus != nullptr && ::IsWindow(focus)) {
    ::SetFocus(focus);
  }
}

LRESULT CALLBACK TFormTester::Procedure(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* forme = static_cast<TFormTester*>(platform::WindowOwner(fenetre, message, lParam));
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
    const int bas = platform::Scale(Description::HauteurPanelBas);
    ::MoveWindow(PanelBas, 0, hauteur - bas, largeur, bas, TRUE);
    ::MoveWindow(Memo1, 0, 0, largeur, std::max(0, hauteur - bas), TRUE);
    return 0;
  }
  case WM_CTLCOLORSTATIC:
    // The read-only memo keeps the colours of a text box, those of the scheme in use.
    if (reinterpret_cast<HWND>(lParam) == Memo1) {
      ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    }
    return ::DefWindowProcW(Handle, message, wParam, lParam);
  case WM_COMMAND:
    // Enter (IDOK) and Escape (IDCANCEL), from the dialog navigation.
    if (LOWORD(wParam) == IDOK) {
      if (Description::EntreePresseLeBoutonActif) {
        platform::PressFocusedPushButton();
      }
    } else if (LOWORD(wParam) == IDCANCEL) {
      if (Description::BoutonEchap) {
        ::SendMessageW(Controle(*Description::BoutonEchap), BM_CLICK, 0, 0);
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
