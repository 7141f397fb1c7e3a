/*
 * Builds the test dialog in Qt Widgets from the TDescriptionTester layout, scaled to the dialog's
 * font, and routes its button clicks to the TTester behaviour held in FPresentation. The dialog
 * also serves as that behaviour's view, answering MontreMessage, LaisseEchec and Ferme. Both done
 * and closeEvent ask FormCloseQuery first, so no path closes the dialog while the behaviour
 * refuses it. FormCreate runs only at the end of construction, when EditNomServeur exists to take
 * the server name it returns.
 */
#include "messaging/qt/FTester.h"

#include "platform/qt/Application.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/WindowLayout.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <array>

namespace {

using Description = TDescriptionTester;

} // namespace

TFormTester::TFormTester(TReglagesTest reglages, QWidget* parent)
    : QDialog(parent), FPresentation(*this, reglages) {
  setWindowTitle(platform::TextFromUtf8(Description::Titre));
  setFont(platform::WindowFont());
  // Every position and size below is derived from this scale, so the layout follows the chosen
  // font.
  const platform::LayoutScale echelle = platform::ScaleForFont(font());
  setSizeGripEnabled(false);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFocusPolicy(Qt::StrongFocus);
  // Lines are joined with "\n" here; the Win32 dialog builds the same text with "\r\n".
  Memo1->setPlainText(platform::TextFromUtf8(Description::TexteMemo("\n")));

  PanelBas = new QFrame(this);
  PanelBas->setFrameShape(QFrame::NoFrame);
  PanelBas->resize(echelle.Width(Description::LargeurClient),
                   echelle.Height(Description::HauteurPanelBas));

  Label1 = platform::MakeLabel(PanelBas, Description::Label1, echelle);
  EditNomServeur = new QLineEdit(PanelBas);
  EditNomServeur->setGeometry(echelle.Rect(Description::EditNomServeur));
  constexpr bool entree = Description::EntreePresseLeBoutonActif;
  ButtonTester = platform::MakeButton(PanelBas, Description::ButtonTester, echelle, entree);
  ButtonFermer = platform::MakeButton(PanelBas, Description::ButtonFermer, echelle, entree);

  // Chains consecutive pairs: n entries give n-1 setTabOrder calls, from the first entry to the
  // last.
  for (std::size_t i = 1; i < Description::OrdreFocus.size(); ++i) {
    setTabOrder(Controle(Description::OrdreFocus[i - 1]), Controle(Description::OrdreFocus[i]));
  }
  Controle(Description::OrdreFocus[0])->setFocus();

  connect(ButtonTester, &QPushButton::clicked, this, [this] {
    platform::RunHandler([this] {
      // The typed name is converted to ANSI text before the behaviour sees it.
      FPresentation.ButtonTesterClick(platform::AnsiFromQString(EditNomServeur->text()));
    });
  });
  connect(ButtonFermer, &QPushButton::clicked, this, [this] { FPresentation.ButtonFermerClick(); });

  resize(echelle.Width(Description::LargeurClient), echelle.Height(Description::HauteurClient));
  if (const QScreen* ecran = QGuiApplication::primaryScreen()) {
    const QRect zone = ecran->availableGeometry();
    // Centres on the primary screen's usable area: with x 0, width 1920 and a 600-wide dialog, x
    // is 660. Without a primary screen the position is left to Qt.
    move(zone.x() + (zone.width() - width()) / 2, zone.y() + (zone.height() - height()) / 2);
  }
  // The server name shown at start comes from the behaviour's FormCreate.
  EditNomServeur->setText(platform::QStringFromAnsi(FPresentation.FormCreate()));
}

QWidget* TFormTester::Controle(TControleTester controle) const {
  // In the order of the description's controls.
  const std::array<QWidget*, 4> controles = {EditNomServeur, ButtonTester, ButtonFermer, Memo1};
  // The enumeration's value is the index, so this array must list controls in the enumeration's
  // order.
  return controles[static_cast<std::size_t>(controle)];
}

TFormTester::~TFormTester() = default;

void TFormTester::MontreMessage(const std::string& texte) {
  platform::ShowMessage(this, platform::QStringFromAnsi(texte));
}

void TFormTester::LaisseEchec(std::exception_ptr echec) {
  platform::ReportUnhandledFailure(std::move(echec));
}

void TFormTester::Ferme() {
  close();
}

void TFormTester::done(int resultat) {
  if (!FPresentation.FormCloseQuery())
    return;
  // FormClose runs before QDialog::done hides the dialog; a refused query leaves the dialog open
  // and untouched.
  FPresentation.FormClose();
  QDialog::done(resultat);
}

void TFormTester::closeEvent(QCloseEvent* event) {
  if (!FPresentation.FormCloseQuery()) {
    event->ignore();
    return;
  }
  // QDialog's own handling rejects a visible dialog, which goes through done, where FormClose
  // runs.
  QDialog::closeEvent(event);
}

// PanelBas is docked at the bottom and the memo fills what is left above it.
void TFormTester::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int hauteurPanel = PanelBas->height();
  // The clamp keeps the panel on screen when the dialog is shorter than the panel: at height 100
  // with a 150-high panel it sits at 0 and the memo gets height 0.
  PanelBas->setGeometry(0, std::max(0, height() - hauteurPanel), width(), hauteurPanel);
  Memo1->setGeometry(0, 0, width(), std::max(0, height() - hauteurPanel));
}

void TFormTester::keyPressEvent(QKeyEvent* event) {
  // Escape presses the cancel button, if the dialog has one, and never closes it otherwise.
  if (event->key() == Qt::Key_Escape) {
    if (Description::BoutonEchap) {
      static_cast<QPushButton*>(Controle(*Description::BoutonEchap))->click();
      return;
    }
    // QWidget's handler rather than QDialog's, because QDialog would reject the dialog on Escape.
    QWidget::keyPressEvent(event);
    return;
  }
  // Every other key, Enter included, gets QDialog's default-button handling.
  QDialog::keyPressEvent(event);
}
