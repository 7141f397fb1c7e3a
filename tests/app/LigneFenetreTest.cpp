/*
 * Checks the window program's command-line readers against tables of cases. Each case becomes a
 * main-style argument vector through TLigne and is passed to LitLigneFenetre or ArgumentsFenetre.
 * The test then compares the returned action, capture path, error text and leftover arguments with
 * the table. The toolkit's leftover vector is turned back into strings by Textes, with its closing
 * null shown as "<fin>". The readers without a toolkit get a list of strings directly, and on
 * Windows they get a wide command line split by platform::ArgumentsFromCommandLine.
 */
#include "app/LigneFenetre.h"

#ifdef _WIN32
#include "platform/win32/WideCommandLine.h"
#endif

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Pointers into a command line kept by the test, as main receives it.
struct TLigne {
  // Each pointer in FArgv points into a string of FTextes, so FTextes must not change once the
  // pointers are taken. FTextes is complete before the loop starts, so nothing reallocates under
  // them.
  explicit TLigne(std::vector<std::string> textes) : FTextes(std::move(textes)) {
    for (std::string& texte : FTextes) {
      FArgv.push_back(texte.data());
    }
    // The closing null mirrors argv[argc] of main, and Nombre does not count it.
    FArgv.push_back(nullptr);
  }
  int Nombre() const { return static_cast<int>(FTextes.size()); }
  char** Argv() { return FArgv.data(); }

  std::vector<std::string> FTextes;
  std::vector<char*> FArgv;
};

std::vector<std::string> Textes(const std::vector<char*>& pointeurs) {
  std::vector<std::string> textes;
  for (const char* pointeur : pointeurs) {
    // A null pointer becomes "<fin>" so that a table can check that the vector handed on still
    // ends with a null, and where that null sits.
    textes.emplace_back(pointeur == nullptr ? "<fin>" : pointeur);
  }
  return textes;
}

// This is one row of the first table. Capture and Erreur are expected empty unless the row says
// otherwise, and PourBoiteAOutils is checked only when Action is Fenetre.
struct TCasLigne {
  std::vector<std::string> Arguments;
  TLigneFenetre::TAction Action;
  std::string Capture;
  std::string Erreur;
  /// What the toolkit receives, when the window opens.
  std::vector<std::string> PourBoiteAOutils;
};

TEST(LitLigneFenetre, LitLesOptionsDuProgrammeEtLaisseLesAutresALaBoiteAOutils) {
  using enum TLigneFenetre::TAction;
  // The rows show that order matters. "--help" after an unknown option gives Usage with the error,
  // while "--version" before one still gives Version. "--capture" takes the next word as its value
  // even when it starts with a dash, and an empty value counts as missing.
  const TCasLigne cas[] = {
      {{}, Fenetre, "", "", {"prog", "<fin>"}},
      {{"REP"}, Fenetre, "", "", {"prog", "REP", "<fin>"}},
      {{"-platform", "offscreen", "REP"},
       Fenetre,
       "",
       "",
       {"prog", "-platform", "offscreen", "REP", "<fin>"}},
      {{"--capture", "a.png", "REP"}, Fenetre, "a.png", "", {"prog", "REP", "<fin>"}},
      {{"REP", "--capture", "-x"}, Fenetre, "-x", "", {"prog", "REP", "<fin>"}},
      // After "--" nothing is an option of the program.
      {{"--", "--capture", "--help"},
       Fenetre,
       "",
       "",
       {"prog", "--", "--capture", "--help", "<fin>"}},
      {{"REP", "--help"}, Aide, "", "", {}},
      {{"-h"}, Aide, "", "", {}},
      {{"--version", "--inconnue"}, Version, "", "", {}},
      {{"--inconnue", "--help"}, Usage, "", "option inconnue : --inconnue", {}},
      {{"--capture"}, Usage, "", "valeur manquante après --capture", {}},
      {{"--capture", ""}, Usage, "", "valeur manquante après --capture", {}},
  };
  for (const TCasLigne& c : cas) {
    // The program name is put first because the reader, like main, skips argv[0]; the expected
    // toolkit vectors start with "prog" for the same reason.
    std::vector<std::string> textes{"prog"};
    textes.insert(textes.end(), c.Arguments.begin(), c.Arguments.end());
    TLigne ligne(textes);
    const TLigneFenetre lue = LitLigneFenetre(ligne.Nombre(), ligne.Argv());
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    EXPECT_EQ(lue.Action, c.Action);
    EXPECT_EQ(lue.Capture, c.Capture);
    EXPECT_EQ(lue.Erreur, c.Erreur);
    // On Aide, Version or Usage no window opens, so what the toolkit would receive is not checked.
    if (c.Action == Fenetre) {
      EXPECT_EQ(Textes(lue.PourBoiteAOutils), c.PourBoiteAOutils);
    }
  }
}

// ArgumentsFenetre reads what is left once the toolkit has taken its own options. It drops the
// program name, keeps empty and lone-dash words, and drops only the first "--", passing everything
// after it unchanged. Any other dashed word makes it fail with an error.
TEST(ArgumentsFenetre, PrendCeQueLaBoiteAOutilsALaisse) {
  struct TCas {
    std::vector<std::string> Laisses;
    bool Lus;
    std::vector<std::string> Arguments;
    std::string Erreur;
  } const cas[] = {
      {{"prog"}, true, {}, ""},
      {{"prog", "REP", ""}, true, {"REP", ""}, ""},
      // A lone dash is no option.
      {{"prog", "-"}, true, {"-"}, ""},
      {{"prog", "--", "-x", "--"}, true, {"-x", "--"}, ""},
      {{"prog", "REP", "-inconnue"}, false, {}, "option inconnue : -inconnue"},
  };
  for (const TCas& c : cas) {
    TLigne ligne(c.Laisses);
    std::vector<std::string> arguments;
    std::string erreur;
    SCOPED_TRACE(testing::PrintToString(c.Laisses));
    // The arguments are compared only on success, but the error is checked in every row, so
    // success also requires an empty error.
    EXPECT_EQ(ArgumentsFenetre(ligne.Nombre(), ligne.Argv(), arguments, erreur), c.Lus);
    if (c.Lus) {
      EXPECT_EQ(arguments, c.Arguments);
    }
    EXPECT_EQ(erreur, c.Erreur);
  }
}

// A window program that no toolkit reads takes its options, then its arguments, as the Linux
// window does with the toolkit in between: an option may come before or after the directory.
TEST(LitLigneFenetreSansBoiteAOutils, LitLaLigneCommeLaFenetreLinux) {
  using enum TLigneFenetre::TAction;
  // In the last row SansCache is already true when the unknown option turns the result into Usage,
  // so the flag is set while reading and not only on success.
  struct TCas {
    std::vector<std::string> Ligne;
    TLigneFenetre::TAction Action;
    bool SansCache;
    std::vector<std::string> Arguments;
    std::string Erreur;
  } const cas[] = {
      {{"prog"}, Fenetre, false, {}, ""},
      {{"prog", "--sans-cache", "REP"}, Fenetre, true, {"REP"}, ""},
      {{"prog", "REP", "--sans-cache"}, Fenetre, true, {"REP"}, ""},
      {{"prog", "--", "--sans-cache"}, Fenetre, false, {"--sans-cache"}, ""},
      {{"prog", "--help", "REP"}, Aide, false, {}, ""},
      {{"prog", "REP", "--version"}, Version, false, {}, ""},
      {{"prog", "-x", "REP"}, Usage, false, {}, "option inconnue : -x"},
      {{"prog", "--sans-cache", "--inconnue"}, Usage, true, {}, "option inconnue : --inconnue"},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.Ligne));
    // The list is pre-filled with "reste" so that each row shows the reader replaces its content
    // rather than appending. On Aide, Version and Usage the list ends empty.
    std::vector<std::string> arguments{"reste"};
    const TLigneFenetre lue = LitLigneFenetreSansBoiteAOutils(c.Ligne, arguments);
    EXPECT_EQ(lue.Action, c.Action);
    EXPECT_EQ(lue.SansCache, c.SansCache);
    EXPECT_EQ(lue.Erreur, c.Erreur);
    EXPECT_EQ(arguments, c.Arguments);
  }
}

#ifdef _WIN32
// What the Windows window's entry point reads: its wide command line, split by the system, the
// program's path first, each argument in the program's code page, then the shared reader.
TEST(LitLigneFenetreSansBoiteAOutils, LitLaLigneDeCommandeDeWindows) {
  using enum TLigneFenetre::TAction;
  struct TCas {
    const wchar_t* Ligne;
    TLigneFenetre::TAction Action;
    bool SansCache;
    std::vector<std::string> Arguments;
  } const cas[] = {
      {L"\"C:\\Program Files\\Alertes\\historique-alertes.exe\" --sans-cache C:\\Traces",
       Fenetre,
       true,
       {"C:\\Traces"}},
      {L"historique-alertes.exe \"\\\\SRV\\partage\\Données d'été\" --sans-cache",
       Fenetre,
       true,
       {"\\\\SRV\\partage\\Donn\xE9"
        "es d'\xE9t\xE9"}},
      {L"historique-alertes.exe C:\\Traces", Fenetre, false, {"C:\\Traces"}},
      {L"historique-alertes.exe", Fenetre, false, {}},
      {L"historique-alertes.exe --help", Aide, false, {}},
      {L"historique-alertes.exe --version", Version, false, {}},
      {L"historique-alertes.exe -- --help", Fenetre, false, {"--help"}},
      {L"historique-alertes.exe -platform offscreen", Usage, false, {}},
      // What the code page lacks cannot name a directory anyway.
      {L"historique-alertes.exe C:\\\u0141ukasz", Fenetre, false, {"C:\\?ukasz"}},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Ligne)));
    std::vector<std::string> arguments;
    const TLigneFenetre lue =
        LitLigneFenetreSansBoiteAOutils(platform::ArgumentsFromCommandLine(c.Ligne), arguments);
    EXPECT_EQ(lue.Action, c.Action);
    EXPECT_EQ(lue.SansCache, c.SansCache);
    EXPECT_EQ(arguments, c.Arguments);
  }
}
#endif

} // namespace
