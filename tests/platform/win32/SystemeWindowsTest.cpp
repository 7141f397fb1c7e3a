// The platform layer over the real Windows system: the share mode of the trace reads, the
// system's texts, the folders that the system names beyond its code page and the message pump's
// filters.

#include "platform/Console.h"
#include "platform/DefaultApplication.h"
#include "platform/Environment.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/MessagePump.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"
#include "platform/UserCache.h"
#include "platform/win32/WideText.h"
#include "support/Portable.h"
#include "support/RegistreTemporaire.h"
#include "support/RepertoireTemporaire.h"

#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <vector>
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace {

using namespace platform;

// The alert server holds its current trace file open for writing while it runs: the file is
// read whenever the writer lets others read it, whatever else it shares; only a writer that
// shares no reading keeps it out, until it closes the file.
TEST(ReadWholeFileWindows, UnFichierTenuOuvertEnEcritureEstLuSiLEcrivainPartageLaLecture) {
  struct TCas {
    const char* Nom;
    DWORD Acces;
    DWORD Partage;
    std::int32_t Code;
  } const cas[] = {
      {"partage la lecture seule", GENERIC_WRITE, FILE_SHARE_READ, kErrorSuccess},
      {"partage la lecture et l'écriture", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       kErrorSuccess},
      {"peut supprimer, partage tout", GENERIC_WRITE | DELETE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kErrorSuccess},
      {"ne partage rien", GENERIC_WRITE, 0, kErrorSharingViolation},
      {"partage l'écriture seule", GENERIC_WRITE, FILE_SHARE_WRITE, kErrorSharingViolation},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    RepertoireTemporaire repertoire;
    const std::string chemin = repertoire.Chemin() + "\\Alertes.log";
    FileBuffer tampon;
    {
      const HANDLE ecrivain = ::CreateFileA(chemin.c_str(), c.Acces, c.Partage, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(ecrivain, INVALID_HANDLE_VALUE);
      DWORD ecrits = 0;
      ASSERT_TRUE(::WriteFile(ecrivain, "ligne\r\n", 7, &ecrits, nullptr));
      EXPECT_EQ(ReadWholeFile(chemin, tampon), c.Code);
      EXPECT_EQ(tampon.view(), c.Code == kErrorSuccess ? "ligne\r\n" : "");
      // The writer goes on; the next read sees what it added.
      ASSERT_TRUE(::WriteFile(ecrivain, "suite\r\n", 7, &ecrits, nullptr));
      EXPECT_EQ(ReadWholeFile(chemin, tampon), c.Code);
      EXPECT_EQ(tampon.view(), c.Code == kErrorSuccess ? "ligne\r\nsuite\r\n" : "");
      ::CloseHandle(ecrivain);
    }
    ASSERT_EQ(ReadWholeFile(chemin, tampon), kErrorSuccess);
    EXPECT_EQ(tampon.view(), "ligne\r\nsuite\r\n");
  }
}

// While the program reads a trace file, the alert server may still open it to write, and rotate
// it by a rename: the reading stops neither.
TEST(ReadFileInPiecesWindows, LEcrivainOuvreEtRenommeLeFichierPendantLaLecture) {
  RepertoireTemporaire repertoire;
  const std::string chemin = repertoire.Chemin() + "\\Alertes.log";
  const std::string renomme = repertoire.Chemin() + "\\Alertes-1.log";
  const std::string octets(10000, 'a');
  ASSERT_EQ(WriteFileAtomically(chemin, octets), kErrorSuccess);
  FileBuffer tampon;
  FileState etat;
  std::string lus;
  bool ouvert = false;
  bool deplace = false;
  const auto prend = [&](std::string_view morceau, bool) {
    if (lus.empty()) {
      const HANDLE ecrivain =
          ::CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ouvert = ecrivain != INVALID_HANDLE_VALUE;
      if (ouvert) {
        ::CloseHandle(ecrivain);
      }
      deplace = ::MoveFileExA(chemin.c_str(), renomme.c_str(), 0) != 0;
    }
    lus.append(morceau);
    return morceau.size();
  };
  EXPECT_EQ(ReadFileInPieces(chemin, 0, 4096, tampon, etat, prend), kErrorSuccess);
  EXPECT_TRUE(ouvert);
  EXPECT_TRUE(deplace);
  EXPECT_EQ(lus, octets);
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

// An environment variable of the process set to a wide text for the life of the object, then
// set back.
class VariableLarge {
public:
  VariableLarge(const wchar_t* nom, const std::wstring& valeur) : FNom(nom) {
    wchar_t ancienne[32768];
    const DWORD longueur = ::GetEnvironmentVariableW(nom, ancienne, 32768);
    if (longueur > 0 && longueur < 32768) {
      FAncienne = std::wstring(ancienne, longueur);
    }
    ::SetEnvironmentVariableW(nom, valeur.c_str());
  }
  ~VariableLarge() { ::SetEnvironmentVariableW(FNom, FAncienne ? FAncienne->c_str() : nullptr); }
  VariableLarge(const VariableLarge&) = delete;
  VariableLarge& operator=(const VariableLarge&) = delete;

private:
  const wchar_t* FNom;
  std::optional<std::wstring> FAncienne;
};

std::wstring Large(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// A path that the system gives keeps the letters that Windows-1252 lacks through the program's
// text; one that the code page holds is written as always.
TEST(CheminsLargesWindows, GardentLesLettresHorsDeLaPageDeCode) {
  const struct {
    const wchar_t* Large;
    const char* Programme;
    const char* Utf8;
  } cas[] = {
      {L"C:\\Temp\\", "C:\\Temp\\", "C:\\Temp\\"},
      {L"C:\\caf\u00E9-c\u0153ur",
       "C:\\caf\xE9-c\x9C"
       "ur",
       "C:\\caf\xC3\xA9-c\xC5\x93ur"},
      {L"C:\\Users\\\u0141ukasz\\",
       "C:\\Users\\\x01"
       "0141ukasz\\",
       "C:\\Users\\\xC5\x81ukasz\\"},
      {L"C:\\\u5BB6\U0001F600",
       "C:\\\x01"
       "5BB6\x01"
       "D83D\x01"
       "DE00",
       "C:\\\xE5\xAE\xB6\xF0\x9F\x98\x80"},
      // The escape itself, which no file name holds, is kept too.
      {L"a\u0001b",
       "a\x01"
       "0001b",
       "a\x01"
       "b"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Utf8);
    const std::string programme = NarrowPath(c.Large);
    EXPECT_EQ(programme, c.Programme);
    EXPECT_EQ(WidePath(programme), c.Large);
    EXPECT_EQ(PathToUtf8(programme), c.Utf8);
  }
  // An escape cut short, or not followed by hexadecimal digits, stands for itself.
  EXPECT_EQ(WidePath("a\x01"
                     "12"),
            L"a\u000112");
  EXPECT_EQ(WidePath("a\x01"
                     "12G4"),
            L"a\u000112G4");
}

// A profile named with a letter that Windows-1252 lacks (C:\Users\Łukasz): the cache and the
// report's temporary file go to its folders by their own names, not by a "?" that names nothing.
TEST(CheminsLargesWindows, UnProfilHorsDeLaPageDeCodeSertAuCacheEtAuRapport) {
  RepertoireTemporaire repertoire;
  const std::wstring profil = Large(repertoire.Chemin()) + L"\\\u0141ukasz";
  ASSERT_TRUE(::CreateDirectoryW(profil.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((profil + L"\\Temp").c_str(), nullptr));
  const VariableLarge local(L"LOCALAPPDATA", profil + L"\\Local");
  const VariableLarge tmp(L"TMP", profil + L"\\Temp");
  const VariableLarge temp(L"TEMP", profil + L"\\Temp");

  std::string dossier;
  ASSERT_EQ(UserCacheFolder(dossier, true), kErrorSuccess);
  EXPECT_EQ(WidePath(dossier), profil + L"\\Local\\alertes\\");
  const std::string cache = dossier + "traces-essai.cache";
  ASSERT_EQ(WriteFileAtomically(cache, "cache", FileReaders::OwnerOnly), kErrorSuccess);
  EXPECT_NE(::GetFileAttributesW((profil + L"\\Local\\alertes\\traces-essai.cache").c_str()),
            INVALID_FILE_ATTRIBUTES);
  FileBuffer tampon;
  ASSERT_EQ(ReadPrivateFile(cache, tampon), kErrorSuccess);
  EXPECT_EQ(tampon.view(), "cache");
  FileState etat;
  EXPECT_EQ(GetFileState(cache, etat), kErrorSuccess);
  EXPECT_EQ(etat.Size, 5u);

  std::string rapport;
  ASSERT_EQ(WriteTemporaryFile("rapport-alertes-", ".alertes-essai", "<html>", rapport),
            kErrorSuccess);
  WIN32_FIND_DATAW trouve{};
  const HANDLE recherche =
      ::FindFirstFileW((profil + L"\\Temp\\rapport-alertes-*.alertes-essai").c_str(), &trouve);
  ASSERT_NE(recherche, INVALID_HANDLE_VALUE);
  ::FindClose(recherche);
  EXPECT_EQ(WidePath(rapport), profil + L"\\Temp\\" + trouve.cFileName);
  ASSERT_EQ(ReadWholeFile(rapport, tampon), kErrorSuccess);
  EXPECT_EQ(tampon.view(), "<html>");
  // Nothing opens such a file: the shell found it by its name.
  EXPECT_EQ(OpenWithDefaultApplication(rapport), kErrorNoAssociation);

  // A relative trace directory under that profile names the same directory from anywhere.
  wchar_t courant[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, courant), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(profil.c_str()));
  std::string absolu;
  const std::int32_t code = AbsolutePath("Traces", absolu);
  ::SetCurrentDirectoryW(courant);
  ASSERT_EQ(code, kErrorSuccess);
  EXPECT_EQ(WidePath(absolu), profil + L"\\Traces");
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
