#pragma once

#include "layout/Description.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

/// The controls of the main window that take the keyboard focus.
enum class TControleListeClientsAlerte {
  ListBoxDateAlertes,
  ListViewClientsAlerte,
  ButtonActualiser,
  ButtonTest,
  ButtonFermer,
};

// The main window as designed, once for both views: its caption and size, the panels that the
// alignment docks (the top splitter, the bottom panel, the top panel that fills the rest, split
// into the dates' panel, a splitter and the details' panel), the labels docked at the top of
// their panel above the lists that fill the rest, the columns of the details, the buttons
// (centred by TListeClientsAlerte::PositionsBoutons at each resize), the focus order, the keys
// and the sort triangles of the column headers.
struct TDescriptionListeClientsAlerte {
  static constexpr std::string_view Titre = "Historique des alertes envoyées";
  static constexpr int LargeurClient = 737;
  static constexpr int HauteurClient = 355;
  /// Thickness of both splitters: Splitter2 above everything, Splitter1 between the panels.
  static constexpr int EpaisseurSeparateur = 3;
  static constexpr int HauteurPanelBas = 41;
  /// Width of PanelHautGauche until Splitter1 is dragged.
  static constexpr int LargeurPanelHautGauche = 185;

  /// The labels sit at the top of their panel with margins of MargeLibelle across and
  /// MargeLibelleHaut above and below; their bounds are those of the designed window. The lists
  /// fill their panel below them, from DessousLibelles down.
  static constexpr int MargeLibelle = 3;
  static constexpr int MargeLibelleHaut = 6;
  static constexpr int DessousLibelles = 25;
  static constexpr TControle Label1 = {
      "Date d'envoi de l'alerte", {3, 6, 179, 13}, TAlignement::Centre};
  /// Its first caption, which the behaviour rewrites with the date shown.
  static constexpr TControle LabelDetails = {
      "Détails de l'alerte", {3, 6, 543, 13}, TAlignement::Centre};
  static constexpr int HauteurElementDate = 13;

  static constexpr std::array<TColonne, 4> Colonnes = {{
      {"Stations", 120, TAlignement::Gauche},
      {"IP", 80, TAlignement::Gauche},
      {"Utilisateurs", 200, TAlignement::Gauche},
      {"Date alerte vue", 120, TAlignement::Gauche},
  }};

  /// The buttons of PanelBas; their left edges are replaced at each resize.
  static constexpr TControle ButtonActualiser = {"Actualiser", {239, 9, 75, 25}};
  static constexpr TControle ButtonTest = {"Tester...", {332, 9, 75, 25}};
  static constexpr TControle ButtonFermer = {"Fermer", {435, 9, 75, 25}};

  /// Where Tab goes, from the control that has the focus when the window opens.
  static constexpr std::array<TControleListeClientsAlerte, 5> OrdreFocus = {
      TControleListeClientsAlerte::ListBoxDateAlertes,
      TControleListeClientsAlerte::ListViewClientsAlerte,
      TControleListeClientsAlerte::ButtonActualiser, TControleListeClientsAlerte::ButtonTest,
      TControleListeClientsAlerte::ButtonFermer};
  /// Enter presses the push button that has the focus and does nothing elsewhere: the window has
  /// no default button.
  static constexpr bool EntreePresseLeBoutonActif = true;
  /// The cancel button, which Escape presses.
  static constexpr std::optional<TControleListeClientsAlerte> BoutonEchap =
      TControleListeClientsAlerte::ButtonFermer;

  /// The images of ImageListTriangles, 16 x 16: 0 blank (every row's image, and the headers of
  /// the columns not sorted on), 1 a grey triangle pointing up (sorted ascending), 2 the same
  /// pointing down (descending).
  static constexpr int NombreImages = 3;
  static constexpr int TailleImage = 16;
  /// The triangle's grey, 0xRRGGBB.
  static constexpr std::uint32_t GrisTriangle = 0x808080;
  /// Widths of the triangle pointing up, from its top row (3) down, centred on column 7.
  static constexpr int HautTriangle = 3;
  static constexpr int AxeTriangle = 7;
  static constexpr std::array<int, 10> LargeursTriangle = {1, 3, 3, 5, 5, 7, 7, 9, 9, 11};

  /// One image as its pixels, row by row from the top: true where the image is grey, false where
  /// it is transparent. Any index but 1 and 2 gives the blank image.
  static constexpr std::array<bool, TailleImage * TailleImage> PixelsTriangle(int index) {
    std::array<bool, TailleImage* TailleImage> pixels = {};
    if (index != 1 && index != 2) {
      return pixels;
    }
    const int nombre = static_cast<int>(LargeursTriangle.size());
    for (int i = 0; i < nombre; ++i) {
      // Image 2 is image 1 mirrored top to bottom.
      const int ligne = index == 1 ? HautTriangle + i : HautTriangle + nombre - 1 - i;
      const int demi = (LargeursTriangle[static_cast<std::size_t>(i)] - 1) / 2;
      for (int colonne = AxeTriangle - demi; colonne <= AxeTriangle + demi; ++colonne) {
        pixels[static_cast<std::size_t>(ligne * TailleImage + colonne)] = true;
      }
    }
    return pixels;
  }
};
