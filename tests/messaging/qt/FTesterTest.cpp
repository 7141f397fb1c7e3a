#include "messaging/qt/FTester.h"

#include "platform/MessagePump.h"
#include "platform/SystemError.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/WindowLayout.h"
#include "settings/Variables.h"
#include "support/PoliceTahoma.h"
#include "support/ServeurSimule.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

using Description = TDescriptionTester;

struct BoiteMontree {
  platform::MessageBoxKind Genre;
  QString Texte;
};

QString Erreur(std::int32_t code) {
  return platform::QStringFromAnsi(MessageErreurServeur(code));
}

const QString kErreur = QStringLiteral("Erreur en contactant le serveur.\n");
const QString kNomManquant =
    QString::fromUtf8("Il manque le nom du serveur Pelorin capable d'envoyer des alertes aux "
                      "ordinateurs qui exécutent \"Sentivos\"");

QString Succes(const QString& nombre) {
  return QString::fromUtf8("Une alerte de test (non visible) a été envoyée à ") + nombre +
         QStringLiteral(" ordinateur(s)");
}

} // namespace

class FTesterTest : public QObject {
  Q_OBJECT

private:
  std::vector<BoiteMontree> FBoites;

  // A dialog shown as the main window shows it, aimed at the given port.
  std::unique_ptr<TFormTester> Dialogue(std::uint16_t port, std::int32_t delai = 2000) {
    auto dialogue = std::make_unique<TFormTester>(TReglagesTest{port, delai});
    dialogue->show();
    if (!QTest::qWaitForWindowExposed(dialogue.get()))
      return nullptr;
    return dialogue;
  }

  void Teste(TFormTester& dialogue, const QString& nom) {
    dialogue.EditNomServeur->setText(nom);
    QTest::mouseClick(dialogue.ButtonTester, Qt::LeftButton);
  }

private slots:
  void initTestCase() {
    platform::InstallMessageBox(
        [this](QWidget*, platform::MessageBoxKind genre, const QString& texte) {
          FBoites.push_back({genre, texte});
        });
  }
  void init() {
    FBoites.clear();
    NomServeur() = "serveur-alertes";
  }
  void cleanup() { platform::InstallMessagePump({}); }

  // With Tahoma's metrics the dialog has its designed geometry.
  void presentation() {
    PoliceTahoma tahoma;
    if (!tahoma.Loaded())
      QSKIP("Tahoma's metrics come from /usr/share/wine/fonts/tahoma.ttf (package fonts-wine)");
    auto dialogue = Dialogue(PortServeur);
    QVERIFY(dialogue);
    QCOMPARE(dialogue->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(dialogue->windowTitle(), platform::TextFromUtf8(Description::Titre));
    QCOMPARE(dialogue->size(), QSize(484, 100));
    const QPoint centre = dialogue->screen()->availableGeometry().center();
    // Centred as placed before showing, to within the frame's borders.
    QVERIFY((dialogue->geometry().center() - centre).manhattanLength() <= 8);
    QCOMPARE(dialogue->Memo1->toPlainText(), platform::TextFromUtf8(Description::TexteMemo("\n")));
    QVERIFY(dialogue->Memo1->isReadOnly());
    QCOMPARE(dialogue->Memo1->geometry(), QRect(0, 0, 484, 59));
    QCOMPARE(dialogue->PanelBas->geometry(), QRect(0, 59, 484, 41));
    QCOMPARE(dialogue->Label1->text(), platform::TextFromUtf8(Description::Label1.Texte));
    // 23, 14, 61 x 13 as designed, or wider to the left where the face measures the caption
    // wider than the designed width (62 pixels in Tahoma here).
    const QRect label = dialogue->Label1->geometry();
    QCOMPARE(label.x() + label.width(), 84);
    QCOMPARE(label.width(), std::max(61, dialogue->Label1->sizeHint().width()));
    QCOMPARE(label.y(), 14);
    QCOMPARE(label.height(), 13);
    QCOMPARE(dialogue->EditNomServeur->geometry(), QRect(90, 11, 182, 21));
    QCOMPARE(dialogue->ButtonTester->geometry(), QRect(291, 9, 75, 25));
    QCOMPARE(dialogue->ButtonFermer->geometry(), QRect(387, 9, 75, 25));
    QCOMPARE(dialogue->ButtonTester->text(),
             platform::TextFromUtf8(Description::ButtonTester.Texte));
    QCOMPARE(dialogue->ButtonFermer->text(),
             platform::TextFromUtf8(Description::ButtonFermer.Texte));
  }

  // The edit box shows the current server name and has the focus; there Enter and Escape do
  // nothing, while Enter presses a button that has the focus.
  void focusEtTouches() {
    auto dialogue = Dialogue(PortServeur);
    QVERIFY(dialogue);
    QCOMPARE(dialogue->EditNomServeur->text(), QStringLiteral("serveur-alertes"));
    const auto& ordre = Description::OrdreFocus;
    QCOMPARE(QApplication::focusWidget(), dialogue->Controle(ordre[0]));
    QCOMPARE(dialogue->Controle(ordre[0]), dialogue->EditNomServeur);
    for (std::size_t i = 1; i <= ordre.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), dialogue->Controle(ordre[i % ordre.size()]));
    }

    // Neither Enter nor Escape does anything: no default button, no cancel button.
    QTest::keyClick(dialogue->EditNomServeur, Qt::Key_Return);
    QTest::keyClick(dialogue->EditNomServeur, Qt::Key_Escape);
    QVERIFY(dialogue->isVisible());
    QVERIFY(FBoites.empty());
    QCOMPARE(dialogue->Presentation().ClientTest(), nullptr);

    // On a button, Enter presses it.
    dialogue->ButtonFermer->setFocus();
    QTest::keyClick(dialogue->ButtonFermer, Qt::Key_Return);
    QVERIFY(!dialogue->isVisible());
    QVERIFY(FBoites.empty());
  }

  // In the face that stands in for Tahoma the dialog grows with it: the explanation is read
  // whole without a scroll bar, and no caption is cut.
  void lisibleSansTahoma() {
    auto dialogue = Dialogue(PortServeur);
    QVERIFY(dialogue);
    QCOMPARE(dialogue->Memo1->verticalScrollBar()->maximum(), 0);
    QCOMPARE(dialogue->Memo1->horizontalScrollBar()->maximum(), 0);
    const QFontMetrics metriques(dialogue->font());
    QVERIFY(metriques.horizontalAdvance(dialogue->Label1->text()) <= dialogue->Label1->width());
    QVERIFY(dialogue->Label1->geometry().right() < dialogue->EditNomServeur->x());
    for (const QPushButton* bouton : {dialogue->ButtonTester, dialogue->ButtonFermer})
      QVERIFY(metriques.horizontalAdvance(bouton->text()) + 8 <= bouton->width());
    QVERIFY(metriques.height() + 4 <= dialogue->EditNomServeur->height());
    QVERIFY(dialogue->ButtonFermer->geometry().right() < dialogue->width());
  }

  void test_data() {
    QTest::addColumn<QStringList>("serveur"); // options of the simulated server; none: no server
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("message"); // the whole message, or its start for the error ones
    QTest::addColumn<bool>("ferme");
    QTest::addColumn<QString>("nomServeur");

    // The outcomes themselves are the behaviour's, tested without a window; here the dialog
    // shows the box and closes, or stays open.
    QTest::newRow("succes") << QStringList{} << "127.0.0.1" << Succes("12") << true << "127.0.0.1";
    QTest::newRow("nom blanc") << QStringList{} << "  \t " << kNomManquant << false << "";
    QTest::newRow("serveur muet") << QStringList{"--mode", "muet"} << "127.0.0.1"
                                  << Erreur(platform::kErrorTimeout) << false << "127.0.0.1";
  }

  void test() {
    QFETCH(QStringList, serveur);
    QFETCH(QString, saisie);
    QFETCH(QString, message);
    QFETCH(bool, ferme);
    QFETCH(QString, nomServeur);

    std::optional<TServeurSimule> simule;
    std::uint16_t port = PortFerme();
    if (serveur != QStringList{"-"}) {
      std::vector<std::string> options;
      for (const QString& o : serveur)
        options.push_back(o.toStdString());
      simule.emplace(options);
      QVERIFY(simule->Port() != 0);
      port = simule->Port();
    }
    auto dialogue = Dialogue(port, 300);
    QVERIFY(dialogue);
    Teste(*dialogue, saisie);

    QCOMPARE(FBoites.size(), std::size_t(1));
    QCOMPARE(FBoites[0].Genre, platform::MessageBoxKind::Message);
    QVERIFY2(FBoites[0].Texte.startsWith(message), qPrintable(FBoites[0].Texte));
    if (message == kErreur)
      QVERIFY(FBoites[0].Texte.size() > message.size()); // the system's text follows
    QCOMPARE(dialogue->isVisible(), !ferme);
    QCOMPARE(platform::QStringFromAnsi(NomServeur()), nomServeur);
    // The client is created by the first test past the name, kept while the dialog is open
    // and destroyed when it closes.
    const bool client = !ferme && !nomServeur.isEmpty();
    QCOMPARE(dialogue->Presentation().ClientTest() != nullptr, client);
    if (client)
      QVERIFY(!dialogue->Presentation().ClientTest()->EstConnecte() || serveur.contains("muet"));
  }

  void fermerSansTestNEnvoieRien() {
    TServeurSimule simule;
    QVERIFY(simule.Port() != 0);
    auto dialogue = Dialogue(simule.Port());
    QVERIFY(dialogue);
    QTest::mouseClick(dialogue->ButtonFermer, Qt::LeftButton);
    QVERIFY(!dialogue->isVisible());
    QCOMPARE(dialogue->result(), int(QDialog::Rejected));
    QCOMPARE(dialogue->Presentation().ClientTest(), nullptr);
    QVERIFY(FBoites.empty());
    QCOMPARE(simule.Compte(" connected"), 0);
  }

  // The real box shows the server's reply as plain text: markup in it is not interpreted.
  void laBoiteMontreLaReponseCommeUnTexte() {
    TServeurSimule simule({"--ordinateurs", "<b>12</b>"});
    QVERIFY(simule.Port() != 0);
    auto dialogue = Dialogue(simule.Port());
    QVERIFY(dialogue);
    const platform::MessageBoxFunction seam = platform::InstallMessageBox({});
    QString texte;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
      if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texte = boite->text();
        format = boite->textFormat();
        boite->accept();
      }
    });
    Teste(*dialogue, "127.0.0.1");
    platform::InstallMessageBox(seam);
    QCOMPARE(texte, Succes("<b>12</b>"));
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(!dialogue->isVisible());
  }

  // The failure that the request lets through reaches the error box; the dialog stays open.
  void echecLaissePasseDansLaBoiteDErreur() {
    TServeurSimule simule({"--mode", "entete-invalide-suivi"});
    QVERIFY(simule.Port() != 0);
    auto dialogue = Dialogue(simule.Port(), 300);
    QVERIFY(dialogue);
    Teste(*dialogue, "127.0.0.1");
    QCOMPARE(FBoites.size(), std::size_t(1));
    QCOMPARE(FBoites[0].Genre, platform::MessageBoxKind::Error);
    QCOMPARE(FBoites[0].Texte, QStringLiteral("Read timed out."));
    QVERIFY(dialogue->isVisible());
    QVERIFY(dialogue->Presentation().ClientTest());
    QVERIFY(!dialogue->Presentation().TestEnCours());

    // The dialog still works afterwards.
    QTest::mouseClick(dialogue->ButtonFermer, Qt::LeftButton);
    QVERIFY(!dialogue->isVisible());
    QCOMPARE(dialogue->Presentation().ClientTest(), nullptr);
  }

  // A close that arrives while the test runs (through the pump of the frame writer) waits for
  // the test's end; the client is not destroyed under it.
  void fermetureDemandeePendantLeTest_data() {
    QTest::addColumn<QStringList>("serveur");
    QTest::addColumn<QString>("message");
    QTest::newRow("succes") << QStringList{} << Succes("12");
    QTest::newRow("echec") << QStringList{"--mode", "muet"} << Erreur(platform::kErrorTimeout);
  }

  void fermetureDemandeePendantLeTest() {
    QFETCH(QStringList, serveur);
    QFETCH(QString, message);
    std::vector<std::string> options;
    for (const QString& o : serveur)
      options.push_back(o.toStdString());
    TServeurSimule simule(options);
    QVERIFY(simule.Port() != 0);
    auto dialogue = Dialogue(simule.Port(), 300);
    QVERIFY(dialogue);

    int appels = 0;
    bool ouvertPendantLeTest = false;
    TFormTester* pendant = dialogue.get();
    platform::InstallMessagePump([&](std::uint8_t) {
      if (appels++ == 0) {
        pendant->close();
        ouvertPendantLeTest =
            pendant->isVisible() && pendant->Presentation().ClientTest() != nullptr;
      }
      return 0;
    });
    Teste(*dialogue, "127.0.0.1");
    QCOMPARE(appels, 1);
    QVERIFY(ouvertPendantLeTest);
    QCOMPARE(FBoites.size(), std::size_t(1));
    QCOMPARE(FBoites[0].Texte, message);
    QVERIFY(!dialogue->isVisible());
    QCOMPARE(dialogue->Presentation().ClientTest(), nullptr);
  }

  // Not a check: with ALERTES_CAPTURES=<directory>, saves pictures of the dialog and of its two
  // kinds of message for the documentation.
  void captures() {
    const QString repertoire = qEnvironmentVariable("ALERTES_CAPTURES");
    if (repertoire.isEmpty())
      QSKIP("ALERTES_CAPTURES is not set");
    QVERIFY(QDir().mkpath(repertoire));
    TServeurSimule simule;
    QVERIFY(simule.Port() != 0);

    auto enregistreMessage = [&](const QString& fichier) {
      QMessageBox boite(QMessageBox::NoIcon, QStringLiteral("alertes"), FBoites.back().Texte,
                        QMessageBox::Ok);
      boite.show();
      QVERIFY(QTest::qWaitForWindowExposed(&boite));
      QVERIFY(boite.grab().save(repertoire + "/" + fichier));
    };

    auto dialogue = Dialogue(simule.Port());
    QVERIFY(dialogue);
    dialogue->EditNomServeur->setText(QStringLiteral("serveur-alertes"));
    QVERIFY(dialogue->grab().save(repertoire + "/dialogue-tester.png"));
    auto refuse = Dialogue(PortFerme());
    QVERIFY(refuse);
    Teste(*refuse, QStringLiteral("127.0.0.1"));
    enregistreMessage(QStringLiteral("dialogue-erreur.png"));
    refuse.reset();
    Teste(*dialogue, QStringLiteral("127.0.0.1"));
    enregistreMessage(QStringLiteral("dialogue-succes.png"));
  }
};

int main(int argc, char** argv) {
  // The settings of the tests live in a directory of their own, never the user's.
  QTemporaryDir reglages;
  qputenv("XDG_CONFIG_HOME", reglages.filePath("home").toLocal8Bit());
  qputenv("XDG_CONFIG_DIRS", reglages.filePath("etc").toLocal8Bit());
  platform::Application application(argc, argv);
  FTesterTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FTesterTest.moc"
