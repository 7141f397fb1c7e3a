#pragma once

#include "messaging/DescriptionTester.h"
#include "messaging/Tester.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The test dialog over Qt Widgets: builds the controls, hands their events to the dialog's
// behaviour (TTester) and shows what it asks for.
class TFormTester : public QDialog, private TVueTester {
  Q_OBJECT

public:
  /// The tests of this dialog go where reglages says.
  explicit TFormTester(TReglagesTest reglages, QWidget* parent = nullptr);
  ~TFormTester() override;

  QPlainTextEdit* Memo1;
  QFrame* PanelBas;
  QLabel* Label1;
  QLineEdit* EditNomServeur;
  QPushButton* ButtonTester;
  QPushButton* ButtonFermer;

  const TTester& Presentation() const { return FPresentation; }
  /// The control of the description's name.
  QWidget* Controle(TControleTester controle) const;

  /// Closes the dialog, unless a test is running: the close then waits for its end.
  void done(int resultat) override;

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void MontreMessage(const std::string& texte) override;
  void LaisseEchec(std::exception_ptr echec) override;
  void Ferme() override;

  TTester FPresentation;
};
