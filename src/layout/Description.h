#pragma once

#include <algorithm>
#include <string_view>

// The vocabulary in which each window is described once, without any toolkit, beside its
// behaviour: the Qt view and the Win32 view render the same description and add only what their
// toolkit needs. Lengths are designed pixels (96 dots per inch, Tahoma 8 points), which each view
// scales to its screen and its font; texts are the program's literals in UTF-8, as the sources
// write them (platform::Ansi gives the program's form).

/// A rectangle: left, top, width and height.
struct TBornes {
  int Gauche = 0;
  int Haut = 0;
  int Largeur = 0;
  int Hauteur = 0;

  constexpr int Droite() const { return Gauche + Largeur; }
  constexpr int Bas() const { return Haut + Hauteur; }
  friend constexpr bool operator==(const TBornes&, const TBornes&) = default;
};

enum class TAlignement { Gauche, Centre, Droite };

/// A control that shows a text at designed bounds: a label or a push button.
struct TControle {
  std::string_view Texte;
  TBornes Bornes;
  TAlignement Alignement = TAlignement::Gauche;
  /// The control sizes itself to its text when the face draws it wider than designed, and grows
  /// to the left, so that it never runs under what stands at its right (ElargieAGauche).
  bool GranditAGauche = false;
};

/// A column of a list in report style.
struct TColonne {
  std::string_view Titre;
  int Largeur = 0;
  TAlignement Alignement = TAlignement::Gauche;
};

/// Bounds (in any unit) widened to a text of that width, their right edge kept, never left of 0.
constexpr TBornes ElargieAGauche(const TBornes& bornes, int largeurTexte) {
  const int largeur = std::max(bornes.Largeur, largeurTexte);
  return {std::max(0, bornes.Droite() - largeur), bornes.Haut, largeur, bornes.Hauteur};
}
