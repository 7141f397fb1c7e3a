/*
 * Checks the Qt message pump through a witness window that records the type of each event it
 * receives. FiltreLesEntrees posts one event built by Cree, runs PumpQtMessages with a filter mask
 * and checks whether the window got it. It then runs Qt's own loop to show that a dropped event
 * does not arrive later. The quit test runs the pump from a zero-delay timer inside
 * QCoreApplication::exec, so a quit request seen by the pump must both stop it with kPumpQuit and
 * still end the outer loop with its exit code.
 */
#include "platform/qt/QtMessagePump.h"

#include "platform/MessagePump.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <memory>

namespace {

// A window that notes every event of the kinds the pump may drop or must let through.
class FenetreTemoin : public QWidget {
public:
  QList<QEvent::Type> recus;
  // Called on each QEvent::User before it is recorded, so a handler can ask to quit while the pump
  // is dispatching.
  std::function<void()> surEvenementUtilisateur;

protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User && surEvenementUtilisateur)
      surEvenementUtilisateur();
    recus.append(e->type());
    return QWidget::event(e);
  }
};

QEvent* Cree(const QString& nom) {
  const QPointF p(5, 5);
  if (nom == "key press")
    return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  if (nom == "key release")
    return new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
  if (nom == "mouse press")
    return new QMouseEvent(QEvent::MouseButtonPress, p, p, p, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
  if (nom == "mouse move")
    return new QMouseEvent(QEvent::MouseMove, p, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  if (nom == "wheel")
    return new QWheelEvent(p, p, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
  if (nom == "frame press")
    return new QMouseEvent(QEvent::NonClientAreaMouseButtonPress, p, p, p, Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
  if (nom == "context menu key")
    return new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
  // Every other name, "posted" among them, gives a plain QEvent::User.
  return new QEvent(QEvent::User);
}

} // namespace

class QtMessagePumpTest : public QObject {
  Q_OBJECT

private slots:
  void FiltreLesEntrees_data() {
    QTest::addColumn<int>("filtres");
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("delivre");
    // In these rows bit 1 drops keyboard input and bit 2 drops mouse input, so 3 drops both. A
    // press on the window frame and a posted event pass under mask 3.
    struct {
      int filtres;
      const char* evenement;
      bool delivre;
    } cas[] = {
        {3, "key press", false},  {3, "key release", false}, {3, "mouse press", false},
        {3, "mouse move", false}, {3, "wheel", false},       {3, "context menu key", false},
        {3, "frame press", true}, {3, "posted", true},       {1, "key press", false},
        {1, "mouse press", true}, {2, "key press", true},    {2, "mouse press", false},
        {0, "key press", true},   {0, "mouse press", true},  {0, "wheel", true},
        {4, "key press", true}, // bits above 1 mean nothing
    };
    for (const auto& c : cas)
      QTest::addRow("%d %s", c.filtres, c.evenement)
          << c.filtres << QString(c.evenement) << c.delivre;
  }

  void FiltreLesEntrees() {
    QFETCH(int, filtres);
    QFETCH(QString, evenement);
    QFETCH(bool, delivre);
    FenetreTemoin fenetre;
    fenetre.show();
    // Delivers the events that show() causes, then clears the list so only the posted event is
    // counted.
    QCoreApplication::processEvents();
    fenetre.recus.clear();
    std::unique_ptr<QEvent> modele(Cree(evenement));
    // The type is read before release, because the event queue takes ownership of the event.
    const QEvent::Type type = modele->type();
    QCoreApplication::postEvent(&fenetre, modele.release());
    QCOMPARE(platform::PumpQtMessages(static_cast<std::uint8_t>(filtres)), 0);
    QCOMPARE(fenetre.recus.contains(type), delivre);
    // Dropped means gone, not put off until later.
    QCoreApplication::processEvents();
    QCOMPARE(fenetre.recus.contains(type), delivre);
  }

  void UnArretDemandeEstRenduALaBouclePrincipale_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("codeSortie");
    QTest::newRow("posted quit event") << "post" << 0;
    QTest::newRow("quit() from a handler") << "quit" << 0;
    QTest::newRow("exit(7) from a handler") << "exit" << 7;
  }

  void UnArretDemandeEstRenduALaBouclePrincipale() {
    QFETCH(QString, comment);
    QFETCH(int, codeSortie);
    FenetreTemoin fenetre;
    fenetre.surEvenementUtilisateur = [&] {
      if (comment == "quit")
        QCoreApplication::quit();
      else if (comment == "exit")
        QCoreApplication::exit(7);
    };
    std::int32_t resultat = -1;
    bool pompeRevenue = false;
    // The timer fires inside exec, so the pump runs nested in the main loop.
    QTimer::singleShot(0, [&] {
      if (comment == "post")
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
      // Gives the handler its chance to call quit() or exit(7) during the pump.
      QCoreApplication::postEvent(&fenetre, new QEvent(QEvent::User));
      resultat = platform::PumpQtMessages(3);
      pompeRevenue = true;
    });
    // Bounds the test if the quit request were lost.
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    garde.start(5000);
    // If the guard fires instead, exec returns 99 and the exit code comparison fails.
    const int code = QCoreApplication::exec();
    QVERIFY(pompeRevenue);
    QCOMPARE(resultat, platform::kPumpQuit);
    QCOMPARE(code, codeSortie);
  }

  void SInstalleCommePompeDuProgramme() {
    // Once installed, PumpMessages(3) must deliver the posted User event to the window.
    platform::InstallQtMessagePump();
    FenetreTemoin fenetre;
    QCoreApplication::postEvent(&fenetre, new QEvent(QEvent::User));
    QCOMPARE(platform::PumpMessages(3), 0);
    QVERIFY(fenetre.recus.contains(QEvent::User));
    platform::InstallMessagePump({});
  }
};

QTEST_MAIN(QtMessagePumpTest)
#include "QtMessagePumpTest.moc"
