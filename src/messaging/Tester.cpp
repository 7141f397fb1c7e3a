#include "messaging/Tester.h"

#include "settings/Variables.h"

#include <utility>

TTester::TTester(TVueTester& vue, TReglagesTest reglages) : FVue(vue), FReglages(reglages) {}

std::string TTester::FormCreate() const {
  return NomServeur();
}

void TTester::ButtonTesterClick(std::string_view saisie) {
  // Input is dropped while a test runs; this only guards against a click that slips through.
  if (FTestEnCours) {
    return;
  }
  bool reussi = false;
  FTestEnCours = true;
  try {
    const TResultatTest resultat = TesteConnexion(saisie, FClientTest, FReglages);
    FTestEnCours = false;
    FVue.MontreMessage(resultat.Message);
    reussi = resultat.Issue == TIssueTest::Reussi;
  } catch (...) {
    FTestEnCours = false;
    FVue.LaisseEchec(std::current_exception());
  }
  // A close asked for during the test takes effect now, whatever the test's outcome.
  const bool fermetureDemandee = std::exchange(FFermetureDemandee, false);
  if (reussi || fermetureDemandee) {
    FVue.Ferme();
  }
}

void TTester::ButtonFermerClick() {
  FVue.Ferme();
}

bool TTester::FormCloseQuery() {
  if (FTestEnCours) {
    FFermetureDemandee = true;
    return false;
  }
  return true;
}

void TTester::FormClose() {
  FClientTest.reset();
}
