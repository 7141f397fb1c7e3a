#pragma once

#include "layout/Description.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <string_view>

class QLabel;
class QPushButton;
class QWidget;

namespace platform {

// What the two windows share on the screen: their font, and the factor by which their designed
// geometry grows when that font is wider or taller than the one it was drawn for.

/// "Tahoma" at 8 points where the system has it; elsewhere the sans-serif face at Tahoma's
/// character height of 11 pixels.
QFont WindowFont();

/// The factors that turn a designed geometry (Tahoma 8 points at 96 dots per inch) into one in
/// which every text of the font fits, as Windows scales a dialog by its font. Never below 1, so
/// that with Tahoma, or a narrower face, the windows keep their designed sizes.
struct LayoutScale {
  double X = 1.0;
  double Y = 1.0;

  int Width(int designed) const;
  int Height(int designed) const;
  QRect Rect(int x, int y, int width, int height) const;
  QRect Rect(const TBornes& bounds) const;
};

/// The scale for a font: its widths of letters and of digits against Tahoma's, and its line
/// height against the designed 13 pixels; the widest of the two widths decides across.
LayoutScale ScaleForFont(const QFont& font);

/// The toolkit's alignment for a described one (horizontal only).
Qt::Alignment Alignment(TAlignement alignment);

/// A described text, written in UTF-8 in the sources, as the widgets show it.
QString TextFromUtf8(std::string_view utf8);

/// A push button of the windows at its described bounds, scaled, with its caption. Neither window
/// has a default button: Enter presses the button only when it has the focus and enterPresses
/// is set, and never another one.
QPushButton* MakeButton(QWidget* parent, const TControle& button, const LayoutScale& scale,
                        bool enterPresses);

/// A label of one line at its described bounds, scaled, with its caption and alignment; one that
/// grows to the left (GranditAGauche) is widened to its text in the window's face.
QLabel* MakeLabel(QWidget* parent, const TControle& label, const LayoutScale& scale);

} // namespace platform
