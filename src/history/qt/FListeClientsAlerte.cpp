/*
 * Builds the history window on Qt Widgets: a thin top strip, a horizontal splitter holding the
 * date list and the details table each under a caption, and a bottom panel of three buttons.
 * Widget signals are handed to the TListeClientsAlerte behaviour in FPresentation. The behaviour
 * answers through the view methods at the end of the file, which reset or reorder the two models;
 * the models read their data straight from the behaviour. Two flags keep programmatic selection
 * changes from reaching the behaviour, and keep a mouse pick from reaching it twice. FormCreate is
 * called only after every widget and model exists.
 */
#include "history/qt/FListeClientsAlerte.h"

#include "history/qt/FModelesHistorique.h"
#include "messaging/qt/FTester.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/WindowLayout.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>
#include <memory>

namespace {

using Description = TDescriptionListeClientsAlerte;

// The date list draws its items one designed line high.
class TDelegueDates : public QStyledItemDelegate {
public:
  // The height is fixed at construction from the scaled designed item height, so every date item
  // has the same height whatever its text.
  TDelegueDates(int hauteur, QObject* parent) : QStyledItemDelegate(parent), FHauteur(hauteur) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The width still comes from the base delegate, so long dates keep their natural width.
    return {QStyledItemDelegate::sizeHint(option, index).width(), FHauteur};
  }

private:
  int FHauteur;
};

// A label docked at the top of its panel with the described margins, its text aligned as
// described.
QLabel* LibelleHaut(QWidget* panel, QVBoxLayout* disposition, const TControle& description,
                    const platform::LayoutScale& echelle) {
  // The caption is created with the UTF-8 text of the description, not through TexteAffiche,
  // because description texts are not Windows-1252.
  auto* libelle = new QLabel(platform::TextFromUtf8(description.Texte), panel);
  libelle->setTextFormat(Qt::PlainText);
  libelle->setAlignment(platform::Alignment(description.Alignement) | Qt::AlignTop);
  // The height is fixed and the minimum width is zero, so the splitter can make a pane narrower
  // than its caption's text.
  libelle->setFixedHeight(echelle.Height(description.Bornes.Hauteur));
  libelle->setMinimumWidth(0);
  // The margins sit in a nested layout so that only the caption is inset, while the list added
  // after it spans the panel's full width.
  auto* marges = new QVBoxLayout();
  const int cote = echelle.Width(Description::MargeLibelle);
  const int haut = echelle.Height(Description::MargeLibelleHaut);
  marges->setContentsMargins(cote, haut, cote, haut);
  marges->addWidget(libelle);
  disposition->addLayout(marges);
  return libelle;
}

// Zero margins and zero spacing let the children touch the panel's edges and each other, as docked
// controls do.
QVBoxLayout* DispositionPleine(QWidget* panel) {
  auto* disposition = new QVBoxLayout(panel);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->setSpacing(0);
  return disposition;
}

} // namespace

// Starts from a fully transparent image, so only the pixels that PixelsTriangle marks are drawn.
QImage ImageTriangle(int index) {
  constexpr int taille = Description::TailleImage;
  QImage image(taille, taille, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const auto pixels = Description::PixelsTriangle(index);
  // The alpha byte is forced to FF, so the grey pixels are opaque over the transparent fill.
  const QRgb gris = 0xFF000000u | Description::GrisTriangle;
  for (int i = 0; i < taille * taille; ++i) {
    if (pixels[static_cast<std::size_t>(i)]) {
      // Pixels are read row by row: with a size of 16, pixel 17 lands at column 1, row 1.
      image.setPixel(i % taille, i / taille, gris);
    }
  }
  return image;
}

TFormListeClientsAlerte::TFormListeClientsAlerte(std::vector<std::string> arguments,
                                                 TReglagesTest reglagesTest,
                                                 TListeClientsAlerte::TChargeGroupes chargeGroupes,
                                                 QWidget* parent)
    : QWidget(parent),
      FPresentation(*this, std::move(arguments), reglagesTest, std::move(chargeGroupes)) {
  setWindowTitle(platform::TextFromUtf8(Description::Titre));
  setFont(platform::WindowFont());
  // Every designed size below goes through this scale, so the layout grows with the window font.
  const platform::LayoutScale echelle = platform::ScaleForFont(font());
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  // The icons are built once; TModeleDetails gets its own copy of the array for the row and header
  // images.
  for (int i = 0; i < Description::NombreImages; ++i) {
    ImageListTriangles[static_cast<std::size_t>(i)] = QIcon(QPixmap::fromImage(ImageTriangle(i)));
  }

  auto* fenetre = DispositionPleine(this);
  // The window may be made narrower than its controls: the buttons then run past the edge.
  fenetre->setSizeConstraint(QLayout::SetNoConstraint);

  // Only a strip of the separator's thickness with a resize cursor; nothing here makes it move
  // anything.
  Splitter2 = new QWidget(this);
  Splitter2->setFixedHeight(Description::EpaisseurSeparateur);
  Splitter2->setCursor(Qt::SizeVerCursor);

  // Panes cannot be collapsed to zero, so both lists stay reachable.
  PanelHaut = new QSplitter(Qt::Horizontal, this);
  PanelHaut->setHandleWidth(Description::EpaisseurSeparateur);
  PanelHaut->setChildrenCollapsible(false);

  PanelHautGauche = new QWidget(PanelHaut);
  auto* gauche = DispositionPleine(PanelHautGauche);
  Label1 = LibelleHaut(PanelHautGauche, gauche, Description::Label1, echelle);
  ListBoxDateAlertes = new QListView(PanelHautGauche);
  ListBoxDateAlertes->setUniformItemSizes(true);
  ListBoxDateAlertes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBoxDateAlertes->setItemDelegate(
      new TDelegueDates(echelle.Height(Description::HauteurElementDate), ListBoxDateAlertes));
  // The model keeps a reference to FPresentation and holds no rows of its own.
  FModeleDates = new TModeleDates(FPresentation, this);
  ListBoxDateAlertes->setModel(FModeleDates);
  gauche->addWidget(ListBoxDateAlertes, 1);

  PanelHautDroit = new QWidget(PanelHaut);
  auto* droite = DispositionPleine(PanelHautDroit);
  LabelDetails = LibelleHaut(PanelHautDroit, droite, Description::LabelDetails, echelle);
  // A tree view without root decoration or expansion serves as a flat table with clickable
  // headers.
  ListViewClientsAlerte = new QTreeView(PanelHautDroit);
  ListViewClientsAlerte->setRootIsDecorated(false);
  ListViewClientsAlerte->setItemsExpandable(false);
  ListViewClientsAlerte->setUniformRowHeights(true);
  ListViewClientsAlerte->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewClientsAlerte->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sorting stays off in the view: header clicks go to the behaviour, which sorts its rows itself
  // and reports the moves through LignesTriees.
  ListViewClientsAlerte->setSortingEnabled(false);
  ListViewClientsAlerte->setIconSize(QSize(Description::TailleImage, Description::TailleImage));
  FModeleDetails = new TModeleDetails(FPresentation, ImageListTriangles, this);
  ListViewClientsAlerte->setModel(FModeleDetails);
  QHeaderView* entete = ListViewClientsAlerte->header();
  entete->setSectionsClickable(true);
  entete->setSectionsMovable(false);
  entete->setStretchLastSection(false);
  for (std::size_t i = 0; i < Description::Colonnes.size(); ++i) {
    entete->resizeSection(static_cast<int>(i), echelle.Width(Description::Colonnes[i].Largeur));
  }
  droite->addWidget(ListViewClientsAlerte, 1);

  PanelHaut->addWidget(PanelHautGauche);
  PanelHaut->addWidget(PanelHautDroit);
  // Only the details pane absorbs width changes; the date pane keeps the width set below.
  PanelHaut->setStretchFactor(0, 0);
  PanelHaut->setStretchFactor(1, 1);
  const int largeurGauche = echelle.Width(Description::LargeurPanelHautGauche);
  // The right pane gets what is left of the client width: with a client of 600, a left pane of 150
  // and a handle of 4, it gets 446.
  PanelHaut->setSizes({largeurGauche, echelle.Width(Description::LargeurClient) - largeurGauche -
                                          PanelHaut->handleWidth()});
  // Handle 1 is the one between pane 0 and pane 1, the only handle of a two-pane splitter.
  Splitter1 = PanelHaut->handle(1);

  PanelBas = new QWidget(this);
  PanelBas->setFixedHeight(echelle.Height(Description::HauteurPanelBas));
  constexpr bool entree = Description::EntreePresseLeBoutonActif;
  // Only the buttons' horizontal places are set later, by FormResize.
  ButtonActualiser = platform::MakeButton(PanelBas, Description::ButtonActualiser, echelle, entree);
  ButtonTest = platform::MakeButton(PanelBas, Description::ButtonTest, echelle, entree);
  ButtonFermer = platform::MakeButton(PanelBas, Description::ButtonFermer, echelle, entree);

  // Top to bottom: the strip, the panes, which take all extra height, then the buttons.
  fenetre->addWidget(Splitter2);
  fenetre->addWidget(PanelHaut, 1);
  fenetre->addWidget(PanelBas);

  // Each control in OrdreFocus is chained to the one before it, so Tab follows the described
  // order.
  for (std::size_t i = 1; i < Description::OrdreFocus.size(); ++i) {
    setTabOrder(Controle(Description::OrdreFocus[i - 1]), Controle(Description::OrdreFocus[i]));
  }
  Controle(Description::OrdreFocus[0])->setFocus();

  connect(ButtonActualiser, &QPushButton::clicked, this,
          [this] { FPresentation.ButtonActualiserClick(); });
  connect(ButtonTest, &QPushButton::clicked, this, [this] { FPresentation.ButtonTestClick(); });
  connect(ButtonFermer, &QPushButton::clicked, this, [this] { FPresentation.ButtonFermerClick(); });
  // Escape presses the cancel button of the window.
  if (Description::BoutonEchap) {
    auto* echappe = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The cast holds only if BoutonEchap names one of the three buttons.
    auto* bouton = static_cast<QPushButton*>(Controle(*Description::BoutonEchap));
    connect(echappe, &QShortcut::activated, bouton, &QPushButton::click);
  }
  connect(entete, &QHeaderView::sectionClicked, this,
          [this](int colonne) { FPresentation.ListViewClientsAlerteColumnClick(colonne); });
  // The list box's click comes with a pick by keyboard, and with every click of the mouse,
  // also on the item already selected. A press, or a drag, that changed the item has shown it
  // already; the click that ends it shows nothing more. Each press starts afresh.
  ListBoxDateAlertes->viewport()->installEventFilter(this);
  // The behaviour sees a user's change of the current row at once, whether it comes from the
  // keyboard or from a mouse press.
  connect(ListBoxDateAlertes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] {
            if (FSelectionParProgramme) {
              return;
            }
            FChangeParLAppui = true;
            ListBoxDateAlertesClick();
          });
  // A click that moved nothing still reaches the behaviour, so clicking the selected date shows it
  // again.
  connect(ListBoxDateAlertes, &QListView::clicked, this, [this] {
    if (!FChangeParLAppui) {
      ListBoxDateAlertesClick();
    }
  });

  // FormResize is called directly so the buttons are centred at once, without waiting for a resize
  // event.
  resize(echelle.Width(Description::LargeurClient), echelle.Height(Description::HauteurClient));
  FormResize();
  // This comes last because the view methods it may reach use the widgets and models built above.
  FPresentation.FormCreate();
}

TFormListeClientsAlerte::~TFormListeClientsAlerte() {
  // The lists read the behaviour, which goes before the widgets: they go first.
  ListBoxDateAlertes->viewport()->removeEventFilter(this);
  // Deleting the upper panel deletes both lists with it, while FPresentation is still alive.
  delete PanelHaut;
}

bool TFormListeClientsAlerte::eventFilter(QObject* objet, QEvent* evenement) {
  if (objet == ListBoxDateAlertes->viewport() &&
      (evenement->type() == QEvent::MouseButtonPress ||
       evenement->type() == QEvent::MouseButtonDblClick)) {
    // Each press or double-click starts a new gesture, so its own row change is counted afresh.
    FChangeParLAppui = false;
  }
  // The event is never consumed, so the list still handles the press.
  return QWidget::eventFilter(objet, evenement);
}

void TFormListeClientsAlerte::closeEvent(QCloseEvent* event) {
  // The behaviour decides; a refused query leaves the window open.
  if (FPresentation.FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TFormListeClientsAlerte::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TFormListeClientsAlerte::FormResize() {
  // The left positions come from the window's width, not from the bottom panel's, and the heights
  // are left alone.
  const std::array<int, 3> gauches = TListeClientsAlerte::PositionsBoutons(
      width(), {ButtonActualiser->width(), ButtonTest->width(), ButtonFermer->width()});
  ButtonActualiser->move(gauches[0], ButtonActualiser->y());
  ButtonTest->move(gauches[1], ButtonTest->y());
  ButtonFermer->move(gauches[2], ButtonFermer->y());
}

QWidget* TFormListeClientsAlerte::Controle(TControleListeClientsAlerte controle) const {
  // In the order of the description's controls.
  const std::array<QWidget*, 5> controles = {ListBoxDateAlertes, ListViewClientsAlerte,
                                             ButtonActualiser, ButtonTest, ButtonFermer};
  // The enum value is used as an index, so this array must follow the enum's order.
  return controles[static_cast<std::size_t>(controle)];
}

void TFormListeClientsAlerte::ListBoxDateAlertesClick() {
  const QModelIndex courant = ListBoxDateAlertes->currentIndex();
  // -1 tells the behaviour that no date is current.
  FPresentation.ListBoxDateAlertesClick(courant.isValid() ? courant.row() : -1);
}

void TFormListeClientsAlerte::DatesChangees() {
  // Resetting the model and setting the current index both emit currentRowChanged; the flag keeps
  // those from counting as user picks.
  FSelectionParProgramme = true;
  FModeleDates->Recharge();
  const int choisie = FPresentation.DateChoisie();
  // A negative choice clears the current item, so the list shows nothing picked.
  if (choisie >= 0) {
    const QModelIndex index = FModeleDates->index(choisie);
    ListBoxDateAlertes->setCurrentIndex(index);
    ListBoxDateAlertes->scrollTo(index);
  } else {
    ListBoxDateAlertes->setCurrentIndex({});
  }
  FSelectionParProgramme = false;
}

void TFormListeClientsAlerte::DetailsChanges() {
  // The caption comes from the traces, so it goes through TexteAffiche.
  LabelDetails->setText(TexteAffiche(FPresentation.LibelleDetails()));
  // The reset also drops the view's selection, since the rows are all new.
  FModeleDetails->Recharge();
}

void TFormListeClientsAlerte::LignesTriees(const std::vector<std::size_t>& nouvellePlace) {
  // Only the persistent indexes move; the rows themselves were already reordered in the behaviour.
  FModeleDetails->Reordonne(nouvellePlace);
}

void TFormListeClientsAlerte::MarquesChangees() {
  FModeleDetails->MarquesChangees();
}

void TFormListeClientsAlerte::MontreMessage(const std::string& texte) {
  // At start-up the window is not shown yet: the box stands alone.
  platform::ShowMessage(isVisible() ? this : nullptr, platform::QStringFromAnsi(texte));
}

void TFormListeClientsAlerte::MontreTest(const TReglagesTest& reglages) {
  // exec blocks until the dialog closes, so the dialog can live on the stack.
  TFormTester dialogue(reglages);
  dialogue.exec();
}

void TFormListeClientsAlerte::Ferme() {
  // close() goes through closeEvent, so the behaviour's close query still applies.
  close();
}
