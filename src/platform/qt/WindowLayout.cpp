#include "platform/qt/WindowLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QString kDigits = QStringLiteral("0123456789");
// Tahoma at 11 pixels: advance of the 52 letters, of the 10 digits, and the designed line.
constexpr double kTahomaLetters = 313.0;
constexpr double kTahomaDigits = 60.0;
constexpr double kDesignedLine = 13.0;

} // namespace

QFont WindowFont() {
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    return QFont(QStringLiteral("Tahoma"), 8);
  }
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

int LayoutScale::Width(int designed) const {
  return static_cast<int>(std::lround(designed * X));
}

int LayoutScale::Height(int designed) const {
  return static_cast<int>(std::lround(designed * Y));
}

QRect LayoutScale::Rect(int x, int y, int width, int height) const {
  return {Width(x), Height(y), Width(width), Height(height)};
}

LayoutScale ScaleForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  const double across = std::max(metrics.horizontalAdvance(kLetters) / kTahomaLetters,
                                 metrics.horizontalAdvance(kDigits) / kTahomaDigits);
  LayoutScale scale;
  scale.X = std::max(1.0, across);
  scale.Y = std::max(1.0, metrics.height() / kDesignedLine);
  return scale;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& bounds) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(bounds);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

} // namespace platform
