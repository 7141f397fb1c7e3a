#include "history/win32/FListeClientsAlerte.h"

#include "messaging/win32/FTester.h"
#include "platform/win32ui/Controls.h"

#include <algorithm>
#include <array>

namespace {

constexpr wchar_t kClasse[] = L"TFormListeClientsAlerte";
constexpr int kLargeurClient = 737;
constexpr int kHauteurClient = 355;
constexpr int kHauteurPanelBas = 41;
constexpr int kLargeurPanelHautGauche = 185;
constexpr int kEpaisseurSplitter = 3;
constexpr int kLargeurMinimale = 30; // what the splitter leaves on either side
constexpr int kHautBoutons = 9;
constexpr int kLargeurBouton = 75;
constexpr int kHauteurBouton = 25;
constexpr std::array<int, 4> kLargeursColonnes = {120, 80, 200, 120};
constexpr std::array<const wchar_t*, 4> kTitresColonnes = {L"Stations", L"IP", L"Utilisateurs",
                                                           L"Date alerte vue"};

enum : int {
  kIdListeDates = 100,
  kIdDetails,
  kIdActualiser,
  kIdTest,
  kIdFermer = IDCANCEL, // the cancel button: Escape presses it
};

// One image of the list as a 32-bit colour bitmap and its mask (1 = transparent).
void AjouteImage(HIMAGELIST liste, int index) {
  const std::array<bool, 256> pixels = PixelsTriangle(index);
  BITMAPINFO description = {};
  description.bmiHeader.biSize = sizeof description.bmiHeader;
  description.bmiHeader.biWidth = 16;
  description.bmiHeader.biHeight = -16;
  description.bmiHeader.biPlanes = 1;
  description.bmiHeader.biBitCount = 32;
  description.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP couleurs = ::CreateDIBSection(nullptr, &description, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::array<unsigned char, 32> masque = {};
  auto* pixel = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < 256; ++i) {
    pixel[i] = pixels[i] ? 0xFF808080u : 0u;
    if (!pixels[i]) {
      masque[(i / 16) * 2 + (i % 16) / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
    }
  }
  HBITMAP bitmapMasque = ::CreateBitmap(16, 16, 1, 1, masque.data());
  ImageList_Add(liste, couleurs, bitmapMasque);
  ::DeleteObject(couleurs);
  ::DeleteObject(bitmapMasque);
}

} // namespace

std::array<bool, 256> PixelsTriangle(int index) {
  std::array<bool, 256> pixels = {};
  if (index != 1 && index != 2) {
    return pixels;
  }
  static constexpr int kLargeurs[] = {1, 3, 3, 5, 5, 7, 7, 9, 9, 11};
  for (int i = 0; i < 10; ++i) {
    const int ligne = index == 1 ? 3 + i : 12 - i;
    const int demi = (kLargeurs[i] - 1) / 2;
    for (int colonne = 7 - demi; colonne <= 7 + demi; ++colonne) {
      pixels[static_cast<std::size_t>(ligne * 16 + colonne)] = true;
    }
  }
  return pixels;
}

TFormListeClientsAlerte::TFormListeClientsAlerte(std::vector<std::string> arguments,
                                                 TReglagesTest reglagesTest,
                                                 TListeClientsAlerte::TChargeGroupes chargeGroupes)
    : FPresentation(*this, std::move(arguments), reglagesTest, std::move(chargeGroupes)),
      FLargeurGauche(platform::Scale(kLargeurPanelHautGauche)) {
  Handle = platform::CreateTopLevelWindow(kClasse, Procedure, L"Historique des alertes envoyées",
                                          kLargeurClient, kHauteurClient, false, this);
  CreeControles();
  Dispose();
  ::SetFocus(ListBoxDateAlertes);
  platform::RunHandler(nullptr, [this] { FPresentation.FormCreate(); });
}

TFormListeClientsAlerte::~TFormListeClientsAlerte() {
  FProgrammePrincipal = false;
  if (::IsWindow(Handle)) {
    ::DestroyWindow(Handle);
  }
  if (ImageListTriangles != nullptr) {
    ImageList_Destroy(ImageListTriangles);
  }
}

void TFormListeClientsAlerte::Montre(int commandeAffichage) {
  ::ShowWindow(Handle, commandeAffichage);
  ::UpdateWindow(Handle);
  ::SetFocus(ListBoxDateAlertes);
}

void TFormListeClientsAlerte::CreeControles() {
  using platform::CreateControl;
  // Created in the order of the keyboard focus: date list, details list, then the buttons.
  Splitter2 = CreateControl(Handle, platform::SplitterClass(false), L"", 0, 0, 0, 0, kLargeurClient,
                            kEpaisseurSplitter);
  PanelHaut = CreateControl(Handle, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                            WS_EX_CONTROLPARENT, 0, 3, 737, 311);
  PanelHautGauche = CreateControl(PanelHaut, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                                  WS_EX_CONTROLPARENT, 0, 0, kLargeurPanelHautGauche, 311);
  Label1 = CreateControl(PanelHautGauche, L"STATIC", L"Date d'envoi de l'alerte",
                         SS_CENTER | SS_NOPREFIX, 0, 3, 6, 179, 13);
  ListBoxDateAlertes = CreateControl(
      PanelHautGauche, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
      WS_EX_CLIENTEDGE, 0, 25, kLargeurPanelHautGauche, 286, kIdListeDates);
  ::SendMessageW(ListBoxDateAlertes, LB_SETITEMHEIGHT, 0, platform::Scale(13));
  Splitter1 = CreateControl(PanelHaut, platform::SplitterClass(true), L"", 0, 0,
                            kLargeurPanelHautGauche, 0, kEpaisseurSplitter, 311);
  PanelHautDroit = CreateControl(PanelHaut, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                                 WS_EX_CONTROLPARENT, 188, 0, 549, 311);
  LabelDetails = CreateControl(PanelHautDroit, L"STATIC", L"Détails de l'alerte",
                               SS_CENTER | SS_NOPREFIX, 0, 3, 6, 543, 13);
  // The window owns the triangles, which the header uses too: the list view only borrows them.
  ListViewClientsAlerte = CreateControl(PanelHautDroit, WC_LISTVIEWW, L"",
                                        LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                                            LVS_SINGLESEL | LVS_SHAREIMAGELISTS | WS_TABSTOP,
                                        WS_EX_CLIENTEDGE, 0, 25, 549, 286, kIdDetails);
  ListView_SetExtendedListViewStyle(ListViewClientsAlerte,
                                    LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  ImageListTriangles = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
  for (int i = 0; i < 3; ++i) {
    AjouteImage(ImageListTriangles, i);
  }
  ListView_SetImageList(ListViewClientsAlerte, ImageListTriangles, LVSIL_SMALL);
  Header_SetImageList(ListView_GetHeader(ListViewClientsAlerte), ImageListTriangles);
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNW colonne = {};
    colonne.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    colonne.fmt = LVCFMT_LEFT;
    colonne.cx = platform::Scale(kLargeursColonnes[i]);
    colonne.pszText = const_cast<wchar_t*>(kTitresColonnes[i]);
    colonne.iSubItem = i;
    ListView_InsertColumn(ListViewClientsAlerte, i, &colonne);
  }

  PanelBas = CreateControl(Handle, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                           WS_EX_CONTROLPARENT, 0, 314, 737, kHauteurPanelBas);
  ButtonActualiser =
      CreateControl(PanelBas, L"BUTTON", L"Actualiser", BS_PUSHBUTTON | WS_TABSTOP, 0, 239,
                    kHautBoutons, kLargeurBouton, kHauteurBouton, kIdActualiser);
  ButtonTest = CreateControl(PanelBas, L"BUTTON", L"Tester...", BS_PUSHBUTTON | WS_TABSTOP, 0, 332,
                             kHautBoutons, kLargeurBouton, kHauteurBouton, kIdTest);
  ButtonFermer = CreateControl(PanelBas, L"BUTTON", L"Fermer", BS_PUSHBUTTON | WS_TABSTOP, 0, 435,
                               kHautBoutons, kLargeurBouton, kHauteurBouton, kIdFermer);
}

// The alignment of the design: the top splitter, the bottom panel, and the top panel filling
// the rest, split into the date list's panel, the splitter and the details' panel.
void TFormListeClientsAlerte::Dispose() {
  if (PanelBas == nullptr) {
    return;
  }
  RECT client = {};
  ::GetClientRect(Handle, &client);
  const int largeur = client.right;
  const int hauteur = client.bottom;
  const int separateur = platform::Scale(kEpaisseurSplitter);
  const int bas = platform::Scale(kHauteurPanelBas);
  const int haut = std::max(0, hauteur - separateur - bas);
  ::MoveWindow(Splitter2, 0, 0, largeur, separateur, TRUE);
  ::MoveWindow(PanelBas, 0, hauteur - bas, largeur, bas, TRUE);
  ::MoveWindow(PanelHaut, 0, separateur, largeur, haut, TRUE);
  const int gauche = FLargeurGauche;
  const int droite = std::max(0, largeur - gauche - separateur);
  ::MoveWindow(PanelHautGauche, 0, 0, gauche, haut, TRUE);
  ::MoveWindow(Splitter1, gauche, 0, separateur, haut, TRUE);
  ::MoveWindow(PanelHautDroit, gauche + separateur, 0, droite, haut, TRUE);
  // The labels at the top with margins 3, 6, 3, 6; the lists fill what is left below.
  const int marge = platform::Scale(3);
  const int dessousLibelle = platform::Scale(25);
  ::MoveWindow(Label1, marge, platform::Scale(6), std::max(0, gauche - 2 * marge),
               platform::Scale(13), TRUE);
  ::MoveWindow(ListBoxDateAlertes, 0, dessousLibelle, gauche, std::max(0, haut - dessousLibelle),
               TRUE);
  ::MoveWindow(LabelDetails, marge, platform::Scale(6), std::max(0, droite - 2 * marge),
               platform::Scale(13), TRUE);
  ::MoveWindow(ListViewClientsAlerte, 0, dessousLibelle, droite, std::max(0, haut - dessousLibelle),
               TRUE);
  FormResize();
  // A moved control keeps the pixels that it had, and a widened one repaints only its new part:
  // old pieces of the buttons, of the centred captions and of the header would stay on the
  // screen. Everything is drawn again once the layout is done.
  ::RedrawWindow(Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TFormListeClientsAlerte::FormResize() {
  RECT client = {};
  ::GetClientRect(PanelBas, &client);
  // Centred in designed pixels, so that the gaps of 12 scale with the rest.
  const int largeur = ::MulDiv(client.right, 96, platform::Scale(96));
  const std::array<int, 3> gauches = TListeClientsAlerte::PositionsBoutons(
      largeur, {kLargeurBouton, kLargeurBouton, kLargeurBouton});
  const std::array<HWND, 3> boutons = {ButtonActualiser, ButtonTest, ButtonFermer};
  for (std::size_t i = 0; i < boutons.size(); ++i) {
    platform::PlaceControl(boutons[i], gauches[i], kHautBoutons, kLargeurBouton, kHauteurBouton);
  }
}

LRESULT CALLBACK TFormListeClientsAlerte::Procedure(HWND fenetre, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
  auto* forme =
      static_cast<TFormListeClientsAlerte*>(platform::WindowOwner(fenetre, message, lParam));
  if (forme == nullptr || forme->Handle != fenetre) {
    return ::DefWindowProcW(fenetre, message, wParam, lParam);
  }
  return forme->Traite(message, wParam, lParam);
}

LRESULT TFormListeClientsAlerte::Traite(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE:
    Dispose();
    return 0;
  case WM_COMMAND:
    Commande(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return 0;
  case WM_NOTIFY:
    return Notification(*reinterpret_cast<NMHDR*>(lParam));
  case platform::kSplitterMoved:
    if (reinterpret_cast<HWND>(lParam) == Splitter1) {
      RECT haut = {};
      ::GetClientRect(PanelHaut, &haut);
      const int minimum = platform::Scale(kLargeurMinimale);
      const int maximum = std::max(minimum, static_cast<int>(haut.right) -
                                                platform::Scale(kEpaisseurSplitter) - minimum);
      const auto gauche = static_cast<int>(static_cast<INT_PTR>(wParam));
      FLargeurGauche = std::clamp(gauche, minimum, maximum);
      Dispose();
    }
    return 0;
  case WM_CLOSE: {
    // Any close, by whatever means, stores the server name first; the window always closes.
    bool fermer = true;
    platform::RunHandler(Handle, [&] { fermer = FPresentation.FormCloseQuery(); });
    if (fermer) {
      ::DestroyWindow(Handle);
    }
    return 0;
  }
  case WM_DESTROY:
    if (FProgrammePrincipal) {
      ::PostQuitMessage(0);
    }
    return 0;
  default:
    return ::DefWindowProcW(Handle, message, wParam, lParam);
  }
}

void TFormListeClientsAlerte::Commande(int identifiant, int notification, HWND controle) {
  if (identifiant == kIdListeDates && controle == ListBoxDateAlertes) {
    if (notification == LBN_SELCHANGE) {
      const auto index = static_cast<int>(::SendMessageW(ListBoxDateAlertes, LB_GETCURSEL, 0, 0));
      platform::RunHandler(Handle, [&] { FPresentation.ListBoxDateAlertesClick(index); });
    }
    return;
  }
  if (notification != BN_CLICKED) {
    return;
  }
  // Enter presses the button that has the focus; elsewhere it does nothing (no default button).
  if (identifiant == IDOK) {
    const HWND focus = ::GetFocus();
    if (focus == ButtonActualiser || focus == ButtonTest || focus == ButtonFermer) {
      ::SendMessageW(focus, BM_CLICK, 0, 0);
    }
    return;
  }
  switch (identifiant) {
  case kIdActualiser:
    platform::RunHandler(Handle, [this] { FPresentation.ButtonActualiserClick(); });
    break;
  case kIdTest:
    platform::RunHandler(Handle, [this] { FPresentation.ButtonTestClick(); });
    break;
  case kIdFermer:
    platform::RunHandler(Handle, [this] { FPresentation.ButtonFermerClick(); });
    break;
  default:
    break;
  }
}

LRESULT TFormListeClientsAlerte::Notification(NMHDR& entete) {
  if (entete.hwndFrom != ListViewClientsAlerte) {
    return 0;
  }
  switch (entete.code) {
  case LVN_GETDISPINFOW: {
    LVITEMW& element = reinterpret_cast<NMLVDISPINFOW&>(entete).item;
    const std::vector<TLigneDetails>& lignes = FPresentation.Lignes();
    if (element.iItem < 0 || static_cast<std::size_t>(element.iItem) >= lignes.size()) {
      return 0;
    }
    const TLigneDetails& ligne = lignes[static_cast<std::size_t>(element.iItem)];
    if ((element.mask & LVIF_TEXT) != 0 && element.pszText != nullptr && element.cchTextMax > 0) {
      const auto sousElement = static_cast<std::size_t>(element.iSubItem);
      const std::string* texte = sousElement == 0 ? &ligne.Libelle
                                 : sousElement <= ligne.SousElements.size()
                                     ? &ligne.SousElements[sousElement - 1]
                                     : nullptr;
      const std::wstring large = texte != nullptr ? platform::WideFromAnsi(*texte) : L"";
      lstrcpynW(element.pszText, large.c_str(), element.cchTextMax);
    }
    if ((element.mask & LVIF_IMAGE) != 0) {
      element.iImage = 0; // every row starts with the blank image
    }
    return 0;
  }
  case LVN_COLUMNCLICK: {
    const int colonne = reinterpret_cast<NMLISTVIEW&>(entete).iSubItem;
    platform::RunHandler(Handle, [&] { FPresentation.ListViewClientsAlerteColumnClick(colonne); });
    return 0;
  }
  default:
    return 0;
  }
}

void TFormListeClientsAlerte::DatesChangees() {
  ::SendMessageW(ListBoxDateAlertes, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(ListBoxDateAlertes, LB_RESETCONTENT, 0, 0);
  const std::size_t nombre = FPresentation.NombreDates();
  ::SendMessageW(ListBoxDateAlertes, LB_INITSTORAGE, nombre, nombre * 20 * sizeof(wchar_t));
  for (std::size_t i = 0; i < nombre; ++i) {
    const std::wstring texte = platform::WideFromAnsi(FPresentation.TexteDate(i));
    ::SendMessageW(ListBoxDateAlertes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texte.c_str()));
  }
  // Set by the program: the list box sends no notification for it.
  ::SendMessageW(ListBoxDateAlertes, LB_SETCURSEL, FPresentation.DateChoisie(), 0);
  ::SendMessageW(ListBoxDateAlertes, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(ListBoxDateAlertes, nullptr, TRUE);
}

void TFormListeClientsAlerte::DetailsChanges() {
  ::SetWindowTextW(LabelDetails, platform::WideFromAnsi(FPresentation.LibelleDetails()).c_str());
  ListView_SetItemState(ListViewClientsAlerte, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemCountEx(ListViewClientsAlerte, static_cast<int>(FPresentation.Lignes().size()),
                          0);
  if (!FPresentation.Lignes().empty()) {
    ListView_EnsureVisible(ListViewClientsAlerte, 0, FALSE);
  }
  ::InvalidateRect(ListViewClientsAlerte, nullptr, TRUE);
}

void TFormListeClientsAlerte::LignesTriees(const std::vector<std::size_t>& nouvellePlace) {
  // The selected row moves with its data.
  const int choisie = ListView_GetNextItem(ListViewClientsAlerte, -1, LVNI_SELECTED);
  if (choisie >= 0 && static_cast<std::size_t>(choisie) < nouvellePlace.size()) {
    const int nouvelle = static_cast<int>(nouvellePlace[static_cast<std::size_t>(choisie)]);
    ListView_SetItemState(ListViewClientsAlerte, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(ListViewClientsAlerte, nouvelle, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
  ::InvalidateRect(ListViewClientsAlerte, nullptr, TRUE);
}

// The marks are the header's own item images, from the same image list as the rows.
void TFormListeClientsAlerte::MarquesChangees() {
  HWND entete = ListView_GetHeader(ListViewClientsAlerte);
  for (int i = 0; i < 4; ++i) {
    const int image = FPresentation.ImageColonne(i);
    HDITEMW element = {};
    element.mask = HDI_FORMAT | HDI_IMAGE;
    element.fmt = HDF_LEFT | HDF_STRING | (image >= 0 ? HDF_IMAGE : 0);
    element.iImage = image;
    Header_SetItem(entete, i, &element);
  }
}

void TFormListeClientsAlerte::MontreMessage(const std::string& texte) {
  // At start-up the window is not shown yet: the box stands alone.
  platform::ShowMessage(::IsWindowVisible(Handle) ? Handle : nullptr, texte);
}

void TFormListeClientsAlerte::MontreTest(const TReglagesTest& reglages) {
  TFormTester dialogue(reglages);
  dialogue.MontreModal(Handle);
}

void TFormListeClientsAlerte::Ferme() {
  ::SendMessageW(Handle, WM_CLOSE, 0, 0);
}
