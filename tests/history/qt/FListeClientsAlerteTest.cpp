/*
 * Drives the Qt window for the alert client list through real mouse and key events, and checks
 * what it shows against the behaviour's state and the shared description of controls, columns and
 * images. Before each slot, init makes a temporary registry whose trace directory holds the
 * two-alert log, and routes every message box into FMessages; cleanup puts the earlier box
 * function back, then drops the registry. Cree builds the window from a directory argument and,
 * unless asked not to, shows it and waits until it is exposed, so clicks land on laid-out widgets.
 * CliqueEntete and CliqueDate turn a column or row into a click inside the matching viewport, so
 * the window's own signal handling runs.
 */
#include "history/qt/FListeClientsAlerte.h"

#include "history/qt/FModelesHistorique.h"
#include "platform/Ansi.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/WindowLayout.h"
#include "settings/Variables.h"
#include "support/PoliceTahoma.h"
#include "support/RegistreTemporaire.h"
#include "support/TracesDeuxAlertes.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using Description = TDescriptionListeClientsAlerte;

// The marks of the column headers as the behaviour holds them: "-" none, else the image.
QString Images(TFormListeClientsAlerte& fenetre) {
  QString texte;
  // Four header columns; a negative image means no mark, so "----" is no column marked and "2000"
  // is image 2 on column 0 with image 0 on the other three.
  for (int i = 0; i < 4; ++i) {
    const int image = fenetre.Presentation().ImageColonne(i);
    texte += image < 0 ? QStringLiteral("-") : QString::number(image);
  }
  return texte;
}

// Reads the display text row by row through the model's own indexes, so it checks what the view
// would draw rather than the behaviour's rows.
QStringList Colonne(const QAbstractItemModel& modele, int colonne) {
  QStringList textes;
  for (int i = 0; i < modele.rowCount(); ++i) {
    textes << modele.index(i, colonne).data().toString();
  }
  return textes;
}

} // namespace

// Each slot under "private slots" runs as a QtTest case between init and cleanup, so the fields
// below are rebuilt for every case.
class FListeClientsAlerteTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistreTemporaire> FRegistre;
  // Trace directory under the temporary registry's root, made again by init for each case.
  std::filesystem::path FTraces;
  // One entry per box, in order; "@fenetre" is appended when the box's parent was visible at the
  // time.
  QStringList FMessages;
  // The box function that was installed before init, as returned by InstallMessageBox, put back by
  // cleanup.
  platform::MessageBoxFunction FAncienneBoite;

  // A window on the trace directory, as started with that directory as argument.
  std::unique_ptr<TFormListeClientsAlerte> Cree(const std::filesystem::path& repertoire,
                                                bool montre = true) {
    // The history is read while the window is built, so a loader error is already in FMessages
    // when this returns, even with montre false.
    auto fenetre = std::make_unique<TFormListeClientsAlerte>(
        std::vector<std::string>{repertoire.string()}, TReglagesTest{});
    if (montre) {
      fenetre->show();
      // QVERIFY returns from the enclosing function, which Cree cannot do since it returns a
      // value, so it sits in a void lambda; on failure the check is recorded and the window is
      // still returned.
      [&] { QVERIFY(QTest::qWaitForWindowExposed(fenetre.get())); }();
    }
    return fenetre;
  }

  void CliqueEntete(TFormListeClientsAlerte& fenetre, int colonne) {
    QHeaderView* entete = fenetre.ListViewClientsAlerte->header();
    // Ten pixels right of the section's left edge, at mid height, so the click lands inside the
    // section and not on the resize handle at its boundary.
    const QPoint point(entete->sectionViewportPosition(colonne) + 10, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, point);
  }

  void CliqueDate(TFormListeClientsAlerte& fenetre, int ligne) {
    QListView* liste = fenetre.ListBoxDateAlertes;
    // The row's rectangle in viewport coordinates; its centre is clicked so the hit is
    // unambiguous.
    const QRect zone = liste->visualRect(fenetre.ModeleDates()->index(ligne));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zone.center());
  }

private slots:
  void init() {
    FRegistre = std::make_unique<RegistreTemporaire>();
    FTraces = FRegistre->Racine() / "traces";
    // The ofstream below does not create missing directories, so the path is made first.
    std::filesystem::create_directories(FTraces);
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(FTraces / "Alertes.log", std::ios::binary) << kTracesDeuxAlertes;
    FMessages.clear();
    // Every box from here on is captured instead of shown, so no modal box blocks a test.
    FAncienneBoite = platform::InstallMessageBox(
        [this](QWidget* parent, platform::MessageBoxKind, const QString& texte) {
          // Where a box appears at start, the window is not shown yet.
          FMessages << texte + (parent && parent->isVisible() ? "@fenetre" : "");
        });
  }

  void cleanup() {
    // The box function is restored before the registry goes, whatever the case did.
    platform::InstallMessageBox(FAncienneBoite);
    FRegistre.reset();
  }

  // With Tahoma's metrics the window has its designed geometry.
  void dispositionEtTitres() {
    PoliceTahoma tahoma;
    // Without the font file the designed pixel geometry cannot hold, so the case is skipped rather
    // than failed.
    if (!tahoma.Loaded()) {
      QSKIP("Tahoma's metrics come from /usr/share/wine/fonts/tahoma.ttf (package fonts-wine)");
    }
    auto fenetre = Cree(FTraces);
    QCOMPARE(fenetre->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(fenetre->windowTitle(), platform::TextFromUtf8(Description::Titre));
    // 3 for the top splitter, 311 for the upper panel and 41 for the bottom panel give the height
    // 355; 185 left, a 3-pixel handle and 549 right give the width 737.
    QCOMPARE(fenetre->size(), QSize(737, 355));
    QCOMPARE(fenetre->Splitter2->geometry(), QRect(0, 0, 737, 3));
    QCOMPARE(fenetre->PanelBas->geometry(), QRect(0, 314, 737, 41));
    QCOMPARE(fenetre->PanelHaut->geometry(), QRect(0, 3, 737, 311));
    QCOMPARE(fenetre->PanelHautGauche->geometry(), QRect(0, 0, 185, 311));
    QCOMPARE(fenetre->PanelHaut->handleWidth(), 3);
    QCOMPARE(fenetre->Splitter1->cursor().shape(), Qt::SplitHCursor);
    QCOMPARE(fenetre->PanelHautDroit->geometry(), QRect(188, 0, 549, 311));
    QCOMPARE(fenetre->Label1->geometry(), QRect(3, 6, 179, 13));
    QCOMPARE(fenetre->ListBoxDateAlertes->geometry(), QRect(0, 25, 185, 286));
    QCOMPARE(fenetre->LabelDetails->geometry(), QRect(3, 6, 543, 13));
    QCOMPARE(fenetre->ListViewClientsAlerte->geometry(), QRect(0, 25, 549, 286));
    // Three 75-wide buttons with two 12-pixel gaps take 249; (737 - 249) / 2 = 244, then 244 + 87
    // = 331 and 331 + 87 = 418.
    QCOMPARE(fenetre->ButtonActualiser->geometry(), QRect(244, 9, 75, 25));
    QCOMPARE(fenetre->ButtonTest->geometry(), QRect(331, 9, 75, 25));
    QCOMPARE(fenetre->ButtonFermer->geometry(), QRect(418, 9, 75, 25));

    const std::pair<const QLabel*, const TControle*> libelles[] = {
        {fenetre->Label1, &Description::Label1},
        {fenetre->LabelDetails, &Description::LabelDetails}};
    for (const auto& [libelle, description] : libelles) {
      // The details' caption also names the date shown.
      QVERIFY(libelle->text().startsWith(platform::TextFromUtf8(description->Texte)));
      QCOMPARE(libelle->alignment() & Qt::AlignHorizontal_Mask,
               platform::Alignment(description->Alignement));
    }
    const std::pair<const QPushButton*, const TControle*> boutons[] = {
        {fenetre->ButtonActualiser, &Description::ButtonActualiser},
        {fenetre->ButtonTest, &Description::ButtonTest},
        {fenetre->ButtonFermer, &Description::ButtonFermer}};
    for (const auto& [bouton, description] : boutons) {
      QCOMPARE(bouton->text(), platform::TextFromUtf8(description->Texte));
      QCOMPARE(bouton->size(), QSize(description->Bornes.Largeur, description->Bornes.Hauteur));
    }
    QCOMPARE(fenetre->font().pointSize(), 8);

    QHeaderView* entete = fenetre->ListViewClientsAlerte->header();
    // Each column's title, width and horizontal alignment come from the description, indexed alike
    // in the model and the header.
    QCOMPARE(fenetre->ModeleDetails()->columnCount(), int(Description::Colonnes.size()));
    for (int i = 0; i < fenetre->ModeleDetails()->columnCount(); ++i) {
      const TColonne& colonne = Description::Colonnes[std::size_t(i)];
      QCOMPARE(fenetre->ModeleDetails()->headerData(i, Qt::Horizontal).toString(),
               platform::TextFromUtf8(colonne.Titre));
      QCOMPARE(entete->sectionSize(i), colonne.Largeur);
      const int alignement =
          fenetre->ModeleDetails()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
      QCOMPARE(alignement & Qt::AlignHorizontal_Mask,
               platform::Alignment(colonne.Alignement).toInt());
    }
    // The user cannot reorder the sections.
    QVERIFY(!entete->sectionsMovable());
  }

  // The focus starts in the date list and runs through the details to the three buttons.
  void ordreDuFocus() {
    auto fenetre = Cree(FTraces);
    fenetre->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
    const auto& ordre = Description::OrdreFocus;
    QCOMPARE(QApplication::focusWidget(), fenetre->Controle(ordre[0]));
    QCOMPARE(fenetre->Controle(ordre[0]), fenetre->ListBoxDateAlertes);
    // Running i up to the size itself wraps to ordre[0] on the last step, checking that Tab from
    // the last control comes back to the date list.
    for (std::size_t i = 1; i <= ordre.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), fenetre->Controle(ordre[i % ordre.size()]));
    }
  }

  // Enter presses the button that has the focus, and nothing elsewhere (no default button).
  void entreePresseLeBoutonActif_data() {
    QTest::addColumn<int>("controle");
    QTest::addColumn<bool>("fermee");
    // The control is stored as a plain int and cast back to the enum in the test.
    QTest::newRow("liste des dates")
        << int(TControleListeClientsAlerte::ListBoxDateAlertes) << false;
    QTest::newRow("details") << int(TControleListeClientsAlerte::ListViewClientsAlerte) << false;
    QTest::newRow("Fermer") << int(TControleListeClientsAlerte::ButtonFermer) << true;
  }

  void entreePresseLeBoutonActif() {
    QFETCH(int, controle);
    QFETCH(bool, fermee);
    auto fenetre = Cree(FTraces);
    fenetre->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
    QWidget* cible = fenetre->Controle(static_cast<TControleListeClientsAlerte>(controle));
    cible->setFocus();
    QTest::keyClick(cible, Qt::Key_Return);
    // Only the Fermer row closes the window; an empty FMessages shows Enter on the lists opened no
    // box either.
    QCOMPARE(!fenetre->isVisible(), fermee);
    QVERIFY(FMessages.isEmpty());
  }

  // In the face that stands in for Tahoma (wider on a Linux machine) the window grows with it:
  // no text is cut, neither a caption nor a cell, and the buttons stay centred.
  void lisibleSansTahoma() {
    // A long station, address and user, sent then seen, become the newest alert, so they are the
    // cells shown at start and the widest ones to fit.
    std::ofstream(FTraces / "Alertes.log", std::ios::binary | std::ios::app)
        << "10/03/2024 10:10:00  PC-ACCUEIL-12 [10.100.10.120] ; alice\r\n"
           "10/03/2024 10:10:00  PC-ACCUEIL-12 [10.100.10.120] ; alice ; 10/03/2024 10:10:10\r\n";
    auto fenetre = Cree(FTraces);
    const QFontMetrics metriques(fenetre->font());
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 10/03/2024 10:10:00"));
    for (const QLabel* libelle : {fenetre->Label1, fenetre->LabelDetails}) {
      QVERIFY2(metriques.horizontalAdvance(libelle->text()) <= libelle->width(),
               qPrintable(libelle->text()));
      QVERIFY(metriques.height() <= libelle->height());
    }
    for (const QPushButton* bouton :
         {fenetre->ButtonActualiser, fenetre->ButtonTest, fenetre->ButtonFermer}) {
      // Eight pixels of margin across and four down are required around a button's text.
      QVERIFY2(metriques.horizontalAdvance(bouton->text()) + 8 <= bouton->width(),
               qPrintable(bouton->text()));
      QVERIFY(metriques.height() + 4 <= bouton->height());
    }
    QAbstractItemView* dates = fenetre->ListBoxDateAlertes;
    // The widest date fits the list's viewport without clipping.
    QVERIFY(dates->sizeHintForColumn(0) <= dates->viewport()->width());
    QVERIFY(metriques.height() <= dates->sizeHintForRow(0));
    QAbstractItemView* details = fenetre->ListViewClientsAlerte;
    QHeaderView* entete = fenetre->ListViewClientsAlerte->header();
    for (int i = 0; i < 4; ++i) {
      // Both the cell contents and the header text of each column fit within its section width.
      QVERIFY2(details->sizeHintForColumn(i) <= entete->sectionSize(i),
               qPrintable(QString("%1: %2 > %3")
                              .arg(i)
                              .arg(details->sizeHintForColumn(i))
                              .arg(entete->sectionSize(i))));
      QVERIFY2(entete->sectionSizeHint(i) <= entete->sectionSize(i),
               qPrintable(QString::number(i)));
    }
    // The geometry grows by the font's factor, never shrinks; the buttons keep their gaps.
    const platform::LayoutScale echelle = platform::ScaleForFont(fenetre->font());
    // Both window dimensions follow the layout scale computed from the font in use.
    QCOMPARE(fenetre->size(), QSize(echelle.Width(737), echelle.Height(355)));
    const int gauche = fenetre->ButtonActualiser->x();
    // The left margin mirrored past Fermer's right edge stays within the width plus one pixel, the
    // odd pixel allowed by centring.
    QCOMPARE(fenetre->ButtonFermer->x() + fenetre->ButtonFermer->width() + gauche <=
                 fenetre->width() + 1,
             true);
    // Left and right margins differ by at most one pixel.
    QVERIFY(std::abs(fenetre->width() - (fenetre->ButtonFermer->geometry().right() + 1) - gauche) <=
            1);
    // The 12-pixel gap between buttons is kept at any scale.
    QCOMPARE(fenetre->ButtonTest->x(), gauche + fenetre->ButtonActualiser->width() + 12);
  }

  void boutonsCentres_data() {
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("gauche");
    // 737 gives (737 - 249) / 2 = 244; 120 is narrower than 249, so the buttons start at 0; 1000
    // gives 751 / 2, rounded down to 375.
    QTest::newRow("designee") << 737 << 244;
    QTest::newRow("trop etroite") << 120 << 0;
    QTest::newRow("large") << 1000 << 375;
  }

  void boutonsCentres() {
    QFETCH(int, largeur);
    QFETCH(int, gauche);
    // Kept alive for the whole case; the skip below checks the family the window actually got.
    PoliceTahoma tahoma;
    auto fenetre = Cree(FTraces);
    if (fenetre->font().family() != QStringLiteral("Tahoma")) {
      QSKIP("Tahoma's metrics come from /usr/share/wine/fonts/tahoma.ttf (package fonts-wine)");
    }
    // Only the width changes; the height stays the designed 355.
    fenetre->resize(largeur, 355);
    QCOMPARE(fenetre->width(), largeur);
    QCOMPARE(fenetre->ButtonActualiser->x(), gauche);
    QCOMPARE(fenetre->ButtonTest->x(), gauche + 87);
    QCOMPARE(fenetre->ButtonFermer->x(), gauche + 174);
    // The buttons' top does not move with the width.
    QCOMPARE(fenetre->ButtonFermer->y(), 9);
  }

  // The images are the description's pixels, grey (128, 128, 128) on a transparent ground.
  void imagesTriangles() {
    // Set pixels are opaque grey, every other pixel fully transparent.
    const QRgb gris = qRgba(128, 128, 128, 255);
    for (int image = 0; image < Description::NombreImages; ++image) {
      const QImage dessin = ImageTriangle(image);
      QCOMPARE(dessin.size(), QSize(16, 16));
      const auto pixels = Description::PixelsTriangle(image);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          // The description's pixels are row-major: row y, column x is y * 16 + x.
          QCOMPARE(dessin.pixel(x, y), pixels[std::size_t(y * 16 + x)] ? gris : qRgba(0, 0, 0, 0));
        }
      }
    }
  }

  void laPlusRecenteEstMontree() {
    auto fenetre = Cree(FTraces);
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(Colonne(*fenetre->ModeleDates(), 0),
             QStringList({"05/03/2024 14:30:12", "06/03/2024 09:00:00"}));
    // Dates are listed oldest first, so the newest of the two is row 1.
    QCOMPARE(fenetre->ListBoxDateAlertes->currentIndex().row(), 1);
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 06/03/2024 09:00:00"));
    // The accented station shows as such; the seen line took the place of its sent line.
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0),
             QStringList({QString::fromUtf8("PC-été"), "PC1"}));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 1), QStringList({"10.0.0.3", "10.0.0.9"}));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 2), QStringList({"claire", "alice"}));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 3), QStringList({"", "06/03/2024 09:05:00"}));
    QCOMPARE(Images(*fenetre), QStringLiteral("1000"));
  }

  void choixDUneDateEtActualise() {
    auto fenetre = Cree(FTraces);
    CliqueDate(*fenetre, 0);
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 05/03/2024 14:30:12"));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0), QStringList({"PC1", "PC2", "pc1"}));

    // A click on the date already chosen rebuilds its rows in the group's order.
    CliqueEntete(*fenetre, 2);
    QCOMPARE(Images(*fenetre), QStringLiteral("0010"));
    CliqueDate(*fenetre, 0);
    QCOMPARE(Images(*fenetre), QStringLiteral("1000"));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0), QStringList({"PC1", "PC2", "pc1"}));

    // The keyboard picks too.
    QTest::keyClick(fenetre->ListBoxDateAlertes, Qt::Key_Down);
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 06/03/2024 09:00:00"));

    // A newer alert appears; after "Actualiser" it is the one selected and shown.
    CliqueDate(*fenetre, 0);
    std::ofstream(FTraces / "Alertes2.log", std::ios::binary)
        << "07/03/2024 10:00:00  PC9 [10.0.0.99] ; zed\r\n";
    QTest::mouseClick(fenetre->ButtonActualiser, Qt::LeftButton);
    QCOMPARE(fenetre->ModeleDates()->rowCount(), 3);
    QCOMPARE(fenetre->ListBoxDateAlertes->currentIndex().row(), 2);
    // The newest row is selected as well as current, so the list shows it highlighted.
    QVERIFY(fenetre->ListBoxDateAlertes->selectionModel()->isRowSelected(2, {}));
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 07/03/2024 10:00:00"));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0), QStringList({"PC9"}));
  }

  // Pressed on one date, dragged to the next and released there: the next click on that date is
  // a click like any other, which shows it again in the group's order.
  void clicApresUnGlisserSurLaDate() {
    auto fenetre = Cree(FTraces);
    QListView* liste = fenetre->ListBoxDateAlertes;
    const QPoint premiere = liste->visualRect(fenetre->ModeleDates()->index(0)).center();
    const QPoint seconde = liste->visualRect(fenetre->ModeleDates()->index(1)).center();
    QTest::mousePress(liste->viewport(), Qt::LeftButton, {}, premiere);
    // The press alone already picks the first date.
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 05/03/2024 14:30:12"));
    QTest::mouseMove(liste->viewport(), seconde);
    // Releasing on the second date leaves it current and shown.
    QTest::mouseRelease(liste->viewport(), Qt::LeftButton, {}, seconde);
    QCOMPARE(liste->currentIndex().row(), 1);
    QCOMPARE(fenetre->LabelDetails->text(),
             QString::fromUtf8("Détails de l'alerte du 06/03/2024 09:00:00"));

    CliqueEntete(*fenetre, 2);
    QCOMPARE(Images(*fenetre), QStringLiteral("0010"));
    // Sorting by users puts alice's PC1 before claire's station.
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0),
             QStringList({"PC1", QString::fromUtf8("PC-été")}));
    // The date already current, clicked again after the drag, is handled like any other click:
    // marks back to "1000", group order back.
    CliqueDate(*fenetre, 1);
    QCOMPARE(Images(*fenetre), QStringLiteral("1000"));
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0),
             QStringList({QString::fromUtf8("PC-été"), "PC1"}));
  }

  // The header's click reaches the rows and the marks; the images follow (the orders
  // themselves are the behaviour's, tested without a window).
  void triParColonne_data() {
    QTest::addColumn<QString>("clics");
    QTest::addColumn<QString>("images");
    QTest::addColumn<QStringList>("stations");
    QTest::newRow("aucun") << ""
                           << "1000" << QStringList{"PC1", "PC2", "pc1"};
    // Column 0 is already marked ascending, so one click there gives image 2 and reverses the
    // stations.
    QTest::newRow("stations") << "0"
                              << "2000" << QStringList{"PC2", "PC1", "pc1"};
    // Users, then address, then address again: the address column ends descending, image 2 on
    // column 1.
    QTest::newRow("ip inverse") << "211"
                                << "0200" << QStringList{"PC1", "PC2", "pc1"};
  }

  void triParColonne() {
    QFETCH(QString, clics);
    QFETCH(QString, images);
    QFETCH(QStringList, stations);
    auto fenetre = Cree(FTraces);
    CliqueDate(*fenetre, 0);
    for (QChar clic : clics) {
      // Each character of the row's string is a column index from 0 to 3.
      CliqueEntete(*fenetre, clic.digitValue());
    }
    QCOMPARE(Images(*fenetre), images);
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0), stations);
    // The header shows the image of its mark.
    for (int i = 0; i < 4; ++i) {
      const QVariant icone =
          fenetre->ModeleDetails()->headerData(i, Qt::Horizontal, Qt::DecorationRole);
      // The icon is drawn at 16 by 16 and compared with the image of that column's digit, so
      // unmarked columns show image 0 too.
      QCOMPARE(icone.value<QIcon>().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
               ImageTriangle(images[i].digitValue()));
    }
  }

  void sansAlerteNiRepertoire() {
    // Not shown, so the loader's box has an invisible parent and gets no "@fenetre".
    auto fenetre = Cree(FTraces / "absent", false);
    // One box with the loader's text, before the window is shown.
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].startsWith(QString::fromUtf8("Erreur en lisant le répertoire ")),
             qPrintable(FMessages[0]));
    // The directory name is followed by a line break, where the rest of the loader's text starts.
    QVERIFY(FMessages[0].contains(QString::fromStdString((FTraces / "absent").string()) + "\n"));
    QCOMPARE(fenetre->ModeleDates()->rowCount(), 0);
    QCOMPARE(fenetre->ModeleDetails()->rowCount(), 0);
    QCOMPARE(fenetre->LabelDetails->text(), QString::fromUtf8("Détails de l'alerte"));
    QCOMPARE(Images(*fenetre), QStringLiteral("----"));
    for (int i = 0; i < 4; ++i) {
      // With every mark negative, no header has a decoration at all.
      QVERIFY(
          !fenetre->ModeleDetails()->headerData(i, Qt::Horizontal, Qt::DecorationRole).isValid());
    }
    // Clicking a header with no rows still moves the marks.
    fenetre->show();
    // Shown now so the header has a geometry to click on.
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
    CliqueEntete(*fenetre, 3);
    QCOMPARE(Images(*fenetre), QStringLiteral("0001"));
    // A refresh that finds nothing shows the box again and keeps the marks.
    QTest::mouseClick(fenetre->ButtonActualiser, Qt::LeftButton);
    QCOMPARE(FMessages.size(), 2);
    // The second box comes while the window is visible, so its parent is marked.
    QVERIFY(FMessages[1].endsWith("@fenetre"));
    QCOMPARE(Images(*fenetre), QStringLiteral("0001"));
  }

  void echapFermeEtEnregistreLeServeur() {
    auto fenetre = Cree(FTraces);
    fenetre->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
    NomServeur() = platform::Ansi("SRV-\xC3\xA9TE");
    // Escape is sent to the details list, not to a button, and still closes the window.
    QTest::keyClick(fenetre->ListViewClientsAlerte, Qt::Key_Escape);
    QVERIFY(!fenetre->isVisible());
    NomServeur().clear();
    // The name is emptied and read back from the registry, proving the close wrote it there.
    ChargeVariables();
    QCOMPARE(NomServeur(), platform::Ansi("SRV-\xC3\xA9TE"));
  }

  void testerActualiseApresLeDialogue() {
    auto fenetre = Cree(FTraces);
    CliqueDate(*fenetre, 0);
    std::ofstream(FTraces / "Alertes2.log", std::ios::binary)
        << "07/03/2024 10:00:00  PC9 [10.0.0.99] ; zed\r\n";
    bool dialogueVu = false;
    // The zero-delay timer fires inside the modal dialog's event loop opened by the click, and
    // closes whatever modal widget is active then.
    QTimer::singleShot(0, [&] {
      if (QWidget* dialogue = QApplication::activeModalWidget()) {
        dialogueVu = true;
        dialogue->close();
      }
    });
    QTest::mouseClick(fenetre->ButtonTest, Qt::LeftButton);
    // dialogueVu proves a modal dialog was open; the counts below show the history was read again
    // after it closed.
    QVERIFY(dialogueVu);
    QCOMPARE(fenetre->ModeleDates()->rowCount(), 3);
    QCOMPARE(fenetre->ListBoxDateAlertes->currentIndex().row(), 2);
    QCOMPARE(Colonne(*fenetre->ModeleDetails(), 0), QStringList({"PC9"}));
  }
};

// The Q_OBJECT class lives in this source file, so its moc output is included below.
QTEST_MAIN(FListeClientsAlerteTest)
#include "FListeClientsAlerteTest.moc"
