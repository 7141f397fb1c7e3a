#pragma once

#include "history/DescriptionListeClientsAlerte.h"
#include "history/ListeClientsAlerte.h"
#include "platform/win32ui/Controls.h"

#include <array>
#include <commctrl.h>

// The main window over native Win32 controls: builds the controls, hands their events to the
// window's behaviour (TListeClientsAlerte) and shows its state. The rows of the details list are
// drawn straight from the behaviour's rows, so that a group of any size costs no copy.
class TFormListeClientsAlerte : private TVueListeClientsAlerte {
public:
  /// Creates the window hidden, decides the settings from the program's arguments (ANSI) and
  /// reads the history: a message of the refresh is shown now, before the window. The test
  /// dialog that "Tester..." opens uses reglagesTest; a refresh reads through chargeGroupes, by
  /// default a history of the window's own that reads only what changed since the last refresh.
  TFormListeClientsAlerte(
      std::vector<std::string> arguments, TReglagesTest reglagesTest,
      TListeClientsAlerte::TChargeGroupes chargeGroupes = RafraichissementIncremental());
  ~TFormListeClientsAlerte() override;
  TFormListeClientsAlerte(const TFormListeClientsAlerte&) = delete;
  TFormListeClientsAlerte& operator=(const TFormListeClientsAlerte&) = delete;

  /// Shows the window.
  void Montre(int commandeAffichage = SW_SHOWNORMAL);
  /// Makes the window the program's: closing it ends the message loop.
  void TermineLeProgrammeALaFermeture() { FProgrammePrincipal = true; }
  /// Whether the window is still there (closing destroys it).
  bool Ouverte() const { return ::IsWindow(Handle) != FALSE; }

  TListeClientsAlerte& Presentation() { return FPresentation; }
  /// The control of the description's name.
  HWND Controle(TControleListeClientsAlerte controle) const;

  // The window and its controls, each under its designed name.
  HWND Handle = nullptr;
  HWND Splitter2 = nullptr;
  HWND PanelBas = nullptr;
  HWND PanelHaut = nullptr;
  HWND PanelHautGauche = nullptr;
  HWND Label1 = nullptr;
  HWND ListBoxDateAlertes = nullptr;
  HWND Splitter1 = nullptr;
  HWND PanelHautDroit = nullptr;
  HWND LabelDetails = nullptr;
  HWND ListViewClientsAlerte = nullptr;
  HWND ButtonActualiser = nullptr;
  HWND ButtonTest = nullptr;
  HWND ButtonFermer = nullptr;
  HIMAGELIST ImageListTriangles = nullptr;

private:
  static LRESULT CALLBACK Procedure(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Traite(UINT message, WPARAM wParam, LPARAM lParam);
  void CreeControles();
  void Dispose();
  void FormResize();
  void Commande(int identifiant, int notification, HWND controle);
  LRESULT Notification(NMHDR& entete);

  void DatesChangees() override;
  void DetailsChanges() override;
  void LignesTriees(const std::vector<std::size_t>& nouvellePlace) override;
  void MarquesChangees() override;
  void MontreMessage(const std::string& texte) override;
  void MontreTest(const TReglagesTest& reglages) override;
  void Ferme() override;

  TListeClientsAlerte FPresentation;
  // Width of PanelHautGauche in pixels of the screen: Splitter1 changes it.
  int FLargeurGauche = 0;
  bool FProgrammePrincipal = false;
};
