/*
 * Runs under a real platform::Application and checks how failures from handlers are reported. The
 * test installs its own message-box function, which records each box's kind and text. A failure
 * raised through platform::RunHandler, or one that escapes event delivery, ends up as an error
 * box. A failure inside a click handler is shown only once the click's delivery has ended, and the
 * application keeps handling events afterwards.
 */
#include "platform/qt/Application.h"
#include "platform/qt/MessageBox.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

namespace {

// Private event types, placed above QEvent::User so they cannot clash with Qt's own types.
const auto kEvenementImbrique = static_cast<QEvent::Type>(QEvent::User + 1);
const auto kEvenementQuiEchoue = static_cast<QEvent::Type>(QEvent::User + 2);

// Takes kEvenementImbrique in silence; kEvenementQuiEchoue raises a failure without any handler
// wrapping it.
class Cible : public QObject {
public:
  // Accepts the nested event without doing anything. The failing event throws out of event(), so
  // only the application's delivery path can catch it.
  bool event(QEvent* event) override {
    if (event->type() == kEvenementImbrique)
      return true;
    if (event->type() == kEvenementQuiEchoue)
      throw std::runtime_error("Read timed out.");
    return QObject::event(event);
  }
};

} // namespace

class ApplicationAlertesTest : public QObject {
  Q_OBJECT

  QStringList FBoites;

private slots:
  // Each box is recorded with an "erreur: " or "message: " prefix, so one list comparison checks
  // both the kind and the text.
  void init() {
    FBoites.clear();
    platform::InstallMessageBox(
        [this](QWidget*, platform::MessageBoxKind genre, const QString& texte) {
          FBoites << (genre == platform::MessageBoxKind::Error ? "erreur: " : "message: ") + texte;
        });
  }
  void cleanup() { platform::InstallMessageBox({}); }

  // The box appears once the click has been delivered: not from an event that the handler
  // delivers after the failure, and only once.
  void echecDUnGestionnaireMontreApresLEvenement() {
    QPushButton bouton(QStringLiteral("Tester"));
    bouton.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bouton));
    Cible cible;
    int clics = 0;
    qsizetype boitesDansLeGestionnaire = -1;
    connect(&bouton, &QPushButton::clicked, [&] {
      ++clics;
      // This failure must not show a box yet. The nested event sent just after it must not show it
      // either, and the count taken inside the handler must be 0.
      platform::RunHandler([] { throw std::runtime_error("Read timed out."); });
      QEvent imbrique(kEvenementImbrique);
      QCoreApplication::sendEvent(&cible, &imbrique);
      boitesDansLeGestionnaire = FBoites.size();
    });
    QTest::mouseClick(&bouton, Qt::LeftButton);
    QCOMPARE(clics, 1);
    QCOMPARE(boitesDansLeGestionnaire, 0);
    QCOMPARE(FBoites, QStringList{"erreur: Read timed out."});

    // The application goes on: the next click is handled as the first.
    QTest::mouseClick(&bouton, Qt::LeftButton);
    QCOMPARE(clics, 2);
    QCOMPARE(FBoites.size(), 2);
  }

  void echecHorsDeToutEvenementMontreAussitot() {
    // A thrown value that is not a std::exception is reported as "Erreur inconnue".
    platform::RunHandler([] { throw 42; });
    QCOMPARE(FBoites, QStringList{"erreur: Erreur inconnue"});
  }

  void echecQuiAtteintNotifyEstMontre() {
    Cible cible;
    QEvent evenement(kEvenementQuiEchoue);
    // sendEvent returns false because the throwing event() never returned. The failure is still
    // turned into exactly one error box.
    QCOMPARE(QCoreApplication::sendEvent(&cible, &evenement), false);
    QCOMPARE(FBoites, QStringList{"erreur: Read timed out."});
  }
};

int main(int argc, char** argv) {
  // The application object must exist before qExec, because the tests depend on its event delivery
  // to turn failures into boxes.
  platform::Application application(argc, argv);
  ApplicationAlertesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ApplicationAlertesTest.moc"
