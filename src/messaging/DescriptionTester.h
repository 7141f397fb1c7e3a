#pragma once

#include "layout/Description.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The controls of the test dialog that take the keyboard focus.
enum class TControleTester {
  EditNomServeur,
  ButtonTester,
  ButtonFermer,
  Memo1,
};

// The test dialog as designed, once for both views: its caption and size, centred on the
// screen; the read-only memo that explains the test and fills the client area above PanelBas,
// docked at the bottom with the caption, the edit box and the two buttons; the focus order and
// the keys.
struct TDescriptionTester {
  static constexpr std::string_view Titre = "Teste la communication avec les \"Sentivo\"";
  static constexpr int LargeurClient = 484;
  static constexpr int HauteurClient = 100;
  static constexpr int HauteurPanelBas = 41;

  /// The explanation, one line each; the first ends with a blank.
  static constexpr std::array<std::string_view, 3> LignesMemo = {
      "Un message d'alerte non visible par les utilisateurs sera envoyé vers tous les "
      "ordinateurs qui ",
      "exécutent \"Sentivo\" afin de vérifier la connexion entre le serveur et ces ordinateurs.",
      "Vous pourrez ensuite consulter l'historique.",
  };

  // The controls of PanelBas.
  static constexpr TControle Label1 = {
      "Nom serveur", {23, 14, 61, 13}, TAlignement::Gauche, /*GranditAGauche=*/true};
  static constexpr TBornes EditNomServeur = {90, 11, 182, 21};
  static constexpr TControle ButtonTester = {"Tester", {291, 9, 75, 25}};
  static constexpr TControle ButtonFermer = {"Fermer", {387, 9, 75, 25}};

  /// Where Tab goes, from the control that has the focus when the dialog opens.
  static constexpr std::array<TControleTester, 4> OrdreFocus = {
      TControleTester::EditNomServeur, TControleTester::ButtonTester, TControleTester::ButtonFermer,
      TControleTester::Memo1};
  /// Enter presses the push button that has the focus and does nothing elsewhere: the dialog has
  /// no default button.
  static constexpr bool EntreePresseLeBoutonActif = true;
  /// No cancel button: Escape does nothing.
  static constexpr std::optional<TControleTester> BoutonEchap = std::nullopt;

  /// The explanation as the memo shows it, its lines joined by the toolkit's line break.
  static std::string TexteMemo(std::string_view finDeLigne) {
    std::string texte;
    for (std::size_t i = 0; i < LignesMemo.size(); ++i) {
      texte += i > 0 ? std::string(finDeLigne) : std::string();
      texte += LignesMemo[i];
    }
    return texte;
  }
};
