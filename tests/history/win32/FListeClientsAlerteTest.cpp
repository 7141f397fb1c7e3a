/*
 * Tests the native main window that lists the alert dates and, for the chosen date, its client
 * rows. Each test starts from a fresh temporary registry and a trace directory holding two alerts.
 * It opens a window on that directory and drives it with real window messages (clicks, keys,
 * splitter drags, resizes), pumping messages before each check. It then compares what the controls
 * show with the description's layout and with the rows that ChargeGroupes, LignesDetails and
 * TrieLignesDetails give without any window. The helpers read the controls back as plain strings,
 * so each comparison is a vector or string equality.
 */
#include "history/win32/FListeClientsAlerte.h"

#include "history/TriDetails.h"
#include "settings/Variables.h"
#include "support/Ecran.h"
#include "support/RegistreTemporaire.h"
#include "support/RepertoireTemporaire.h"
#include "support/TracesDeuxAlertes.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Description = TDescriptionListeClientsAlerte;

using Lignes = std::vector<std::vector<std::string>>;

// The rows as the details list shows them, cell by cell, in UTF-8.
Lignes LignesAffichees(HWND liste) {
  Lignes lignes;
  const int nombre = ListView_GetItemCount(liste);
  for (int i = 0; i < nombre; ++i) {
    std::vector<std::string> cellules;
    // Four columns, as the four-character header marks used below show; a cell longer than 255
    // characters is cut by the buffer.
    for (int colonne = 0; colonne < 4; ++colonne) {
      wchar_t tampon[256] = {};
      ListView_GetItemText(liste, i, colonne, tampon, 256);
      cellules.push_back(ecran::Utf8(tampon));
    }
    lignes.push_back(std::move(cellules));
  }
  return lignes;
}

// The rows that the toolkit-free code gives, in the same form.
Lignes LignesAttendues(const std::vector<TLigneDetails>& source) {
  Lignes lignes;
  for (const TLigneDetails& ligne : source) {
    // The label becomes the first cell and the sub-elements the next ones, turned from ANSI into
    // UTF-8 so that both sides compare in the same encoding.
    std::vector<std::string> cellules = {platform::AnsiToUtf8(ligne.Libelle)};
    for (const std::string& sousElement : ligne.SousElements) {
      cellules.push_back(platform::AnsiToUtf8(sousElement));
    }
    lignes.push_back(std::move(cellules));
  }
  return lignes;
}

// The images that the column headers show: "-" none, else the image's index.
std::string Marques(HWND liste) {
  HWND entete = ListView_GetHeader(liste);
  std::string marques;
  for (int i = 0; i < 4; ++i) {
    HDITEMW element = {};
    element.mask = HDI_FORMAT | HDI_IMAGE;
    Header_GetItem(entete, i, &element);
    // Only the HDF_IMAGE flag tells whether the header shows an image. For example, "1000" means
    // that column 0 shows image 1 and the other three show none.
    marques += (element.fmt & HDF_IMAGE) != 0 ? std::to_string(element.iImage) : "-";
  }
  return marques;
}

std::vector<std::string> Dates(HWND liste) {
  std::vector<std::string> dates;
  // LB_GETCOUNT answers through an LRESULT, cast here to the int that the loop counts with.
  const auto nombre = static_cast<int>(::SendMessageW(liste, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nombre; ++i) {
    wchar_t tampon[64] = {};
    ::SendMessageW(liste, LB_GETTEXT, i, reinterpret_cast<LPARAM>(tampon));
    dates.push_back(ecran::Utf8(tampon));
  }
  return dates;
}

// Its members are built in declaration order before SetUp runs, so the registry and the trace
// directory exist before the traces are written.
class FenetrePrincipale : public ::testing::Test {
protected:
  // From these traces ChargeGroupes yields two groups, as the display test asserts.
  void SetUp() override { FTraces.Ecrit("Alertes.log", kTracesDeuxAlertes); }
  // Server names set by a test would otherwise carry over to the next test through the shared
  // variables.
  void TearDown() override { ReinitialiseVariables(); }

  // A window on the trace directory, as started with that directory as argument.
  std::unique_ptr<TFormListeClientsAlerte> Cree(const std::string& repertoire, bool montre = true) {
    auto fenetre = std::make_unique<TFormListeClientsAlerte>(std::vector<std::string>{repertoire},
                                                             TReglagesTest{});
    if (montre) {
      fenetre->Montre();
      // The show, layout and paint messages must run before any bounds or texts are read.
      ecran::Pompe();
    }
    return fenetre;
  }

  void CliqueColonne(TFormListeClientsAlerte& fenetre, int colonne) {
    // The click goes to the header control at the column's centre, as a user's would, rather than
    // to the window's handler.
    HWND entete = ListView_GetHeader(fenetre.ListViewClientsAlerte);
    RECT rectangle = {};
    Header_GetItemRect(entete, colonne, &rectangle);
    ecran::Clique(entete, ecran::Centre(rectangle));
  }

  void CliqueDate(TFormListeClientsAlerte& fenetre, int index) {
    RECT rectangle = {};
    ::SendMessageW(fenetre.ListBoxDateAlertes, LB_GETITEMRECT, index,
                   reinterpret_cast<LPARAM>(&rectangle));
    ecran::Clique(fenetre.ListBoxDateAlertes, ecran::Centre(rectangle));
  }

  RegistreTemporaire FRegistre;
  RepertoireTemporaire FTraces;
  ecran::Boites FBoites;
};

TEST_F(FenetrePrincipale, DisposeSesControlesCommeDessinesEnTahoma) {
  auto fenetre = Cree(FTraces.Chemin());
  EXPECT_EQ(ecran::Texte(fenetre->Handle), Description::Titre);
  const SIZE client = ecran::TailleClient(fenetre->Handle);
  EXPECT_EQ(client.cx, platform::Scale(Description::LargeurClient));
  EXPECT_EQ(client.cy, platform::Scale(Description::HauteurClient));
  EXPECT_EQ(ecran::Police(fenetre->ListViewClientsAlerte),
            std::make_pair(std::string("Tahoma"), static_cast<LONG>(-platform::Scale(11))));
  const std::pair<HWND, const TControle*> textes[] = {
      {fenetre->Label1, &Description::Label1},
      {fenetre->ButtonActualiser, &Description::ButtonActualiser},
      {fenetre->ButtonTest, &Description::ButtonTest},
      {fenetre->ButtonFermer, &Description::ButtonFermer}};
  for (const auto& [controle, description] : textes) {
    EXPECT_EQ(ecran::Texte(controle), description->Texte);
  }
  // The captions of the labels are centred as described.
  for (HWND libelle : {fenetre->Label1, fenetre->LabelDetails}) {
    EXPECT_EQ(::GetWindowLongW(libelle, GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
  }
  if (platform::Scale(96) != 96) {
    GTEST_SKIP() << "the designed pixels below are those of 96 dots per inch";
  }
  struct Attendu {
    HWND Controle;
    RECT Bornes;
  };
  // The rectangles fit end to end: PanelHautGauche ends at 185 where Splitter1 begins, and the
  // splitter's 3 pixels end at 188 where PanelHautDroit begins.
  const Attendu attendus[] = {
      {fenetre->Splitter2, {0, 0, 737, 3}},
      {fenetre->PanelBas, {0, 314, 737, 355}},
      {fenetre->PanelHaut, {0, 3, 737, 314}},
      {fenetre->PanelHautGauche, {0, 0, 185, 311}},
      {fenetre->Label1, {3, 6, 182, 19}},
      {fenetre->ListBoxDateAlertes, {0, 25, 185, 311}},
      {fenetre->Splitter1, {185, 0, 188, 311}},
      {fenetre->PanelHautDroit, {188, 0, 737, 311}},
      {fenetre->LabelDetails, {3, 6, 546, 19}},
      {fenetre->ListViewClientsAlerte, {0, 25, 549, 311}},
      // Centred by the resize: the row starts at 244.
      {fenetre->ButtonActualiser, {244, 9, 319, 34}},
      {fenetre->ButtonTest, {331, 9, 406, 34}},
      {fenetre->ButtonFermer, {418, 9, 493, 34}},
  };
  for (const Attendu& attendu : attendus) {
    const RECT bornes = ecran::Bornes(attendu.Controle);
    EXPECT_TRUE(::EqualRect(&bornes, &attendu.Bornes))
        << ecran::Texte(attendu.Controle) << ": " << bornes.left << ", " << bornes.top << ", "
        << bornes.right << ", " << bornes.bottom;
  }
  ASSERT_EQ(Header_GetItemCount(ListView_GetHeader(fenetre->ListViewClientsAlerte)),
            static_cast<int>(Description::Colonnes.size()));
  for (int i = 0; i < static_cast<int>(Description::Colonnes.size()); ++i) {
    const TColonne& attendue = Description::Colonnes[static_cast<std::size_t>(i)];
    EXPECT_EQ(ListView_GetColumnWidth(fenetre->ListViewClientsAlerte, i), attendue.Largeur);
    wchar_t titre[64] = {};
    LVCOLUMNW colonne = {};
    colonne.mask = LVCF_TEXT | LVCF_FMT;
    colonne.pszText = titre;
    colonne.cchTextMax = 64;
    ListView_GetColumn(fenetre->ListViewClientsAlerte, i, &colonne);
    EXPECT_EQ(ecran::Utf8(titre), attendue.Titre);
    // Only the justification bits are compared, against the format that platform::ColumnFormat
    // gives for the described alignment.
    EXPECT_EQ(colonne.fmt & LVCFMT_JUSTIFYMASK, platform::ColumnFormat(attendue.Alignement));
  }
}

TEST_F(FenetrePrincipale, CentreLesBoutonsAChaqueRedimensionnement) {
  if (platform::Scale(96) != 96) {
    GTEST_SKIP() << "the designed pixels below are those of 96 dots per inch";
  }
  auto fenetre = Cree(FTraces.Chemin());
  // Client width, then the left edge of the first button: an odd pixel stays on the right,
  // and a window too narrow puts the row at the left edge.
  const std::pair<int, int> cas[] = {{737, 244}, {251, 1}, {250, 0}, {200, 0}, {1000, 375}};
  for (const auto& [largeur, gauche] : cas) {
    // The wanted client rectangle, grown by AdjustWindowRectEx to the outer size that the window's
    // own styles need, so that the client width comes out exactly as largeur.
    RECT cadre = {0, 0, largeur, 355};
    ::AdjustWindowRectEx(&cadre, static_cast<DWORD>(::GetWindowLongW(fenetre->Handle, GWL_STYLE)),
                         FALSE, static_cast<DWORD>(::GetWindowLongW(fenetre->Handle, GWL_EXSTYLE)));
    ::SetWindowPos(fenetre->Handle, nullptr, 0, 0, cadre.right - cadre.left,
                   cadre.bottom - cadre.top, SWP_NOMOVE | SWP_NOZORDER);
    ecran::Pompe();
    ASSERT_EQ(ecran::TailleClient(fenetre->Handle).cx, largeur);
    // The left edge is (largeur - 249) / 2, never below zero: 251 gives 1, 250 gives 0 (the odd
    // pixel stays on the right), 200 gives 0 and 1000 gives 375.
    EXPECT_EQ(ecran::Bornes(fenetre->ButtonActualiser).left, gauche) << largeur;
    // Each button starts 87 pixels (75 wide plus a 12-pixel gap) after the one before.
    EXPECT_EQ(ecran::Bornes(fenetre->ButtonTest).left, gauche + 87) << largeur;
    EXPECT_EQ(ecran::Bornes(fenetre->ButtonFermer).left, gauche + 174) << largeur;
  }
}

// The sizes that the system's move/size loop gives the window one after the other, each followed
// by the painting that the loop lets through, as a mouse dragging an edge does; then maximised
// and restored. Nothing of an earlier layout may stay on the screen.
TEST_F(FenetrePrincipale, RedimensionneeOuAgrandieElleNeGardeAucunMorceauPerime) {
  auto fenetre = Cree(FTraces.Chemin());
  const auto redimensionne = [&](int largeur, int hauteur) {
    // Designed sizes are scaled, so the cases run at any screen density.
    RECT cadre = {0, 0, platform::Scale(largeur), platform::Scale(hauteur)};
    ::AdjustWindowRectEx(&cadre, static_cast<DWORD>(::GetWindowLongW(fenetre->Handle, GWL_STYLE)),
                         FALSE, static_cast<DWORD>(::GetWindowLongW(fenetre->Handle, GWL_EXSTYLE)));
    ::SetWindowPos(fenetre->Handle, nullptr, 0, 0, cadre.right - cadre.left,
                   cadre.bottom - cadre.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ecran::Pompe();
  };
  struct Cas {
    const char* Nom;
    std::function<void()> Fait;
  };
  const Cas cas[] = {
      {"élargie",
       [&] {
         // Steps of 20 from 737 up to 897, each one pumped and painted before the next.
         for (int largeur = 737; largeur <= 900; largeur += 20) {
           redimensionne(largeur, 355);
         }
       }},
      {"rétrécie",
       [&] {
         for (int largeur = 900; largeur >= 560; largeur -= 30) {
           redimensionne(largeur, 355);
         }
       }},
      {"plus haute puis plus basse",
       [&] {
         for (int hauteur = 355; hauteur <= 450; hauteur += 20) {
           redimensionne(737, hauteur);
         }
         for (int hauteur = 450; hauteur >= 250; hauteur -= 25) {
           redimensionne(737, hauteur);
         }
       }},
      {"agrandie", [&] { ::SendMessageW(fenetre->Handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
      {"restaurée", [&] { ::SendMessageW(fenetre->Handle, WM_SYSCOMMAND, SC_RESTORE, 0); }},
  };
  for (const Cas& c : cas) {
    c.Fait();
    // ecran::PixelsPerimes answers an empty string when it finds no stale pixels on the window.
    EXPECT_EQ(ecran::PixelsPerimes(fenetre->Handle), "") << c.Nom;
  }
}

TEST_F(FenetrePrincipale, LeSeparateurDonneSaLargeurALaListeDesDates) {
  auto fenetre = Cree(FTraces.Chemin());
  // A press on the splitter, then the mouse moved with the button down (in the splitter's own
  // pixels: to the right by 65).
  ::SendMessageW(fenetre->Splitter1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
  ::SendMessageW(fenetre->Splitter1, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(66, 50));
  ::SendMessageW(fenetre->Splitter1, WM_LBUTTONUP, 0, MAKELPARAM(66, 50));
  ecran::Pompe();
  const int gauche = ecran::Bornes(fenetre->Splitter1).left;
  // After the 65-pixel drag the left panel is exactly as wide as the splitter's new left edge.
  EXPECT_EQ(ecran::TailleClient(fenetre->PanelHautGauche).cx, gauche);
  EXPECT_EQ(gauche, platform::Scale(185) + 65);
  // The right panel starts just past the splitter's 3 scaled pixels.
  EXPECT_EQ(ecran::Bornes(fenetre->PanelHautDroit).left, gauche + platform::Scale(3));
  // The list box's client area plus one system edge on each side fills the left panel's width.
  EXPECT_EQ(ecran::TailleClient(fenetre->ListBoxDateAlertes).cx + 2 * ::GetSystemMetrics(SM_CXEDGE),
            gauche);
  // The other splitter resizes nothing.
  ::SendMessageW(fenetre->Splitter2, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 1));
  ::SendMessageW(fenetre->Splitter2, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 40));
  ::SendMessageW(fenetre->Splitter2, WM_LBUTTONUP, 0, MAKELPARAM(100, 40));
  // Splitter2's drag is sent without pumping, and the top panel still starts right under that
  // 3-pixel splitter.
  EXPECT_EQ(ecran::Bornes(fenetre->PanelHaut).top, platform::Scale(3));
}

// The splitter dragged by the mouse, a few pixels at a time, each move painted before the next.
TEST_F(FenetrePrincipale, LeSeparateurTireLaisseLesDetailsEntiers) {
  auto fenetre = Cree(FTraces.Chemin());
  const auto glisse = [&](int deplacement) {
    const int depart = ecran::Bornes(fenetre->Splitter1).left;
    ::SendMessageW(fenetre->Splitter1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
    // Steps of 20 in the drag's direction: 100 gives five moves and -120 gives six. The final
    // check holds only because each displacement used here is a multiple of 20.
    const int pas = deplacement > 0 ? 20 : -20;
    for (int fait = pas; std::abs(fait) <= std::abs(deplacement); fait += pas) {
      // The mouse in the splitter's own pixels, wherever the splitter has gone meanwhile.
      const int x = depart + 1 + fait - ecran::Bornes(fenetre->Splitter1).left;
      ::SendMessageW(fenetre->Splitter1, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 50));
      ecran::Pompe();
    }
    ::SendMessageW(fenetre->Splitter1, WM_LBUTTONUP, 0, MAKELPARAM(1, 50));
    ecran::Pompe();
    EXPECT_EQ(ecran::Bornes(fenetre->Splitter1).left, depart + deplacement);
  };
  // Net drift after the four drags is 100 + 160 - 120 - 60 = 80 pixels to the right.
  const int deplacements[] = {100, 160, -120, -60};
  for (const int deplacement : deplacements) {
    glisse(deplacement);
    EXPECT_EQ(ecran::PixelsPerimes(fenetre->Handle), "") << deplacement;
  }
  // After all the drags, the first row still shows its full accented station name.
  EXPECT_EQ(LignesAffichees(fenetre->ListViewClientsAlerte)[0][0], "PC-été");
}

// The image list holds the description's triangles: grey where its pixels are, transparent (the
// mask) elsewhere.
TEST_F(FenetrePrincipale, LesTrianglesSontCeuxDeLaDescription) {
  auto fenetre = Cree(FTraces.Chemin());
  ASSERT_EQ(ImageList_GetImageCount(fenetre->ImageListTriangles), Description::NombreImages);
  HDC ecranDc = ::GetDC(nullptr);
  HDC memoire = ::CreateCompatibleDC(ecranDc);
  BITMAPINFO description = {};
  description.bmiHeader.biSize = sizeof description.bmiHeader;
  description.bmiHeader.biWidth = 16;
  // A negative height makes the DIB top-down, so pixel i is at column i % 16 and row i / 16 from
  // the top.
  description.bmiHeader.biHeight = -16;
  description.bmiHeader.biPlanes = 1;
  description.bmiHeader.biBitCount = 32;
  description.bmiHeader.biCompression = BI_RGB;
  // Each image drawn twice, over white and over black: a transparent pixel takes the ground's
  // colour, a grey one stays grey.
  const auto dessine = [&](int image, COLORREF fond) {
    void* bits = nullptr;
    HBITMAP dessin = ::CreateDIBSection(memoire, &description, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ ancienne = ::SelectObject(memoire, dessin);
    RECT tout = {0, 0, 16, 16};
    HBRUSH pinceau = ::CreateSolidBrush(fond);
    ::FillRect(memoire, &tout, pinceau);
    ::DeleteObject(pinceau);
    ImageList_Draw(fenetre->ImageListTriangles, image, memoire, 0, 0, ILD_TRANSPARENT);
    ::GdiFlush();
    const auto* debut = static_cast<const std::uint32_t*>(bits);
    // The pixels are copied out before the section is deleted, after which the bits pointer would
    // dangle.
    std::vector<std::uint32_t> pixels(debut, debut + 256);
    ::SelectObject(memoire, ancienne);
    ::DeleteObject(dessin);
    return pixels;
  };
  for (int image = 0; image < Description::NombreImages; ++image) {
    const auto attendus = Description::PixelsTriangle(image);
    const std::vector<std::uint32_t> surBlanc = dessine(image, RGB(255, 255, 255));
    const std::vector<std::uint32_t> surNoir = dessine(image, RGB(0, 0, 0));
    std::string differences;
    for (std::size_t i = 0; i < 256; ++i) {
      // A pixel that the description marks must stay grey over both grounds, and every other pixel
      // must show the ground through the mask.
      const std::uint32_t blanc = attendus[i] ? Description::GrisTriangle : 0xFFFFFFu;
      const std::uint32_t noir = attendus[i] ? Description::GrisTriangle : 0u;
      // Only the low 24 bits (the colour) are compared; the top byte of each 32-bit pixel is
      // ignored.
      if ((surBlanc[i] & 0xFFFFFFu) != blanc || (surNoir[i] & 0xFFFFFFu) != noir) {
        differences += " (" + std::to_string(i % 16) + ", " + std::to_string(i / 16) + ")";
      }
    }
    EXPECT_EQ(differences, "") << "image " << image;
  }
  ::DeleteDC(memoire);
  ::ReleaseDC(nullptr, ecranDc);
}

// The list view shares the triangles with the header; the window owns them and frees them once,
// when it goes. A list view that owned them too would free them when the window closes.
TEST_F(FenetrePrincipale, LaFermetureLaisseLesTrianglesALaFenetre) {
  auto fenetre = Cree(FTraces.Chemin());
  ASSERT_EQ(ImageList_GetImageCount(fenetre->ImageListTriangles), 3);
  ::SendMessageW(fenetre->ButtonFermer, BM_CLICK, 0, 0);
  ecran::Pompe();
  ASSERT_FALSE(fenetre->Ouverte());
  // The list's functions check their handle: a list already freed counts no image.
  EXPECT_EQ(ImageList_GetImageCount(fenetre->ImageListTriangles), 3);
}

TEST_F(FenetrePrincipale, MontreLesDatesEtLesLignesDuCodeSansFenetre) {
  std::string message;
  // The same loading as the window's, done without any window, to give the expected groups.
  const TGroupesAlertes groupes = ChargeGroupes(FTraces.Chemin(), message);
  ASSERT_EQ(groupes.size(), 2u);
  auto fenetre = Cree(FTraces.Chemin());
  EXPECT_TRUE(FBoites.Liste().empty());
  EXPECT_EQ(Dates(fenetre->ListBoxDateAlertes),
            (std::vector<std::string>{"05/03/2024 14:30:12", "06/03/2024 09:00:00"}));
  // The newest date is chosen and shown.
  EXPECT_EQ(::SendMessageW(fenetre->ListBoxDateAlertes, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(ecran::Texte(fenetre->LabelDetails), "Détails de l'alerte du 06/03/2024 09:00:00");
  EXPECT_EQ(LignesAffichees(fenetre->ListViewClientsAlerte),
            LignesAttendues(LignesDetails(*groupes[1])));
  EXPECT_EQ(LignesAffichees(fenetre->ListViewClientsAlerte)[0][0], "PC-été");
  // On first display the rows are marked ascending on the first column only.
  EXPECT_EQ(Marques(fenetre->ListViewClientsAlerte), "1000");

  // Choosing the older date swaps the label and the rows to group 0.
  CliqueDate(*fenetre, 0);
  EXPECT_EQ(ecran::Texte(fenetre->LabelDetails), "Détails de l'alerte du 05/03/2024 14:30:12");
  EXPECT_EQ(LignesAffichees(fenetre->ListViewClientsAlerte),
            LignesAttendues(LignesDetails(*groupes[0])));
}

TEST_F(FenetrePrincipale, LesMarquesEtLesLignesSuiventLesClics) {
  std::string message;
  const TGroupesAlertes groupes = ChargeGroupes(FTraces.Chemin(), message);
  auto fenetre = Cree(FTraces.Chemin());
  CliqueDate(*fenetre, 0);
  // Clicks one after the other: the column clicked, then the marks and the order expected.
  struct Cas {
    int Colonne;
    const char* Marques;
    bool Ascendant;
  };
  // A new column starts ascending, and a second click on the same column reverses it; image 1
  // marks ascending and image 2 descending.
  const Cas cas[] = {
      {0, "2000", false}, // the rows were marked ascending on "Stations" when shown
      {0, "1000", true},  {2, "0010", true}, {2, "0020", false},
      {3, "0001", true},  {1, "0100", true}, {1, "0200", false},
  };
  // Sorted in place click after click from the previous order, as the displayed rows are.
  std::vector<TLigneDetails> attendues = LignesDetails(*groupes[0]);
  for (const Cas& c : cas) {
    CliqueColonne(*fenetre, c.Colonne);
    TrieLignesDetails(attendues, c.Colonne, c.Ascendant);
    EXPECT_EQ(Marques(fenetre->ListViewClientsAlerte), c.Marques) << c.Colonne;
    EXPECT_EQ(LignesAffichees(fenetre->ListViewClientsAlerte), LignesAttendues(attendues))
        << c.Colonne;
  }
  // Choosing a date again rebuilds the rows in the group's order, marked on "Stations".
  CliqueDate(*fenetre, 0);
  // The earlier sort on column 1 is dropped: a date chosen again shows the group's own order with
  // the first column marked ascending.
  EXPECT_EQ(Marques(fenetre->ListViewClientsAlerte), "1000");
  EXPECT_EQ(LignesAffichees(fenetre->ListViewClientsAlerte),
            LignesAttendues(LignesDetails(*groupes[0])));
}

TEST_F(FenetrePrincipale, RepertoireAbsentDitSonMessageAvantLaFenetre) {
  auto fenetre = Cree(FTraces.Chemin() + "\\absent", false);
  // The box is shown with no owner window, since the window is still hidden when the directory is
  // read.
  ASSERT_EQ(FBoites.Liste().size(), 1u);
  EXPECT_EQ(FBoites.Liste()[0].Proprietaire, nullptr);
  EXPECT_FALSE(::IsWindowVisible(fenetre->Handle));
  fenetre->Montre();
  ecran::Pompe();
  // Once shown, the window has neither dates nor rows, a title without a date and no mark in any
  // header.
  EXPECT_EQ(::SendMessageW(fenetre->ListBoxDateAlertes, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(ListView_GetItemCount(fenetre->ListViewClientsAlerte), 0);
  EXPECT_EQ(ecran::Texte(fenetre->LabelDetails), "Détails de l'alerte");
  EXPECT_EQ(Marques(fenetre->ListViewClientsAlerte), "----");
}

TEST_F(FenetrePrincipale, TabulationDansLOrdreEtEchapFermeEnEnregistrantLeServeur) {
  auto fenetre = Cree(FTraces.Chemin());
  std::vector<HWND> ordre;
  for (const TControleListeClientsAlerte controle : Description::OrdreFocus) {
    ordre.push_back(fenetre->Controle(controle));
  }
  EXPECT_EQ(ordre[0], fenetre->ListBoxDateAlertes);
  EXPECT_EQ(::GetFocus(), ordre[0]);
  // Tab from the first control walks the controls exactly in the description's focus order.
  EXPECT_EQ(ecran::OrdreTabulation(fenetre->Handle, ordre[0]), ordre);

  NomServeur() = "SERVEUR-ECHAP";
  // Escape is sent to the list view, not to a button, and still closes the window.
  ecran::Touche(fenetre->ListViewClientsAlerte, VK_ESCAPE);
  EXPECT_FALSE(fenetre->Ouverte());
  ReinitialiseVariables();
  // Variables are reset and then reloaded from the registry, so the name can only come back if the
  // close wrote it.
  ChargeVariables(std::vector<std::string>{});
  EXPECT_EQ(NomServeur(), "SERVEUR-ECHAP");
}

// Enter presses the button that has the focus, and does nothing elsewhere (no default button).
TEST_F(FenetrePrincipale, EntreePresseLeBoutonActif) {
  struct Cas {
    TControleListeClientsAlerte Controle;
    bool Fermee;
  };
  const Cas cas[] = {
      {TControleListeClientsAlerte::ListBoxDateAlertes, false},
      {TControleListeClientsAlerte::ListViewClientsAlerte, false},
      {TControleListeClientsAlerte::ButtonFermer, true},
  };
  for (const Cas& c : cas) {
    // A fresh window for each case, since the Fermer case closes its window.
    auto fenetre = Cree(FTraces.Chemin());
    HWND controle = fenetre->Controle(c.Controle);
    ::SetFocus(controle);
    ecran::Touche(controle, VK_RETURN);
    EXPECT_EQ(!fenetre->Ouverte(), c.Fermee) << static_cast<int>(c.Controle);
  }
  EXPECT_TRUE(FBoites.Liste().empty());
}

TEST_F(FenetrePrincipale, ToutesLesFermeturesEnregistrentLeServeur) {
  struct Cas {
    const char* Nom;
    // Captureless lambdas convert to this plain function pointer.
    void (*Ferme)(TFormListeClientsAlerte&);
  };
  const Cas cas[] = {
      {"Fermer",
       [](TFormListeClientsAlerte& f) { ::SendMessageW(f.ButtonFermer, BM_CLICK, 0, 0); }},
      {"case de fermeture",
       [](TFormListeClientsAlerte& f) { ::SendMessageW(f.Handle, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Cas& c : cas) {
    auto fenetre = Cree(FTraces.Chemin());
    // A different name for each case, so a value stored by an earlier case cannot make a later one
    // pass.
    NomServeur() = std::string("SERVEUR-") + c.Nom;
    c.Ferme(*fenetre);
    ecran::Pompe();
    EXPECT_FALSE(fenetre->Ouverte()) << c.Nom;
    ReinitialiseVariables();
    ChargeVariables(std::vector<std::string>{});
    EXPECT_EQ(NomServeur(), std::string("SERVEUR-") + c.Nom);
  }
}

// While the test dialog is open: whether the main window took input and which window owns the
// dialog, then the dialog is closed.
struct DialogueOuvert {
  HWND Fenetre = nullptr;
  bool Vu = false;
  // Starts true so that the check that the main window was disabled fails if the callback never
  // recorded it.
  bool FenetreActive = true;
  HWND Proprietaire = nullptr;
};
DialogueOuvert gDialogue;

// Runs every 20 ms from inside the dialog's modal loop; it returns without acting until a visible
// TFormTester window exists.
void CALLBACK FermeLeDialogue(HWND, UINT, UINT_PTR minuterie, DWORD) {
  HWND dialogue = ::FindWindowW(L"TFormTester", nullptr);
  if (dialogue == nullptr || !::IsWindowVisible(dialogue)) {
    return;
  }
  ::KillTimer(nullptr, minuterie);
  gDialogue.Vu = true;
  gDialogue.FenetreActive = ::IsWindowEnabled(gDialogue.Fenetre) != FALSE;
  // GW_OWNER gives the window that owns the dialog, which must be the main window.
  gDialogue.Proprietaire = ::GetWindow(dialogue, GW_OWNER);
  ::PostMessageW(dialogue, WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST_F(FenetrePrincipale, TesterOuvreLeDialogueModalPuisRelitLHistorique) {
  int lectures = 0;
  TFormListeClientsAlerte fenetre({FTraces.Chemin()}, TReglagesTest{},
                                  [&](const std::string& repertoire, std::string& message) {
                                    ++lectures;
                                    return std::make_shared<const TGroupesAlertes>(
                                        ChargeGroupes(repertoire, message));
                                  });
  fenetre.Montre();
  ecran::Pompe();
  ASSERT_EQ(lectures, 1);
  // Takes the main window's handle and puts every other field back to its default.
  gDialogue = {fenetre.Handle};
  ::SetTimer(nullptr, 0, 20, FermeLeDialogue);
  // As a click on it or Space does, the button has the focus.
  ::SetFocus(fenetre.ButtonTest);
  ::SendMessageW(fenetre.ButtonTest, BM_CLICK, 0, 0);
  EXPECT_TRUE(gDialogue.Vu);
  // The main window was disabled while the modal dialog was up.
  EXPECT_FALSE(gDialogue.FenetreActive);
  // Owned, the dialog stays above the main window; closed, it hands the focus back.
  EXPECT_EQ(gDialogue.Proprietaire, fenetre.Handle);
  EXPECT_EQ(::GetFocus(), fenetre.ButtonTest);
  EXPECT_TRUE(::IsWindowEnabled(fenetre.Handle));
  EXPECT_EQ(::FindWindowW(L"TFormTester", nullptr), nullptr);
  // The history was read a second time after the dialog closed.
  EXPECT_EQ(lectures, 2);
  // Neither the dialog's opening nor its closing showed a message box.
  EXPECT_TRUE(FBoites.Liste().empty());
}

} // namespace
