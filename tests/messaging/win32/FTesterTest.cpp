#include "messaging/win32/FTester.h"

#include "messaging/Trame.h"
#include "settings/Variables.h"
#include "support/Ecran.h"
#include "support/RegistreTemporaire.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <winsock2.h>

namespace {

using Description = TDescriptionTester;

// A peer on a loopback port of its own, run by a thread: it takes one connection, reads the
// request's header, answers with the bytes given, then waits for the client to close.
class PairLocal {
public:
  explicit PairLocal(std::vector<std::uint8_t> reponse) {
    WSADATA donnees;
    ::WSAStartup(MAKEWORD(2, 2), &donnees);
    FEcoute = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in adresse = {};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FEcoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    ::listen(FEcoute, 1);
    int taille = sizeof adresse;
    ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&adresse), &taille);
    FPort = ntohs(adresse.sin_port);
    FFil = std::thread([this, reponse = std::move(reponse)] {
      SOCKET connexion = ::accept(FEcoute, nullptr, nullptr);
      if (connexion == INVALID_SOCKET) {
        return;
      }
      char tampon[4096];
      ::recv(connexion, tampon, TailleEntete, MSG_WAITALL);
      if (!reponse.empty()) {
        ::send(connexion, reinterpret_cast<const char*>(reponse.data()),
               static_cast<int>(reponse.size()), 0);
      }
      while (::recv(connexion, tampon, sizeof tampon, 0) > 0) {
      }
      ::closesocket(connexion);
    });
  }
  ~PairLocal() {
    ::closesocket(FEcoute);
    FFil.join();
    ::WSACleanup();
  }
  PairLocal(const PairLocal&) = delete;
  PairLocal& operator=(const PairLocal&) = delete;

  std::uint16_t Port() const { return FPort; }

private:
  SOCKET FEcoute = INVALID_SOCKET;
  std::uint16_t FPort = 0;
  std::thread FFil;
};

class DialogueTester : public ::testing::Test {
protected:
  void TearDown() override { ReinitialiseVariables(); }

  RegistreTemporaire FRegistre;
  ecran::Boites FBoites;
};

TEST_F(DialogueTester, DisposeSesControlesEtMontreLeNomDuServeur) {
  NomServeur() = "SERVEUR-\xC9T\xC9";
  TFormTester dialogue(TReglagesTest{});
  EXPECT_EQ(ecran::Texte(dialogue.Handle), Description::Titre);
  EXPECT_EQ(ecran::Texte(dialogue.EditNomServeur), "SERVEUR-ÉTÉ");
  EXPECT_EQ(ecran::Texte(dialogue.Memo1), Description::TexteMemo("\r\n"));
  EXPECT_EQ(ecran::Texte(dialogue.Label1), Description::Label1.Texte);
  EXPECT_EQ(ecran::Texte(dialogue.ButtonTester), Description::ButtonTester.Texte);
  EXPECT_EQ(ecran::Texte(dialogue.ButtonFermer), Description::ButtonFermer.Texte);
  EXPECT_EQ(ecran::Police(dialogue.EditNomServeur).first, "Tahoma");
  // The designed size, or wider where the explanation needs it (SonTexteTientSurTroisLignes).
  const SIZE client = ecran::TailleClient(dialogue.Handle);
  EXPECT_GE(client.cx, platform::Scale(484));
  EXPECT_EQ(client.cy, platform::Scale(100));
  // Centred on the screen.
  RECT cadre = {};
  ::GetWindowRect(dialogue.Handle, &cadre);
  EXPECT_LE(std::abs(cadre.left + cadre.right - ::GetSystemMetrics(SM_CXSCREEN)), 1);
  EXPECT_LE(std::abs(cadre.top + cadre.bottom - ::GetSystemMetrics(SM_CYSCREEN)), 1);
  if (platform::Scale(96) == 96) {
    const RECT memo = ecran::Bornes(dialogue.Memo1);
    const RECT panneau = ecran::Bornes(dialogue.PanelBas);
    const RECT edition = ecran::Bornes(dialogue.EditNomServeur);
    const RECT attendus[] = {{0, 0, client.cx, 59}, {0, 59, client.cx, 100}, {90, 11, 272, 32}};
    EXPECT_TRUE(::EqualRect(&memo, &attendus[0]));
    EXPECT_TRUE(::EqualRect(&panneau, &attendus[1]));
    EXPECT_TRUE(::EqualRect(&edition, &attendus[2]));
  }
  std::vector<HWND> ordre;
  for (const TControleTester controle : Description::OrdreFocus) {
    ordre.push_back(dialogue.Controle(controle));
  }
  EXPECT_EQ(ordre[0], dialogue.EditNomServeur);
  EXPECT_EQ(ecran::OrdreTabulation(dialogue.Handle, ordre[0]), ordre);
  // No cancel button: Escape leaves the dialog open.
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ecran::Touche(dialogue.EditNomServeur, VK_ESCAPE);
  EXPECT_FALSE(dialogue.Fermee());
}

// Enter presses the button that has the focus, and does nothing in the edit box or the memo (no
// default button).
TEST_F(DialogueTester, EntreePresseLeBoutonActif) {
  struct Cas {
    TControleTester Controle;
    bool Fermee;
  };
  const Cas cas[] = {
      {TControleTester::EditNomServeur, false},
      {TControleTester::Memo1, false},
      {TControleTester::ButtonFermer, true},
  };
  for (const Cas& c : cas) {
    TFormTester dialogue(TReglagesTest{});
    ::ShowWindow(dialogue.Handle, SW_SHOW);
    HWND controle = dialogue.Controle(c.Controle);
    ::SetFocus(controle);
    ecran::Touche(controle, VK_RETURN);
    EXPECT_EQ(dialogue.Fermee(), c.Fermee) << static_cast<int>(c.Controle);
  }
  EXPECT_TRUE(FBoites.Liste().empty());
}

// Escape closes nothing (the dialog has no cancel key) and Tab goes on to the next control, from
// every control, the multi-line memo included.
TEST_F(DialogueTester, EchapNeFermePasEtTabulationPasseAuControleSuivant) {
  const std::size_t nombre = Description::OrdreFocus.size();
  for (std::size_t i = 0; i < nombre; ++i) {
    TFormTester dialogue(TReglagesTest{});
    ::ShowWindow(dialogue.Handle, SW_SHOW);
    HWND controle = dialogue.Controle(Description::OrdreFocus[i]);
    ::SetFocus(controle);
    ecran::Touche(controle, VK_ESCAPE);
    EXPECT_FALSE(dialogue.Fermee()) << i;
    ecran::Touche(controle, VK_TAB);
    EXPECT_EQ(::GetFocus(), dialogue.Controle(Description::OrdreFocus[(i + 1) % nombre])) << i;
  }
  EXPECT_TRUE(FBoites.Liste().empty());
}

// A high-contrast scheme for the time of a test: light text on a dark window.
class ContrasteEleve {
public:
  ContrasteEleve() {
    for (std::size_t i = 0; i < std::size(kElements); ++i) {
      FAnciennes[i] = ::GetSysColor(kElements[i]);
    }
    const COLORREF couleurs[] = {Fond, Texte};
    ::SetSysColors(static_cast<int>(std::size(kElements)), kElements, couleurs);
  }
  ~ContrasteEleve() {
    ::SetSysColors(static_cast<int>(std::size(kElements)), kElements, FAnciennes);
  }
  ContrasteEleve(const ContrasteEleve&) = delete;
  ContrasteEleve& operator=(const ContrasteEleve&) = delete;

  static constexpr COLORREF Fond = RGB(0, 0, 0);
  static constexpr COLORREF Texte = RGB(255, 255, 255);

private:
  static constexpr INT kElements[] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
  COLORREF FAnciennes[std::size(kElements)] = {};
};

// The explanation is drawn in the scheme's text colour on the scheme's window colour: in a
// high-contrast scheme its text shows, where the default black of a device context would not.
TEST_F(DialogueTester, SonTexteSeVoitEnContrasteEleve) {
  ContrasteEleve contraste;
  TFormTester dialogue(TReglagesTest{});
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ::UpdateWindow(dialogue.Handle);
  ecran::Pompe();
  const ecran::Image image = ecran::Capture(dialogue.Memo1);
  // The client area, in the captured window's pixels.
  RECT cadre = {};
  ::GetWindowRect(dialogue.Memo1, &cadre);
  POINT origine = {0, 0};
  ::ClientToScreen(dialogue.Memo1, &origine);
  const SIZE client = ecran::TailleClient(dialogue.Memo1);
  const auto pixel = [&](int x, int y) {
    const std::uint32_t rgb = image.Pixels[static_cast<std::size_t>(
        (origine.y - cadre.top + y) * image.Largeur + origine.x - cadre.left + x)];
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  };
  int fond = 0;
  int texte = 0;
  for (int y = 0; y < client.cy; ++y) {
    for (int x = 0; x < client.cx; ++x) {
      const COLORREF couleur = pixel(x, y);
      fond += couleur == ContrasteEleve::Fond;
      texte += couleur == ContrasteEleve::Texte;
    }
  }
  EXPECT_EQ(pixel(0, 0), ContrasteEleve::Fond);
  EXPECT_GT(fond, client.cx * client.cy / 2);
  // Three lines of about 80 characters: far more than a few pixels in the text's colour.
  EXPECT_GT(texte, 200) << fond << " pixels of background";
}

// The explanation keeps its three lines, none wrapped and all in sight, with the font and the
// scale of this screen (the suite also runs at 144 dots per inch): the memo itself says where it
// breaks its lines and where it draws them.
TEST_F(DialogueTester, SonTexteTientSurTroisLignes) {
  TFormTester dialogue(TReglagesTest{});
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ecran::Pompe();
  const std::wstring texte = platform::WindowTextWide(dialogue.Memo1);
  const auto message = [&](UINT code, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<long long>(::SendMessageW(dialogue.Memo1, code, wParam, lParam));
  };
  EXPECT_EQ(message(EM_GETLINECOUNT), 3);
  EXPECT_EQ(message(EM_LINEINDEX, 1), static_cast<long long>(texte.find(L"exécutent")));
  EXPECT_EQ(message(EM_LINEINDEX, 2), static_cast<long long>(texte.find(L"Vous pourrez")));
  EXPECT_EQ(message(EM_GETFIRSTVISIBLELINE), 0);

  HDC contexte = ::GetDC(dialogue.Memo1);
  const HGDIOBJ ancienne = ::SelectObject(contexte, reinterpret_cast<HFONT>(message(WM_GETFONT)));
  TEXTMETRICW metriques = {};
  ::GetTextMetricsW(contexte, &metriques);
  ::SelectObject(contexte, ancienne);
  ::ReleaseDC(dialogue.Memo1, contexte);
  RECT format = {};
  message(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const RECT client = ecran::Bornes(dialogue.Memo1);
  const auto derniere = message(EM_POSFROMCHAR, texte.size() - 1);
  const int basDerniere = static_cast<short>(HIWORD(derniere)) + metriques.tmHeight;
  EXPECT_LE(basDerniere, format.bottom) << "the last sentence is out of sight";
  EXPECT_LE(basDerniere, client.bottom - client.top);
}

TEST_F(DialogueTester, FaceAuServeurSimuleMontreLeSuccesEtSeFerme) {
  const char* port = std::getenv("ALERTES_PORT_SIMULE");
  if (port == nullptr) {
    GTEST_SKIP() << "no simulated alert server (the Linux build's) was started for this test";
  }
  NomServeur() = "127.0.0.1";
  TFormTester dialogue(TReglagesTest{static_cast<std::uint16_t>(std::atoi(port)), 15000});
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ::SendMessageW(dialogue.ButtonTester, BM_CLICK, 0, 0);
  ecran::Pompe();
  ASSERT_EQ(FBoites.Liste().size(), 1u);
  EXPECT_EQ(FBoites.Liste()[0].Texte,
            "Une alerte de test (non visible) a été envoyée à 12 ordinateur(s)");
  EXPECT_EQ(FBoites.Liste()[0].Genre, platform::MessageBoxKind::Message);
  EXPECT_TRUE(dialogue.Fermee());
}

TEST_F(DialogueTester, NomBlancDonneLeMessageEtLaisseLeDialogueOuvert) {
  NomServeur() = "SERVEUR";
  TFormTester dialogue(TReglagesTest{});
  ::SetWindowTextW(dialogue.EditNomServeur, L"   ");
  ::SendMessageW(dialogue.ButtonTester, BM_CLICK, 0, 0);
  ASSERT_EQ(FBoites.Liste().size(), 1u);
  EXPECT_EQ(FBoites.Liste()[0].Texte, "Il manque le nom du serveur Pelorin capable d'envoyer des "
                                      "alertes aux ordinateurs qui exécutent \"Sentivos\"");
  EXPECT_EQ(FBoites.Liste()[0].Proprietaire, dialogue.Handle);
  EXPECT_EQ(NomServeur(), "");
  EXPECT_FALSE(dialogue.Fermee());
}

TEST_F(DialogueTester, EchecLaissePasserVaDansLaBoiteDErreur) {
  // A bad header followed by bytes, then silence: the input being discarded times out.
  PairLocal pair(std::vector<std::uint8_t>(TailleEntete + 8, 0xEE));
  NomServeur() = "127.0.0.1";
  TFormTester dialogue(TReglagesTest{pair.Port(), 300});
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ::SendMessageW(dialogue.ButtonTester, BM_CLICK, 0, 0);
  ASSERT_EQ(FBoites.Liste().size(), 1u);
  EXPECT_EQ(FBoites.Liste()[0].Genre, platform::MessageBoxKind::Error);
  EXPECT_EQ(FBoites.Liste()[0].Texte, "Read timed out.");
  EXPECT_FALSE(dialogue.Fermee());
  ::SendMessageW(dialogue.ButtonFermer, BM_CLICK, 0, 0);
  EXPECT_TRUE(dialogue.Fermee());
}

TEST_F(DialogueTester, PendantLEnvoiLaSaisieEstJeteeLaPeintureContinueLaFermetureAttend) {
  // The peer never replies: each test fails after the read time-out and the dialog stays open.
  PairLocal pair({});
  NomServeur() = "127.0.0.1";
  TFormTester dialogue(TReglagesTest{pair.Port(), 500});
  ::ShowWindow(dialogue.Handle, SW_SHOW);
  ::UpdateWindow(dialogue.Handle);
  ecran::Pompe();
  // Waiting when the test starts: a click on "Fermer", a key, a repaint of the memo and a close.
  const LPARAM centre = MAKELPARAM(10, 10);
  ::PostMessageW(dialogue.ButtonFermer, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  ::PostMessageW(dialogue.ButtonFermer, WM_LBUTTONUP, 0, centre);
  ::PostMessageW(dialogue.EditNomServeur, WM_CHAR, L'x', 1);
  ::InvalidateRect(dialogue.Memo1, nullptr, TRUE);
  ::SendMessageW(dialogue.ButtonTester, BM_CLICK, 0, 0);
  EXPECT_FALSE(::GetUpdateRect(dialogue.Memo1, nullptr, FALSE));
  // Had they been kept, the click and the key would reach the controls now.
  ecran::Pompe();
  EXPECT_FALSE(dialogue.Fermee());
  EXPECT_EQ(ecran::Texte(dialogue.EditNomServeur), "127.0.0.1");
  ASSERT_EQ(FBoites.Liste().size(), 1u);
  EXPECT_EQ(FBoites.Liste()[0].Texte.rfind("Erreur en contactant le serveur.\n", 0), 0u);

  // A close that reaches the dialog during a test takes effect once the test has ended.
  ::PostMessageW(dialogue.Handle, WM_CLOSE, 0, 0);
  ::SendMessageW(dialogue.ButtonTester, BM_CLICK, 0, 0);
  EXPECT_TRUE(dialogue.Fermee());
}

} // namespace
