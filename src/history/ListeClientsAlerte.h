#pragma once

#include "history/GroupesAlertes.h"
#include "history/HistoriqueAlertes.h"
#include "history/TriDetails.h"
#include "settings/ReglagesTest.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the main window asks of the toolkit that shows it. The window's behaviour calls it after
// each change of what is shown; texts are Windows-1252.
class TVueListeClientsAlerte {
public:
  virtual ~TVueListeClientsAlerte() = default;

  /// The items of the date list were replaced, and the selected date set by the program (no
  /// click follows from it).
  virtual void DatesChangees() = 0;
  /// The details caption and the rows were replaced.
  virtual void DetailsChanges() = 0;
  /// The rows were sorted: the row at place i before now stands at nouvellePlace[i].
  virtual void LignesTriees(const std::vector<std::size_t>& nouvellePlace) = 0;
  /// The images of the column headers changed.
  virtual void MarquesChangees() = 0;
  /// A simple modal box with an OK button.
  virtual void MontreMessage(const std::string& texte) = 0;
  /// Creates the test dialog without owner with these settings, shows it modally and destroys
  /// it once it has closed.
  virtual void MontreTest(const TReglagesTest& reglages) = 0;
  /// Asks the window to close, by the same road as its close box (FormCloseQuery follows).
  virtual void Ferme() = 0;
};

// The main window's behaviour, without any toolkit: the send dates of the alerts, the chosen
// one's rows and their sort marks, and what each button, pick and column click does. A view
// builds the controls, forwards their events here and shows the state it reads back.
class TListeClientsAlerte {
public:
  /// What a refresh reads: the groups of a trace directory and the loader's message. The groups
  /// may be the loader's own, read in place until the next refresh.
  using TChargeGroupes = std::function<std::shared_ptr<const TGroupesAlertes>(
      const std::string& repertoire, std::string& message)>;

  /// The settings are decided from arguments, the program's own (ANSI); the test dialog of
  /// "Tester..." uses reglagesTest; a refresh reads through chargeGroupes, by default a history
  /// of the window's own that reads only what changed since the last refresh.
  TListeClientsAlerte(TVueListeClientsAlerte& vue, std::vector<std::string> arguments,
                      TReglagesTest reglagesTest,
                      TChargeGroupes chargeGroupes = RafraichissementIncremental());

  // Events of the window.
  /// The window has been created: the settings are loaded and the history is read.
  void FormCreate();
  /// The window is asked to close, by any means: the server name is stored; always true.
  bool FormCloseQuery();
  void ButtonActualiserClick();
  /// Opens the test dialog and reads the history again once it has closed.
  void ButtonTestClick();
  /// "Fermer", and Escape, which presses it.
  void ButtonFermerClick();
  /// The user picked the date at index (-1: none), by mouse or keyboard, the current one too.
  void ListBoxDateAlertesClick(int index);
  /// A click on the header of a column (0 to 3; others do nothing).
  void ListViewClientsAlerteColumnClick(int colonne);

  // Operations of the window.
  void Actualise();
  void VideGroupes();
  void AfficheGroupe(int index);
  void RemplitDetails(const GroupeAlerte& groupe);
  void MarqueColonneTriee(int colonne, bool ascendant);

  // What the window shows.
  std::size_t NombreDates() const { return FGroupes ? FGroupes->size() : 0; }
  std::string_view TexteDate(std::size_t index) const { return (*FGroupes)[index]->DateTexte; }
  /// The selected date, -1 when none.
  int DateChoisie() const { return FDateChoisie; }
  /// "Détails de l'alerte", or with " du " and the shown date.
  const std::string& LibelleDetails() const { return FLibelleDetails; }
  const std::vector<TLigneDetails>& Lignes() const { return FLignes; }
  /// Image of a column header: -1 none, 0 blank, 1 sorted ascending, 2 descending.
  int ImageColonne(int colonne) const { return FImagesColonnes[colonne]; }

  /// Left edges of the three buttons, centred in a panel of that width with gaps of 12 and
  /// never left of 0.
  static std::array<int, 3> PositionsBoutons(int largeurPanel, const std::array<int, 3>& largeurs);

private:
  TVueListeClientsAlerte& FVue;
  std::vector<std::string> FArguments;
  TReglagesTest FReglagesTest;
  TChargeGroupes FChargeGroupes;
  std::shared_ptr<const TGroupesAlertes> FGroupes; // null when none
  int FDateChoisie = -1;
  std::string FLibelleDetails;
  std::vector<TLigneDetails> FLignes;
  std::array<int, 4> FImagesColonnes = {-1, -1, -1, -1};
};
