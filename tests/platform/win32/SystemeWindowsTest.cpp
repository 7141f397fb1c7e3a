// The platform layer over the real Windows system: the share mode of the trace reads, the
// system's texts and the message pump's filters.

#include "platform/Environment.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/MessagePump.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"
#include "support/Portable.h"
#include "support/RegistreTemporaire.h"
#include "support/RepertoireTemporaire.h"

#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <vector>
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace {

using namespace platform;

TEST(ReadWholeFileWindows, UnFichierOuvertEnEcritureEstRefuseJusquASaFermeture) {
  RepertoireTemporaire repertoire;
  const std::string chemin = repertoire.Chemin() + "\\Alertes.log";
  FileBuffer tampon;
  {
    portable::FichierEnEcriture ecrivain(chemin, "ligne\r\n");
    EXPECT_EQ(ReadWholeFile(chemin, tampon), kErrorSharingViolation);
    EXPECT_EQ(LastError(), kErrorSharingViolation);
    EXPECT_TRUE(tampon.empty());
  }
  ASSERT_EQ(ReadWholeFile(chemin, tampon), kErrorSuccess);
  EXPECT_EQ(tampon.view(), "ligne\r\n");
}

// The program's texts are Windows-1252 at every boundary with the system, whatever the system's
// ANSI code page: the suite runs this again under a Polish locale (code page 1250, which lacks
// "œ" and has other letters at its bytes). A file name, a registry value and an environment
// variable with "œ" (9C) reach the system as that letter and come back as the same byte.
TEST(PageDeCodeWindows, LesTextesPassentEnWindows1252) {
  std::cout << "code page " << ::GetACP() << "\n";
  RepertoireTemporaire repertoire;
  const std::string nom = "Alertes-c\x9Cur.log";
  const std::string chemin = repertoire.Chemin() + "\\" + nom;
  ASSERT_EQ(WriteFileAtomically(chemin, "ligne\r\n"), kErrorSuccess);
  std::wstring cheminLarge(repertoire.Chemin().begin(), repertoire.Chemin().end());
  cheminLarge += L"\\Alertes-c\u0153ur.log";
  EXPECT_NE(::GetFileAttributesW(cheminLarge.c_str()), INVALID_FILE_ATTRIBUTES);
  FindData trouve;
  SearchHandle recherche = FindFirst(repertoire.Chemin() + "\\Alertes*.log", trouve);
  ASSERT_TRUE(recherche);
  EXPECT_EQ(trouve.FileName, nom);
  FindClose(recherche);
  FileBuffer tampon;
  EXPECT_EQ(ReadWholeFile(chemin, tampon), kErrorSuccess);

  RegistreTemporaire registre;
  RegistryKey cle = 0;
  ASSERT_EQ(CreateRegistryKey(kHkeyCurrentUser, "SOFTWARE\\Essai", 0, kKeyAllAccess, &cle), 0);
  const std::string valeur("SRV-c\x9Cur", 9);
  ASSERT_EQ(SetRegistryValue(cle, "Nom", kRegSz, valeur.c_str(), 10), 0);
  wchar_t lu[32] = {};
  DWORD taille = sizeof lu;
  EXPECT_EQ(::RegGetValueW(reinterpret_cast<HKEY>(cle), nullptr, L"Nom", RRF_RT_REG_SZ, nullptr, lu,
                           &taille),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(lu), L"SRV-c\u0153ur");
  char relu[32] = {};
  std::uint32_t tailleRelue = sizeof relu;
  EXPECT_EQ(QueryRegistryValue(cle, "Nom", nullptr, relu, &tailleRelue), 0);
  EXPECT_EQ(std::string(relu, tailleRelue), valeur + '\0');
  CloseRegistryKey(cle);

  ASSERT_TRUE(::SetEnvironmentVariableW(L"ALERTES_ESSAI", L"c\u0153ur"));
  char developpe[64] = {};
  EXPECT_EQ(ExpandEnvironment("%ALERTES_ESSAI%", developpe, sizeof developpe), 5u);
  EXPECT_EQ(std::string(developpe), "c\x9Cur");
}

TEST(SystemMessageWindows, LesTextesDuSysteme) {
  // The wording is the system's (and Wine's differs from Windows'): only its form is checked.
  for (const std::int32_t code : {kErrorFileNotFound, kErrorPathNotFound, kErrorAccessDenied,
                                  kErrorSharingViolation, kWsaEConnectionRefused}) {
    const std::string texte = SystemMessage(code);
    EXPECT_FALSE(texte.empty()) << code;
    if (!texte.empty()) {
      EXPECT_NE(texte.back(), '.') << code;
      EXPECT_GT(static_cast<unsigned char>(texte.back()), 32) << code;
    }
  }
  EXPECT_EQ(SystemMessage(0x7FFF0000), "");
}

// Records the messages that reach it.
std::vector<UINT> gRecus;

LRESULT CALLBACK Procedure(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  if (message >= WM_USER || (message >= 0x00A0 && message <= 0x020B)) {
    gRecus.push_back(message);
    return 0;
  }
  return ::DefWindowProcA(fenetre, message, w, l);
}

TEST(PumpSystemMessages, FiltresClavierSourisEtDemandeDeFin) {
  WNDCLASSA classe{};
  classe.lpfnWndProc = Procedure;
  classe.hInstance = ::GetModuleHandleA(nullptr);
  classe.lpszClassName = "AlertesPompeTest";
  ::RegisterClassA(&classe);
  HWND fenetre = ::CreateWindowExA(0, classe.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, classe.hInstance, nullptr);
  ASSERT_NE(fenetre, nullptr);

  struct Cas {
    std::uint8_t filtres;
    std::vector<UINT> attendus;
  };
  const std::vector<UINT> envoyes = {0x0100, 0x0109, 0x010A, 0x0200,
                                     0x020A, 0x020B, 0x00A1, WM_USER};
  const Cas cas[] = {
      {3, {0x010A, 0x020B, 0x00A1, WM_USER}},
      {1, {0x010A, 0x0200, 0x020A, 0x020B, 0x00A1, WM_USER}},
      {2, {0x0100, 0x0109, 0x010A, 0x020B, 0x00A1, WM_USER}},
      {0, envoyes},
  };
  for (const Cas& c : cas) {
    gRecus.clear();
    for (const UINT message : envoyes) {
      ::PostMessageA(fenetre, message, 0, 0);
    }
    EXPECT_EQ(PumpMessages(c.filtres), 0);
    EXPECT_EQ(gRecus, c.attendus) << int(c.filtres);
  }

  // A quit request stops the pump and stays queued, with its code, for the main loop.
  ::PostMessageA(fenetre, WM_USER, 0, 0);
  ::PostQuitMessage(7);
  gRecus.clear();
  EXPECT_EQ(PumpMessages(3), kPumpQuit);
  MSG message{};
  ASSERT_TRUE(::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
  ::DestroyWindow(fenetre);
}

} // namespace
