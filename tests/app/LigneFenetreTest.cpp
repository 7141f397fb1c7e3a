#include "app/LigneFenetre.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Pointers into a command line kept by the test, as main receives it.
struct TLigne {
  explicit TLigne(std::vector<std::string> textes) : FTextes(std::move(textes)) {
    for (std::string& texte : FTextes) {
      FArgv.push_back(texte.data());
    }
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
    textes.emplace_back(pointeur == nullptr ? "<fin>" : pointeur);
  }
  return textes;
}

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
    std::vector<std::string> textes{"prog"};
    textes.insert(textes.end(), c.Arguments.begin(), c.Arguments.end());
    TLigne ligne(textes);
    const TLigneFenetre lue = LitLigneFenetre(ligne.Nombre(), ligne.Argv());
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    EXPECT_EQ(lue.Action, c.Action);
    EXPECT_EQ(lue.Capture, c.Capture);
    EXPECT_EQ(lue.Erreur, c.Erreur);
    if (c.Action == Fenetre) {
      EXPECT_EQ(Textes(lue.PourBoiteAOutils), c.PourBoiteAOutils);
    }
  }
}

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
    EXPECT_EQ(ArgumentsFenetre(ligne.Nombre(), ligne.Argv(), arguments, erreur), c.Lus);
    if (c.Lus) {
      EXPECT_EQ(arguments, c.Arguments);
    }
    EXPECT_EQ(erreur, c.Erreur);
  }
}

} // namespace
