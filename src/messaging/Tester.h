#pragma once

#include "messaging/TestConnexion.h"
#include "messaging/UClientIndySimple.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

// What the test dialog asks of the toolkit that shows it; texts are Windows-1252.
class TVueTester {
public:
  virtual ~TVueTester() = default;

  /// A simple modal box with an OK button.
  virtual void MontreMessage(const std::string& texte) = 0;
  /// A failure that the test lets through: the toolkit's error box for a failure that an event
  /// handler leaves unhandled shows it ("Read timed out."); the dialog stays open.
  virtual void LaisseEchec(std::exception_ptr echec) = 0;
  /// Closes the dialog, by the same road as its close box (FormCloseQuery follows).
  virtual void Ferme() = 0;
};

// The test dialog's behaviour, without any toolkit: the name shown at the start, the test run by
// "Tester" and its messages, the request client kept from one test to the next, and a close
// asked for during a test, which waits for the test's end.
class TTester {
public:
  /// The tests go where reglages says: the product gives the alert server's port and the
  /// 15000 ms read time-out.
  TTester(TVueTester& vue, TReglagesTest reglages);

  /// The text that the server name's edit box starts with: the current server name.
  std::string FormCreate() const;
  /// "Tester" pressed with the name as typed: the trimmed name becomes the server name, the test
  /// runs, its message is shown, and a success closes the dialog.
  void ButtonTesterClick(std::string_view saisie);
  void ButtonFermerClick();
  /// The dialog is asked to close, by any means: refused while a test runs, the close is then
  /// done once the test has ended.
  bool FormCloseQuery();
  /// The dialog closes: the request client goes with its connection.
  void FormClose();

  /// The request client of the dialog, none before the first test.
  TClientIndySimple* ClientTest() const { return FClientTest.get(); }
  bool TestEnCours() const { return FTestEnCours; }

private:
  TVueTester& FVue;
  TReglagesTest FReglages;
  std::unique_ptr<TClientIndySimple> FClientTest;
  bool FTestEnCours = false;
  bool FFermetureDemandee = false;
};
