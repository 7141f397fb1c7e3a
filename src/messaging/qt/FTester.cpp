#include "messaging/qt/FTester.h"

#include "platform/qt/ApplicationAlertes.h"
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

TFormTester::TFormTester(TReglagesTest reglages, QWidget* parent)
    : QDialog(parent), FPresentation(*this, reglages) {
  setWindowTitle(QStringLiteral("Teste la communication avec les \"Sentivo\""));
  setFont(platform::WindowFont());
  const platform::LayoutScale echelle = platform::ScaleForFont(font());
  setSizeGripEnabled(false);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFocusPolicy(Qt::StrongFocus);
  Memo1->setPlainText(QString::fromUtf8(
      "Un message d'alerte non visible par les utilisateurs sera envoyé vers tous les "
      "ordinateurs qui \n"
      "exécutent \"Sentivo\" afin de vérifier la connexion entre le serveur et ces ordinateurs.\n"
      "Vous pourrez ensuite consulter l'historique."));

  PanelBas = new QFrame(this);
  PanelBas->setFrameShape(QFrame::NoFrame);
  PanelBas->resize(echelle.Width(484), echelle.Height(41));

  Label1 = new QLabel(QStringLiteral("Nom serveur"), PanelBas);
  // The caption sizes itself to its text; a face wider than the designed one grows it to the
  // left, so that it never runs under the edit box.
  const QRect label = echelle.Rect(23, 14, 61, 13);
  const int largeurLabel = std::max(label.width(), Label1->sizeHint().width());
  Label1->setGeometry(std::max(0, label.right() + 1 - largeurLabel), label.y(), largeurLabel,
                      label.height());
  EditNomServeur = new QLineEdit(PanelBas);
  EditNomServeur->setGeometry(echelle.Rect(90, 11, 182, 21));
  ButtonTester =
      platform::MakeButton(PanelBas, QStringLiteral("Tester"), echelle.Rect(291, 9, 75, 25));
  ButtonFermer =
      platform::MakeButton(PanelBas, QStringLiteral("Fermer"), echelle.Rect(387, 9, 75, 25));

  setTabOrder(EditNomServeur, ButtonTester);
  setTabOrder(ButtonTester, ButtonFermer);
  setTabOrder(ButtonFermer, Memo1);
  EditNomServeur->setFocus();

  connect(ButtonTester, &QPushButton::clicked, this, [this] {
    platform::RunHandler([this] {
      FPresentation.ButtonTesterClick(platform::AnsiFromQString(EditNomServeur->text()));
    });
  });
  connect(ButtonFermer, &QPushButton::clicked, this, [this] { FPresentation.ButtonFermerClick(); });

  resize(echelle.Width(484), echelle.Height(100));
  if (const QScreen* ecran = QGuiApplication::primaryScreen()) {
    const QRect zone = ecran->availableGeometry();
    move(zone.x() + (zone.width() - width()) / 2, zone.y() + (zone.height() - height()) / 2);
  }
  EditNomServeur->setText(platform::QStringFromAnsi(FPresentation.FormCreate()));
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
  FPresentation.FormClose();
  QDialog::done(resultat);
}

void TFormTester::closeEvent(QCloseEvent* event) {
  if (!FPresentation.FormCloseQuery()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// PanelBas is docked at the bottom and the memo fills what is left above it.
void TFormTester::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int hauteurPanel = PanelBas->height();
  PanelBas->setGeometry(0, std::max(0, height() - hauteurPanel), width(), hauteurPanel);
  Memo1->setGeometry(0, 0, width(), std::max(0, height() - hauteurPanel));
}

void TFormTester::keyPressEvent(QKeyEvent* event) {
  // Without a cancel button, Escape does not close the dialog.
  if (event->key() == Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  QDialog::keyPressEvent(event);
}
