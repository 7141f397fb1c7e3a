/*
 * Builds the windows' Qt widgets from their described geometry. WindowFont picks the face, and
 * ScaleForFont measures it against Tahoma's designed metrics to give a LayoutScale. MakeButton and
 * MakeLabel then place each described control at its bounds multiplied by that scale. Captions
 * arrive as UTF-8 and become QString, and described alignments map onto Qt flags, with the top
 * edge added for labels.
 */
#include "platform/qt/WindowLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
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

// A push button that Enter presses while it has the focus (a default button of a dialog aside,
// Qt leaves Enter to the window).
class EnterPressedButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  // Return and the keypad Enter both click the button and are accepted, so the key does not travel
  // on to the parent window; every other key, Space included, keeps the button's usual handling.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      event->accept();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

} // namespace

QFont WindowFont() {
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    return QFont(QStringLiteral("Tahoma"), 8);
  }
  // Without Tahoma, the system's general font is sized in pixels rather than points, so its height
  // matches the designed 11 pixels whatever the screen's resolution.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

int LayoutScale::Width(int designed) const {
  // Rounded to the nearest pixel: with X at 1.1, a designed 100 becomes 110, and 15 becomes 17
  // because 16.5 rounds away from zero.
  return static_cast<int>(std::lround(designed * X));
}

int LayoutScale::Height(int designed) const {
  return static_cast<int>(std::lround(designed * Y));
}

QRect LayoutScale::Rect(int x, int y, int width, int height) const {
  return {Width(x), Height(y), Width(width), Height(height)};
}

QRect LayoutScale::Rect(const TBornes& bounds) const {
  return Rect(bounds.Gauche, bounds.Haut, bounds.Largeur, bounds.Hauteur);
}

LayoutScale ScaleForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  // A face whose letters advance 344 pixels against Tahoma's 313 gives 1.099; if its digits take
  // 60 pixels, that ratio is 1.0, so X becomes 1.099.
  const double across = std::max(metrics.horizontalAdvance(kLetters) / kTahomaLetters,
                                 metrics.horizontalAdvance(kDigits) / kTahomaDigits);
  LayoutScale scale;
  scale.X = std::max(1.0, across);
  scale.Y = std::max(1.0, metrics.height() / kDesignedLine);
  return scale;
}

Qt::Alignment Alignment(TAlignement alignment) {
  switch (alignment) {
  case TAlignement::Centre:
    return Qt::AlignHCenter;
  case TAlignement::Droite:
    return Qt::AlignRight;
  case TAlignement::Gauche:
    break;
  }
  return Qt::AlignLeft;
}

QString TextFromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QPushButton* MakeButton(QWidget* parent, const TControle& button, const LayoutScale& scale,
                        bool enterPresses) {
  const QString caption = TextFromUtf8(button.Texte);
  auto* made =
      enterPresses ? new EnterPressedButton(caption, parent) : new QPushButton(caption, parent);
  made->setGeometry(scale.Rect(button.Bornes));
  made->setAutoDefault(false);
  made->setDefault(false);
  return made;
}

QLabel* MakeLabel(QWidget* parent, const TControle& label, const LayoutScale& scale) {
  auto* made = new QLabel(TextFromUtf8(label.Texte), parent);
  made->setTextFormat(Qt::PlainText);
  made->setAlignment(Alignment(label.Alignement) | Qt::AlignTop);
  const QRect bounds = scale.Rect(label.Bornes);
  if (label.GranditAGauche) {
    const TBornes widened = ElargieAGauche(
        {bounds.x(), bounds.y(), bounds.width(), bounds.height()}, made->sizeHint().width());
    made->setGeometry(widened.Gauche, widened.Haut, widened.Largeur, widened.Hauteur);
  } else {
    made->setGeometry(bounds);
  }
  return made;
}

} // namespace platform
