/*
 * Builds the same history window directly on Win32: a top-level window whose procedure passes its
 * messages to Traite, panels holding a list box of dates and an owner-data report list view with a
 * splitter between them, and three buttons on a bottom panel. Controls are created at their
 * designed bounds, then Dispose lays them out again on each WM_SIZE and each move of the splitter,
 * with FLargeurGauche keeping the left width. Commands and notifications go to the
 * TListeClientsAlerte behaviour through RunHandler. The behaviour answers through the view
 * methods, which refill the list box, reset the list view's item count or rewrite the header
 * images; the list view asks for each cell's text when it draws.
 */
#include "history/win32/FListeClientsAlerte.h"

#include "messaging/win32/FTester.h"
#include "platform/win32ui/Controls.h"

#include <algorithm>
#include <array>

namespace {

using Description = TDescriptionListeClientsAlerte;

// The window class name that CreateTopLevelWindow is given.
constexpr wchar_t kClasse[] = L"TFormListeClientsAlerte";
constexpr int kLargeurMinimale = 30; // what the splitter leaves on either side

// WM_COMMAND carries these in the low word of wParam, so Commande can tell the controls apart.
// They start at 100 so none equals IDOK or IDCANCEL, which Commande reads as Enter and Escape.
enum : int {
  kIdListeDates = 100,
  kIdDetails,
  kIdActualiser,
  kIdTest,
  kIdFermer,
};

// One image of the list as a 32-bit colour bitmap and its mask (1 = transparent).
void AjouteImage(HIMAGELIST liste, int index) {
  constexpr int taille = Description::TailleImage;
  const auto pixels = Description::PixelsTriangle(index);
  // The negative height below makes a top-down DIB, so pixel i lies at row i / taille counted from
  // the top, the same order the mask uses.
  BITMAPINFO description = {};
  description.bmiHeader.biSize = sizeof description.bmiHeader;
  description.bmiHeader.biWidth = taille;
  description.bmiHeader.biHeight = -taille;
  description.bmiHeader.biPlanes = 1;
  description.bmiHeader.biBitCount = 32;
  description.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // CreateDIBSection returns through bits a pointer to the pixel memory, which the loop fills
  // directly.
  HBITMAP couleurs = ::CreateDIBSection(nullptr, &description, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Rows of the mask are padded to 16 bits.
  constexpr int octetsParLigne = (taille + 15) / 16 * 2;
  std::array<unsigned char, octetsParLigne* taille> masque = {};
  auto* pixel = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < taille * taille; ++i) {
    const bool gris = pixels[static_cast<std::size_t>(i)];
    // Grey pixels get an opaque alpha; every other pixel is left fully zero.
    pixel[i] = gris ? 0xFF000000u | Description::GrisTriangle : 0u;
    if (!gris) {
      masque[static_cast<std::size_t>((i / taille) * octetsParLigne + (i % taille) / 8)] |=
          static_cast<unsigned char>(0x80 >> (i % 8));
    }
  }
  // A one-plane, one-bit bitmap is the monochrome mask that ILC_MASK expects. ImageList_Add copies
  // both bitmaps, so they are deleted just after.
  HBITMAP bitmapMasque = ::CreateBitmap(taille, taille, 1, 1, masque.data());
  ImageList_Add(liste, couleurs, bitmapMasque);
  ::DeleteObject(couleurs);
  ::DeleteObject(bitmapMasque);
}

} // namespace

TFormListeClientsAlerte::TFormListeClientsAlerte(std::vector<std::string> arguments,
                                                 TReglagesTest reglagesTest,
                                                 TListeClientsAlerte::TChargeGroupes chargeGroupes)
    : FPresentation(*this, std::move(arguments), reglagesTest, std::move(chargeGroupes)),
      FLargeurGauche(platform::Scale(Description::LargeurPanelHautGauche)) {
  // Handle is set only after creation returns; until then Procedure sees a different handle and
  // sends messages to DefWindowProc, not to Traite.
  Handle = platform::CreateTopLevelWindow(
      kClasse, Procedure, platform::WideFromUtf8(Description::Titre).c_str(),
      Description::LargeurClient, Description::HauteurClient, false, this);
  CreeControles();
  Dispose();
  ::SetFocus(Controle(Description::OrdreFocus[0]));
  // This is the only RunHandler call that gets no window; every later one passes Handle.
  platform::RunHandler(nullptr, [this] { FPresentation.FormCreate(); });
}

TFormListeClientsAlerte::~TFormListeClientsAlerte() {
  // Cleared first, so destroying the window from here posts no quit message from WM_DESTROY.
  FProgrammePrincipal = false;
  // The window may already be gone if a WM_CLOSE destroyed it.
  if (::IsWindow(Handle)) {
    ::DestroyWindow(Handle);
  }
  // The list view has LVS_SHAREIMAGELISTS and so does not free the list; the window frees it here.
  if (ImageListTriangles != nullptr) {
    ImageList_Destroy(ImageListTriangles);
  }
}

// Focus goes again to the first control of OrdreFocus once the window is visible.
void TFormListeClientsAlerte::Montre(int commandeAffichage) {
  ::ShowWindow(Handle, commandeAffichage);
  ::UpdateWindow(Handle);
  ::SetFocus(Controle(Description::OrdreFocus[0]));
}

// The controls at the bounds of the designed window; Dispose docks them to the window's size.
void TFormListeClientsAlerte::CreeControles() {
  using platform::CreateControl;
  // Designed, unscaled pixels; haut is what remains for the top panel. With a client of 400, a
  // separator of 4 and a bottom of 40, haut is 356.
  constexpr int largeur = Description::LargeurClient;
  constexpr int separateur = Description::EpaisseurSeparateur;
  constexpr int bas = Description::HauteurPanelBas;
  constexpr int haut = Description::HauteurClient - separateur - bas;
  constexpr int gauche = Description::LargeurPanelHautGauche;
  constexpr int droite = largeur - gauche - separateur;
  constexpr int dessous = Description::DessousLibelles;
  Splitter2 =
      CreateControl(Handle, platform::SplitterClass(false), L"", 0, 0, 0, 0, largeur, separateur);
  PanelHaut = CreateControl(Handle, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                            WS_EX_CONTROLPARENT, 0, separateur, largeur, haut);
  PanelHautGauche = CreateControl(PanelHaut, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                                  WS_EX_CONTROLPARENT, 0, 0, gauche, haut);
  Label1 = platform::CreateLabel(PanelHautGauche, Description::Label1);
  // LBS_NOTIFY makes the list box send LBN_SELCHANGE. LBS_NOINTEGRALHEIGHT lets it take any height
  // Dispose gives instead of rounding down to whole items.
  ListBoxDateAlertes = CreateControl(
      PanelHautGauche, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
      WS_EX_CLIENTEDGE, 0, dessous, gauche, haut - dessous, kIdListeDates);
  ::SendMessageW(ListBoxDateAlertes, LB_SETITEMHEIGHT, 0,
                 platform::Scale(Description::HauteurElementDate));
  // Its moves come back as kSplitterMoved with the new left width in wParam.
  Splitter1 = CreateControl(PanelHaut, platform::SplitterClass(true), L"", 0, 0, gauche, 0,
                            separateur, haut);
  PanelHautDroit = CreateControl(PanelHaut, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                                 WS_EX_CONTROLPARENT, gauche + separateur, 0, droite, haut);
  LabelDetails = platform::CreateLabel(PanelHautDroit, Description::LabelDetails);
  // The window owns the triangles, which the header uses too: the list view only borrows them.
  ListViewClientsAlerte =
      CreateControl(PanelHautDroit, WC_LISTVIEWW, L"",
                    LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                        LVS_SHAREIMAGELISTS | WS_TABSTOP,
                    WS_EX_CLIENTEDGE, 0, dessous, droite, haut - dessous, kIdDetails);
  // Full-row select highlights the whole row; double buffering keeps redraws from flickering.
  ListView_SetExtendedListViewStyle(ListViewClientsAlerte,
                                    LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  // Room is made for every image at once, and the list is not grown later.
  ImageListTriangles = ImageList_Create(Description::TailleImage, Description::TailleImage,
                                        ILC_COLOR32 | ILC_MASK, Description::NombreImages, 0);
  for (int i = 0; i < Description::NombreImages; ++i) {
    AjouteImage(ImageListTriangles, i);
  }
  // The same list serves the rows and the header, so an image index means the same triangle in
  // both.
  ListView_SetImageList(ListViewClientsAlerte, ImageListTriangles, LVSIL_SMALL);
  Header_SetImageList(ListView_GetHeader(ListViewClientsAlerte), ImageListTriangles);
  // Columns are inserted in the description's order with iSubItem equal to their index, so each
  // iSubItem that Notification receives indexes Colonnes. titre stays alive until the insert,
  // because pszText points into it.
  for (std::size_t i = 0; i < Description::Colonnes.size(); ++i) {
    const TColonne& description = Description::Colonnes[i];
    std::wstring titre = platform::WideFromUtf8(description.Titre);
    LVCOLUMNW colonne = {};
    colonne.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    colonne.fmt = platform::ColumnFormat(description.Alignement);
    colonne.cx = platform::Scale(description.Largeur);
    colonne.pszText = titre.data();
    colonne.iSubItem = static_cast<int>(i);
    ListView_InsertColumn(ListViewClientsAlerte, static_cast<int>(i), &colonne);
  }

  PanelBas = CreateControl(Handle, platform::PanelClass(), L"", WS_CLIPCHILDREN,
                           WS_EX_CONTROLPARENT, 0, separateur + haut, largeur, bas);
  ButtonActualiser = platform::CreateButton(PanelBas, Description::ButtonActualiser, kIdActualiser);
  ButtonTest = platform::CreateButton(PanelBas, Description::ButtonTest, kIdTest);
  ButtonFermer = platform::CreateButton(PanelBas, Description::ButtonFermer, kIdFermer);
  std::vector<HWND> ordre;
  for (const TControleListeClientsAlerte controle : Description::OrdreFocus) {
    ordre.push_back(Controle(controle));
  }
  platform::SetTabOrder(ordre);
}

// The enum value is used as an index, so this array must follow the enum's order.
HWND TFormListeClientsAlerte::Controle(TControleListeClientsAlerte controle) const {
  // In the order of the description's controls.
  const std::array<HWND, 5> controles = {ListBoxDateAlertes, ListViewClientsAlerte,
                                         ButtonActualiser, ButtonTest, ButtonFermer};
  return controles[static_cast<std::size_t>(controle)];
}

// The alignment of the design: the top splitter, the bottom panel, and the top panel filling
// the rest, split into the date list's panel, the splitter and the details' panel.
void TFormListeClientsAlerte::Dispose() {
  // PanelBas is the last panel created; until it exists there is nothing to lay out.
  if (PanelBas == nullptr) {
    return;
  }
  RECT client = {};
  ::GetClientRect(Handle, &client);
  const int largeur = client.right;
  const int hauteur = client.bottom;
  const int separateur = platform::Scale(Description::EpaisseurSeparateur);
  const int bas = platform::Scale(Description::HauteurPanelBas);
  // Sizes are held at zero, never negative, when the window is shorter than the strip and the
  // bottom panel.
  const int haut = std::max(0, hauteur - separateur - bas);
  ::MoveWindow(Splitter2, 0, 0, largeur, separateur, TRUE);
  ::MoveWindow(PanelBas, 0, hauteur - bas, largeur, bas, TRUE);
  ::MoveWindow(PanelHaut, 0, separateur, largeur, haut, TRUE);
  // FLargeurGauche is already scaled: with a 600-pixel client, a left width of 150 and a separator
  // of 4, the right panel gets 446.
  const int gauche = FLargeurGauche;
  const int droite = std::max(0, largeur - gauche - separateur);
  ::MoveWindow(PanelHautGauche, 0, 0, gauche, haut, TRUE);
  ::MoveWindow(Splitter1, gauche, 0, separateur, haut, TRUE);
  ::MoveWindow(PanelHautDroit, gauche + separateur, 0, droite, haut, TRUE);
  // The labels at the top within their margins; the lists fill what is left below.
  const int marge = platform::Scale(Description::MargeLibelle);
  const int margeHaut = platform::Scale(Description::MargeLibelleHaut);
  const int hauteurLibelle = platform::Scale(Description::Label1.Bornes.Hauteur);
  const int dessousLibelle = platform::Scale(Description::DessousLibelles);
  ::MoveWindow(Label1, marge, margeHaut, std::max(0, gauche - 2 * marge), hauteurLibelle, TRUE);
  ::MoveWindow(ListBoxDateAlertes, 0, dessousLibelle, gauche, std::max(0, haut - dessousLibelle),
               TRUE);
  ::MoveWindow(LabelDetails, marge, margeHaut, std::max(0, droite - 2 * marge), hauteurLibelle,
               TRUE);
  ::MoveWindow(ListViewClientsAlerte, 0, dessousLibelle, droite, std::max(0, haut - dessousLibelle),
               TRUE);
  // This comes after PanelBas is moved, because FormResize reads PanelBas's new width.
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
  const std::array<TBornes, 3> bornes = {Description::ButtonActualiser.Bornes,
                                         Description::ButtonTest.Bornes,
                                         Description::ButtonFermer.Bornes};
  const std::array<int, 3> gauches = TListeClientsAlerte::PositionsBoutons(
      largeur, {bornes[0].Largeur, bornes[1].Largeur, bornes[2].Largeur});
  const std::array<HWND, 3> boutons = {ButtonActualiser, ButtonTest, ButtonFermer};
  for (std::size_t i = 0; i < boutons.size(); ++i) {
    // Only the left edge is computed; the top and the size are the designed ones.
    platform::PlaceControl(boutons[i], gauches[i], bornes[i].Haut, bornes[i].Largeur,
                           bornes[i].Hauteur);
  }
}

LRESULT CALLBACK TFormListeClientsAlerte::Procedure(HWND fenetre, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
  auto* forme =
      static_cast<TFormListeClientsAlerte*>(platform::WindowOwner(fenetre, message, lParam));
  // Messages that come before Handle is set, or that belong to another window, get the default
  // handling.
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
    // The low word is the control identifier and the high word the notification code; lParam is
    // the control's handle.
    Commande(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return 0;
  case WM_NOTIFY:
    // lParam of WM_NOTIFY points at the header common to all notifications.
    return Notification(*reinterpret_cast<NMHDR*>(lParam));
  case platform::kSplitterMoved:
    // Only the splitter between the lists is handled; any other splitter message is answered with
    // 0.
    if (reinterpret_cast<HWND>(lParam) == Splitter1) {
      RECT haut = {};
      ::GetClientRect(PanelHaut, &haut);
      const int minimum = platform::Scale(kLargeurMinimale);
      const int maximum =
          std::max(minimum, static_cast<int>(haut.right) -
                                platform::Scale(Description::EpaisseurSeparateur) - minimum);
      // Going through INT_PTR keeps a negative width negative, so the clamp raises it to the
      // minimum.
      const auto gauche = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Each side keeps at least 30 scaled pixels: with a 500-pixel panel, a separator of 4 and no
      // scaling, a drag to 480 is held at 466.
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
    // Only the window that runs the program ends the message loop when it is destroyed.
    if (FProgrammePrincipal) {
      ::PostQuitMessage(0);
    }
    return 0;
  default:
    return ::DefWindowProcW(Handle, message, wParam, lParam);
  }
}

void TFormListeClientsAlerte::Commande(int identifiant, int notification, HWND controle) {
  // The identifier and the handle must both match, so only the date list's notifications are taken
  // here.
  if (identifiant == kIdListeDates && controle == ListBoxDateAlertes) {
    if (notification == LBN_SELCHANGE) {
      // LB_GETCURSEL gives -1 when nothing is selected, the same value the Qt window passes for no
      // current item.
      const auto index = static_cast<int>(::SendMessageW(ListBoxDateAlertes, LB_GETCURSEL, 0, 0));
      platform::RunHandler(Handle, [&] { FPresentation.ListBoxDateAlertesClick(index); });
    }
    return;
  }
  // The rest are buttons; other notifications from them are ignored.
  if (notification != BN_CLICKED) {
    return;
  }
  // Enter and Escape, from the dialog navigation.
  if (identifiant == IDOK) {
    if (Description::EntreePresseLeBoutonActif) {
      platform::PressFocusedPushButton();
    }
    return;
  }
  if (identifiant == IDCANCEL) {
    if (Description::BoutonEchap) {
      ::SendMessageW(Controle(*Description::BoutonEchap), BM_CLICK, 0, 0);
    }
    return;
  }
  // Unknown identifiers fall through and do nothing.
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
  // Notifications from the header or any other control are answered with 0.
  if (entete.hwndFrom != ListViewClientsAlerte) {
    return 0;
  }
  switch (entete.code) {
  case LVN_GETDISPINFOW: {
    LVITEMW& element = reinterpret_cast<NMLVDISPINFOW&>(entete).item;
    const std::vector<TLigneDetails>& lignes = FPresentation.Lignes();
    // A row past the behaviour's rows is left blank rather than read.
    if (element.iItem < 0 || static_cast<std::size_t>(element.iItem) >= lignes.size()) {
      return 0;
    }
    const TLigneDetails& ligne = lignes[static_cast<std::size_t>(element.iItem)];
    if ((element.mask & LVIF_TEXT) != 0 && element.pszText != nullptr && element.cchTextMax > 0) {
      const auto sousElement = static_cast<std::size_t>(element.iSubItem);
      // Sub-item 0 is the label, and sub-item k is SousElements[k-1]: sub-item 2 of a row with
      // three sub-elements reads SousElements[1], and a sub-item past them shows an empty text.
      const std::string* texte = sousElement == 0 ? &ligne.Libelle
                                 : sousElement <= ligne.SousElements.size()
                                     ? &ligne.SousElements[sousElement - 1]
                                     : nullptr;
      const std::wstring large = texte != nullptr ? platform::WideFromAnsi(*texte) : L"";
      // lstrcpynW truncates to cchTextMax characters, terminator included, so a long text never
      // overruns the list view's buffer.
      lstrcpynW(element.pszText, large.c_str(), element.cchTextMax);
    }
    if ((element.mask & LVIF_IMAGE) != 0) {
      element.iImage = 0; // every row starts with the blank image
    }
    return 0;
  }
  case LVN_COLUMNCLICK: {
    // iSubItem is the index of the clicked column, which is also its index in Colonnes.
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
  // LB_INITSTORAGE reserves the items and about 20 wide characters each, before the adds, while
  // redrawing is off.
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

// The caption comes from the traces, so it is converted from ANSI.
void TFormListeClientsAlerte::DetailsChanges() {
  ::SetWindowTextW(LabelDetails, platform::WideFromAnsi(FPresentation.LibelleDetails()).c_str());
  // Item -1 clears the selection and focus of every row, since the old rows are gone.
  ListView_SetItemState(ListViewClientsAlerte, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // Owner data: only the count is set, and the text is asked for when the rows are drawn.
  ListView_SetItemCountEx(ListViewClientsAlerte, static_cast<int>(FPresentation.Lignes().size()),
                          0);
  if (!FPresentation.Lignes().empty()) {
    // The list scrolls back to the first row.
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
    // The row keeps its selection at its new place: if row 2 was selected and nouvellePlace[2] is
    // 0, row 0 becomes selected.
    ListView_SetItemState(ListViewClientsAlerte, nouvelle, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
  ::InvalidateRect(ListViewClientsAlerte, nullptr, TRUE);
}

// The marks are the header's own item images, from the same image list as the rows.
void TFormListeClientsAlerte::MarquesChangees() {
  HWND entete = ListView_GetHeader(ListViewClientsAlerte);
  for (int i = 0; i < static_cast<int>(Description::Colonnes.size()); ++i) {
    const int image = FPresentation.ImageColonne(i);
    HDITEMW element = {};
    element.mask = HDI_FORMAT | HDI_IMAGE;
    const TAlignement alignement = Description::Colonnes[static_cast<std::size_t>(i)].Alignement;
    // HDI_FORMAT replaces the whole format, so the alignment and HDF_STRING are given again or the
    // caption would lose them.
    const int format = alignement == TAlignement::Centre   ? HDF_CENTER
                       : alignement == TAlignement::Droite ? HDF_RIGHT
                                                           : HDF_LEFT;
    // -1 leaves HDF_IMAGE off, so the header shows no image at all.
    element.fmt = format | HDF_STRING | (image >= 0 ? HDF_IMAGE : 0);
    element.iImage = image;
    Header_SetItem(entete, i, &element);
  }
}

void TFormListeClientsAlerte::MontreMessage(const std::string& texte) {
  // At start-up the window is not shown yet: the box stands alone.
  platform::ShowMessage(::IsWindowVisible(Handle) ? Handle : nullptr, texte);
}

void TFormListeClientsAlerte::MontreTest(const TReglagesTest& reglages) {
  // The dialog is owned by the window and shown modally, so it can live on the stack.
  TFormTester dialogue(reglages, Handle);
  dialogue.MontreModal();
}

// WM_CLOSE goes through Traite, so the behaviour's close query runs as for any other close.
void TFormListeClientsAlerte::Ferme() {
  ::SendMessageW(Handle, WM_CLOSE, 0, 0);
}
