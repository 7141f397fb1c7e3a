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
#include <memory>

namespace {

constexpr int kLargeurClient = 737;
constexpr int kHauteurClient = 355;
constexpr int kHauteurPanelBas = 41;
constexpr int kLargeurPanelHautGauche = 185;
constexpr int kEpaisseurSplitter = 3;
constexpr int kHauteurLibelle = 13;
constexpr int kHauteurElementDate = 13;
constexpr int kHautBoutons = 9;
constexpr std::array<int, 4> kLargeursColonnes = {120, 80, 200, 120};

// The date list draws its items one designed line high.
class TDelegueDates : public QStyledItemDelegate {
public:
  TDelegueDates(int hauteur, QObject* parent) : QStyledItemDelegate(parent), FHauteur(hauteur) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), FHauteur};
  }

private:
  int FHauteur;
};

// A label at the top of a panel with margins 3, 6, 3, 6, its text centred.
QLabel* LibelleHaut(QWidget* panel, QVBoxLayout* disposition, const QString& texte,
                    const platform::LayoutScale& echelle) {
  auto* libelle = new QLabel(texte, panel);
  libelle->setTextFormat(Qt::PlainText);
  libelle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  libelle->setFixedHeight(echelle.Height(kHauteurLibelle));
  libelle->setMinimumWidth(0);
  auto* marges = new QVBoxLayout();
  marges->setContentsMargins(echelle.Width(3), echelle.Height(6), echelle.Width(3),
                             echelle.Height(6));
  marges->addWidget(libelle);
  disposition->addLayout(marges);
  return libelle;
}

QVBoxLayout* DispositionPleine(QWidget* panel) {
  auto* disposition = new QVBoxLayout(panel);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->setSpacing(0);
  return disposition;
}

} // namespace

QImage ImageTriangle(int index) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  if (index != 1 && index != 2) {
    return image;
  }
  static constexpr int kLargeurs[] = {1, 3, 3, 5, 5, 7, 7, 9, 9, 11};
  const QRgb gris = qRgb(128, 128, 128);
  for (int i = 0; i < 10; ++i) {
    const int ligne = index == 1 ? 3 + i : 12 - i;
    const int demi = (kLargeurs[i] - 1) / 2;
    for (int colonne = 7 - demi; colonne <= 7 + demi; ++colonne) {
      image.setPixel(colonne, ligne, gris);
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
  setWindowTitle(QString::fromUtf8("Historique des alertes envoyées"));
  setFont(platform::WindowFont());
  const platform::LayoutScale echelle = platform::ScaleForFont(font());
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  for (int i = 0; i < 3; ++i) {
    ImageListTriangles[i] = QIcon(QPixmap::fromImage(ImageTriangle(i)));
  }

  auto* fenetre = DispositionPleine(this);
  // The window may be made narrower than its controls: the buttons then run past the edge.
  fenetre->setSizeConstraint(QLayout::SetNoConstraint);

  Splitter2 = new QWidget(this);
  Splitter2->setFixedHeight(kEpaisseurSplitter);
  Splitter2->setCursor(Qt::SizeVerCursor);

  PanelHaut = new QSplitter(Qt::Horizontal, this);
  PanelHaut->setHandleWidth(kEpaisseurSplitter);
  PanelHaut->setChildrenCollapsible(false);

  PanelHautGauche = new QWidget(PanelHaut);
  auto* gauche = DispositionPleine(PanelHautGauche);
  Label1 =
      LibelleHaut(PanelHautGauche, gauche, QString::fromUtf8("Date d'envoi de l'alerte"), echelle);
  ListBoxDateAlertes = new QListView(PanelHautGauche);
  ListBoxDateAlertes->setUniformItemSizes(true);
  ListBoxDateAlertes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBoxDateAlertes->setItemDelegate(
      new TDelegueDates(echelle.Height(kHauteurElementDate), ListBoxDateAlertes));
  FModeleDates = new TModeleDates(FPresentation, this);
  ListBoxDateAlertes->setModel(FModeleDates);
  gauche->addWidget(ListBoxDateAlertes, 1);

  PanelHautDroit = new QWidget(PanelHaut);
  auto* droite = DispositionPleine(PanelHautDroit);
  LabelDetails =
      LibelleHaut(PanelHautDroit, droite, QString::fromUtf8("Détails de l'alerte"), echelle);
  ListViewClientsAlerte = new QTreeView(PanelHautDroit);
  ListViewClientsAlerte->setRootIsDecorated(false);
  ListViewClientsAlerte->setItemsExpandable(false);
  ListViewClientsAlerte->setUniformRowHeights(true);
  ListViewClientsAlerte->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewClientsAlerte->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewClientsAlerte->setSortingEnabled(false);
  ListViewClientsAlerte->setIconSize(QSize(16, 16));
  FModeleDetails = new TModeleDetails(FPresentation, ImageListTriangles, this);
  ListViewClientsAlerte->setModel(FModeleDetails);
  QHeaderView* entete = ListViewClientsAlerte->header();
  entete->setSectionsClickable(true);
  entete->setSectionsMovable(false);
  entete->setStretchLastSection(false);
  entete->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int i = 0; i < 4; ++i) {
    entete->resizeSection(i, echelle.Width(kLargeursColonnes[i]));
  }
  droite->addWidget(ListViewClientsAlerte, 1);

  PanelHaut->addWidget(PanelHautGauche);
  PanelHaut->addWidget(PanelHautDroit);
  PanelHaut->setStretchFactor(0, 0);
  PanelHaut->setStretchFactor(1, 1);
  const int largeurGauche = echelle.Width(kLargeurPanelHautGauche);
  PanelHaut->setSizes(
      {largeurGauche, echelle.Width(kLargeurClient) - largeurGauche - kEpaisseurSplitter});
  Splitter1 = PanelHaut->handle(1);

  PanelBas = new QWidget(this);
  PanelBas->setFixedHeight(echelle.Height(kHauteurPanelBas));
  ButtonActualiser = platform::MakeButton(PanelBas, QStringLiteral("Actualiser"),
                                          echelle.Rect(239, kHautBoutons, 75, 25));
  ButtonTest = platform::MakeButton(PanelBas, QStringLiteral("Tester..."),
                                    echelle.Rect(332, kHautBoutons, 75, 25));
  ButtonFermer = platform::MakeButton(PanelBas, QStringLiteral("Fermer"),
                                      echelle.Rect(435, kHautBoutons, 75, 25));

  fenetre->addWidget(Splitter2);
  fenetre->addWidget(PanelHaut, 1);
  fenetre->addWidget(PanelBas);

  setTabOrder(ListBoxDateAlertes, ListViewClientsAlerte);
  setTabOrder(ListViewClientsAlerte, ButtonActualiser);
  setTabOrder(ButtonActualiser, ButtonTest);
  setTabOrder(ButtonTest, ButtonFermer);
  ListBoxDateAlertes->setFocus();

  connect(ButtonActualiser, &QPushButton::clicked, this,
          [this] { FPresentation.ButtonActualiserClick(); });
  connect(ButtonTest, &QPushButton::clicked, this, [this] { FPresentation.ButtonTestClick(); });
  connect(ButtonFermer, &QPushButton::clicked, this, [this] { FPresentation.ButtonFermerClick(); });
  // Escape presses "Fermer", as the cancel button of the window.
  auto* echappe = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(echappe, &QShortcut::activated, ButtonFermer, &QPushButton::click);
  connect(entete, &QHeaderView::sectionClicked, this,
          [this](int colonne) { FPresentation.ListViewClientsAlerteColumnClick(colonne); });
  // The list box's click comes with a pick by keyboard, and with every click of the mouse,
  // also on the item already selected. A press, or a drag, that changed the item has shown it
  // already; the click that ends it shows nothing more. Each press starts afresh.
  ListBoxDateAlertes->viewport()->installEventFilter(this);
  connect(ListBoxDateAlertes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] {
            if (FSelectionParProgramme) {
              return;
            }
            FChangeParLAppui = true;
            ListBoxDateAlertesClick();
          });
  connect(ListBoxDateAlertes, &QListView::clicked, this, [this] {
    if (!FChangeParLAppui) {
      ListBoxDateAlertesClick();
    }
  });

  resize(echelle.Width(kLargeurClient), echelle.Height(kHauteurClient));
  FormResize();
  FPresentation.FormCreate();
}

TFormListeClientsAlerte::~TFormListeClientsAlerte() {
  // The lists read the behaviour, which goes before the widgets: they go first.
  ListBoxDateAlertes->viewport()->removeEventFilter(this);
  delete PanelHaut;
}

bool TFormListeClientsAlerte::eventFilter(QObject* objet, QEvent* evenement) {
  if (objet == ListBoxDateAlertes->viewport() &&
      (evenement->type() == QEvent::MouseButtonPress ||
       evenement->type() == QEvent::MouseButtonDblClick)) {
    FChangeParLAppui = false;
  }
  return QWidget::eventFilter(objet, evenement);
}

void TFormListeClientsAlerte::closeEvent(QCloseEvent* event) {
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
  const std::array<int, 3> gauches = TListeClientsAlerte::PositionsBoutons(
      width(), {ButtonActualiser->width(), ButtonTest->width(), ButtonFermer->width()});
  ButtonActualiser->move(gauches[0], ButtonActualiser->y());
  ButtonTest->move(gauches[1], ButtonTest->y());
  ButtonFermer->move(gauches[2], ButtonFermer->y());
}

void TFormListeClientsAlerte::ListBoxDateAlertesClick() {
  const QModelIndex courant = ListBoxDateAlertes->currentIndex();
  FPresentation.ListBoxDateAlertesClick(courant.isValid() ? courant.row() : -1);
}

void TFormListeClientsAlerte::DatesChangees() {
  FSelectionParProgramme = true;
  FModeleDates->Recharge();
  const int choisie = FPresentation.DateChoisie();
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
  LabelDetails->setText(TexteAffiche(FPresentation.LibelleDetails()));
  FModeleDetails->Recharge();
}

void TFormListeClientsAlerte::LignesTriees(const std::vector<std::size_t>& nouvellePlace) {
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
  TFormTester dialogue(reglages);
  dialogue.exec();
}

void TFormListeClientsAlerte::Ferme() {
  close();
}
