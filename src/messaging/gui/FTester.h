#pragma once

#include "messaging/TestConnexion.h"
#include "messaging/UClientIndySimple.h"

#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The dialog in which the user names the alert server and has it send the invisible test
// alert to every computer that runs the client program; it tells how many were reached.
class TFormTester : public QDialog {
  Q_OBJECT

public:
  /// The tests of this dialog go where reglages says: the product gives the alert server's
  /// port and the 15000 ms read time-out.
  explicit TFormTester(TReglagesTest reglages, QWidget* parent = nullptr);
  ~TFormTester() override;

  QPlainTextEdit* Memo1;
  QFrame* PanelBas;
  QLabel* Label1;
  QLineEdit* EditNomServeur;
  QPushButton* ButtonTester;
  QPushButton* ButtonFermer;

  void FormCreate();
  void ButtonTesterClick();
  void ButtonFermerClick();
  /// Runs whenever the dialog closes: the request client goes with its connection.
  void FormClose();

  /// The request client of the dialog, none before the first test.
  TClientIndySimple* ClientTest() const { return FClientTest.get(); }
  bool TestEnCours() const { return FTestEnCours; }

  /// Closes the dialog, unless a test is running: the close then waits for its end.
  void done(int resultat) override;

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  std::unique_ptr<TClientIndySimple> FClientTest;
  TReglagesTest FReglages;
  bool FTestEnCours = false;
  bool FFermetureDemandee = false;
};
