#pragma once

#include <QFont>
#include <QRect>
#include <QString>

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
};

/// The scale for a font: its widths of letters and of digits against Tahoma's, and its line
/// height against the designed 13 pixels; the widest of the two widths decides across.
LayoutScale ScaleForFont(const QFont& font);

/// A push button of the windows: placed at bounds, and never pressed by Enter, as neither
/// window has a default button.
QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& bounds);

} // namespace platform
