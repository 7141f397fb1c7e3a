#pragma once

#include "messaging/DescriptionTester.h"
#include "messaging/Tester.h"
#include "platform/win32ui/Controls.h"

// The connection test dialog over native Win32 controls: builds the controls, hands their
// events to the dialog's behaviour (TTester) and shows its messages.
class TFormTester : private TVueTester {
public:
  /// Creates the dialog hidden, centred on the screen, with the current server name; owned by
  /// proprietaire (the main window, none for a dialog on its own), which it stays above.
  explicit TFormTester(TReglagesTest reglages, HWND proprietaire = nullptr);
  ~TFormTester() override;
  TFormTester(const TFormTester&) = delete;
  TFormTester& operator=(const TFormTester&) = delete;

  /// Shows the dialog modally and returns once it has closed; its owner takes no input
  /// meanwhile, and the control that had the focus has it again afterwards.
  void MontreModal();
  /// Whether the dialog has closed.
  bool Fermee() const { return FFermee; }

  TTester& Presentation() { return FPresentation; }
  /// The control of the description's name.
  HWND Controle(TControleTester controle) const;

  // The dialog and its controls, each under its designed name.
  HWND Handle = nullptr;
  HWND Memo1 = nullptr;
  HWND PanelBas = nullptr;
  HWND Label1 = nullptr;
  HWND EditNomServeur = nullptr;
  HWND ButtonTester = nullptr;
  HWND ButtonFermer = nullptr;

private:
  static LRESULT CALLBACK Procedure(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Traite(UINT message, WPARAM wParam, LPARAM lParam);
  void AjusteAuTexte();

  void MontreMessage(const std::string& texte) override;
  void LaisseEchec(std::exception_ptr echec) override;
  void Ferme() override;

  TTester FPresentation;
  HWND FProprietaire;
  bool FFermee = false;
};
