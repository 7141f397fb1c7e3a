#pragma once

#include "history/DescriptionListeClientsAlerte.h"
#include "history/ListeClientsAlerte.h"

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <array>

class QLabel;
class QListView;
class QPushButton;
class QSplitter;
class QSplitterHandle;
class QTreeView;
class TModeleDates;
class TModeleDetails;

/// One image of ImageListTriangles as described (TDescriptionListeClientsAlerte::PixelsTriangle).
QImage ImageTriangle(int index);

// The main window over Qt Widgets: builds the controls, hands their events to the window's
// behaviour (TListeClientsAlerte) and shows its state.
class TFormListeClientsAlerte : public QWidget, private TVueListeClientsAlerte {
  Q_OBJECT

public:
  /// Creates the window, decides the settings from the program's arguments (ANSI) and reads
  /// the history. The test dialog that "Tester..." opens uses reglagesTest; a refresh reads
  /// through chargeGroupes, by default a history of the window's own that reads only what
  /// changed since the last refresh.
  TFormListeClientsAlerte(
      std::vector<std::string> arguments, TReglagesTest reglagesTest,
      TListeClientsAlerte::TChargeGroupes chargeGroupes = RafraichissementIncremental(),
      QWidget* parent = nullptr);
  ~TFormListeClientsAlerte() override;

  TListeClientsAlerte& Presentation() { return FPresentation; }

  // The controls, each under its designed name.
  QWidget* Splitter2 = nullptr;
  QWidget* PanelBas = nullptr;
  QSplitter* PanelHaut = nullptr;
  QWidget* PanelHautGauche = nullptr;
  QLabel* Label1 = nullptr;
  QListView* ListBoxDateAlertes = nullptr;
  QSplitterHandle* Splitter1 = nullptr;
  QWidget* PanelHautDroit = nullptr;
  QLabel* LabelDetails = nullptr;
  QTreeView* ListViewClientsAlerte = nullptr;
  QPushButton* ButtonActualiser = nullptr;
  QPushButton* ButtonTest = nullptr;
  QPushButton* ButtonFermer = nullptr;
  std::array<QIcon, TDescriptionListeClientsAlerte::NombreImages> ImageListTriangles;

  /// The control of the description's name.
  QWidget* Controle(TControleListeClientsAlerte controle) const;

  TModeleDates* ModeleDates() const { return FModeleDates; }
  TModeleDetails* ModeleDetails() const { return FModeleDetails; }

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void FormResize();
  void ListBoxDateAlertesClick();

  void DatesChangees() override;
  void DetailsChanges() override;
  void LignesTriees(const std::vector<std::size_t>& nouvellePlace) override;
  void MarquesChangees() override;
  void MontreMessage(const std::string& texte) override;
  void MontreTest(const TReglagesTest& reglages) override;
  void Ferme() override;

  TListeClientsAlerte FPresentation;
  TModeleDates* FModeleDates = nullptr;
  TModeleDetails* FModeleDetails = nullptr;
  // Set while the program itself moves the date list's selection, which is no user's pick.
  bool FSelectionParProgramme = false;
  // Whether the current mouse press, or its drag, changed the item and so has shown it.
  bool FChangeParLAppui = false;
};
