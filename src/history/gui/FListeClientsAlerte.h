#pragma once

#include "history/GroupesAlertes.h"
#include "history/HistoriqueAlertes.h"
#include "messaging/TestConnexion.h"

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QLabel;
class QListView;
class QPushButton;
class QSplitter;
class QSplitterHandle;
class QTreeView;
class TModeleDates;
class TModeleDetails;

/// One image of ImageListTriangles: 0 blank, 1 grey triangle up, 2 grey triangle down.
QImage ImageTriangle(int index);

// The main window: the send dates of the alerts on the left, the computers that received the
// chosen one on the right, and the buttons that refresh, test the installation and close.
class TFormListeClientsAlerte : public QWidget {
  Q_OBJECT

public:
  /// What a refresh reads: the groups of a trace directory and the loader's message.
  using TChargeGroupes =
      std::function<TGroupesAlertes(const std::string& repertoire, std::string& message)>;

  /// Creates the window, loads the settings and refreshes the history. The test dialog that
  /// "Tester..." opens uses reglagesTest; a refresh reads through chargeGroupes, by default a
  /// history of the window's own that reads only what changed since the last refresh.
  explicit TFormListeClientsAlerte(TReglagesTest reglagesTest,
                                   TChargeGroupes chargeGroupes = RafraichissementIncremental(),
                                   QWidget* parent = nullptr);
  ~TFormListeClientsAlerte() override;

  void Actualise();
  void VideGroupes();
  void AfficheGroupe(int index);
  void RemplitDetails(const GroupeAlerte& groupe);
  void MarqueColonneTriee(int colonne, bool ascendant);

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
  std::array<QIcon, 3> ImageListTriangles;

  TModeleDates* ModeleDates() const { return FModeleDates; }
  TModeleDetails* ModeleDetails() const { return FModeleDetails; }

public slots:
  void ButtonActualiserClick();
  void ButtonTestClick();
  void ButtonFermerClick();
  void ListBoxDateAlertesClick();
  void ListViewClientsAlerteColumnClick(int colonne);

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void FormCreate();
  void FormCloseQuery();
  void FormResize();

  TModeleDates* FModeleDates = nullptr;
  TModeleDetails* FModeleDetails = nullptr;
  // Set while the program itself moves the date list's selection, which is no user's pick.
  bool FSelectionParProgramme = false;
  // Whether the current mouse press, or its drag, changed the item and so has shown it.
  bool FChangeParLAppui = false;
  TReglagesTest FReglagesTest;
  TChargeGroupes FChargeGroupes;
};
