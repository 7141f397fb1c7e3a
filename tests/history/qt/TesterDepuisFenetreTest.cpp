#include "history/qt/FListeClientsAlerte.h"
#include "history/qt/FModelesHistorique.h"
#include "messaging/qt/FTester.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBox.h"
#include "support/RegistreTemporaire.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback socket that listens without ever accepting: a connection to it stays pending.
class Ecoute {
public:
  Ecoute() {
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    bind(FSocket, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    listen(FSocket, 4);
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&adresse), &taille);
    FPort = ntohs(adresse.sin_port);
  }
  ~Ecoute() { close(FSocket); }
  std::uint16_t Port() const { return FPort; }
  /// True when a connection attempt has reached the socket.
  bool AEteContacte() {
    const int connexion = accept(FSocket, nullptr, nullptr);
    if (connexion < 0)
      return errno != EAGAIN && errno != EWOULDBLOCK;
    close(connexion);
    return true;
  }

private:
  int FSocket = -1;
  std::uint16_t FPort = 0;
};

} // namespace

// "Tester..." of the main window: the dialog is opened modally with the server name of the
// settings, and whatever happens in it the history is read again once it has closed.
class TesterDepuisFenetreTest : public QObject {
  Q_OBJECT

private slots:
  void fermetureDuDialogue_data() {
    QTest::addColumn<QString>("saisie"); // typed and tested before "Fermer"; null: no test
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("nomEnregistre");
    QTest::newRow("sans test") << QString() << QStringList{} << "127.0.0.1";
    QTest::newRow("nom blanc") << QStringLiteral("  \t ")
                               << QStringList{QString::fromUtf8(
                                      "Il manque le nom du serveur Pelorin capable d'envoyer "
                                      "des alertes aux ordinateurs qui exécutent \"Sentivos\"")}
                               << "";
  }

  void fermetureDuDialogue() {
    QFETCH(QString, saisie);
    QFETCH(QStringList, messages);
    QFETCH(QString, nomEnregistre);

    RegistreTemporaire registre;
    RegistreTemporaire::Ecrit(registre.RucheUtilisateur(),
                              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Varnesk\\Pelorin\\"
                              "Sentivos]\r\n\"NomServeur\"=\"127.0.0.1\"\r\n");
    const std::filesystem::path traces = registre.Racine() / "traces";
    RegistreTemporaire::Ecrit(traces / "Alertes.log",
                              "05/03/2024 14:30:12  PC1 [10.0.0.1] ; alice\r\n");
    QStringList montres;
    platform::InstallMessageBox(
        [&](QWidget*, platform::MessageBoxKind, const QString& texte) { montres << texte; });
    Ecoute ecoute;

    auto fenetre = std::make_unique<TFormListeClientsAlerte>(
        std::vector<std::string>{traces.string()}, TReglagesTest{ecoute.Port(), 300});
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
    QCOMPARE(fenetre->ModeleDates()->rowCount(), 1);

    bool vu = false;
    QTimer::singleShot(0, [&] {
      auto* dialogue = qobject_cast<TFormTester*>(QApplication::activeModalWidget());
      if (!dialogue)
        return;
      vu = dialogue->EditNomServeur->text() == QStringLiteral("127.0.0.1");
      // An alert sent while the dialog is open appears once it has closed.
      RegistreTemporaire::Ecrit(traces / "Alertes2.log",
                                "06/03/2024 09:00:00  PC1 [10.0.0.1] ; alice\r\n");
      if (!saisie.isNull()) {
        dialogue->EditNomServeur->setText(saisie);
        QTest::mouseClick(dialogue->ButtonTester, Qt::LeftButton);
      }
      QTest::mouseClick(dialogue->ButtonFermer, Qt::LeftButton);
    });
    QTest::mouseClick(fenetre->ButtonTest, Qt::LeftButton);

    QVERIFY(vu);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(montres, messages);
    QCOMPARE(fenetre->ModeleDates()->rowCount(), 2);
    QVERIFY(!ecoute.AEteContacte());

    // The name typed in the dialog is what the window stores when it closes.
    fenetre->close();
    const std::string ruche = RegistreTemporaire::Lit(registre.RucheUtilisateur());
    QVERIFY2(ruche.find("\"NomServeur\"=\"" + nomEnregistre.toStdString() + "\"") !=
                 std::string::npos,
             ruche.c_str());
    platform::InstallMessageBox({});
  }
};

int main(int argc, char** argv) {
  platform::Application application(argc, argv);
  TesterDepuisFenetreTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TesterDepuisFenetreTest.moc"
