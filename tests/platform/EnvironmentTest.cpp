#include "platform/Environment.h"

#include "platform/AsciiCase.h"
#include "platform/SystemError.h"
#include "support/Portable.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Sets environment variables for one test and puts the previous state back afterwards.
class VariablesTemporaires {
public:
  void Pose(const char* nom, const char* valeur) {
    const char* ancienne = std::getenv(nom);
    FAnciennes.push_back({nom, ancienne != nullptr, ancienne != nullptr ? ancienne : ""});
    portable::DefinitVariable(nom, valeur != nullptr ? std::optional<std::string>(valeur)
                                                     : std::nullopt);
  }
  ~VariablesTemporaires() {
    for (auto i = FAnciennes.rbegin(); i != FAnciennes.rend(); ++i) {
      portable::DefinitVariable(i->nom.c_str(),
                                i->definie ? std::optional(i->valeur) : std::nullopt);
    }
  }

private:
  struct Ancienne {
    std::string nom;
    bool definie;
    std::string valeur;
  };
  std::vector<Ancienne> FAnciennes;
};

std::string Developpe(std::string_view source) {
  char tampon[261];
  const std::uint32_t taille = ExpandEnvironment(source, tampon, sizeof tampon);
  EXPECT_GT(taille, 0u);
  EXPECT_LE(taille, sizeof tampon);
  EXPECT_EQ(std::string(tampon).size() + 1, taille) << source;
  return tampon;
}

TEST(ExpandEnvironment, RemplaceLesVariablesDefiniesEtLaisseLesAutres) {
  VariablesTemporaires variables;
  variables.Pose("ALERTES_WINDIR", "/srv/win");
  // The system's own encoding in (UTF-8 on POSIX), ANSI out.
  variables.Pose("ALERTES_ACCENT", portable::kWindows ? "r\xE9pertoire" : "r\xC3\xA9pertoire");
  variables.Pose("ALERTES_INCONNUE", nullptr);
  struct Cas {
    std::string_view source;
    std::string_view attendu;
    bool posix = false; // how the POSIX stand-in reads stray "%"; Windows has its own way
  };
  const Cas cas[] = {
      {"%ALERTES_WINDIR%", "/srv/win"},
      {"%alertes_windir%/Alertes", "/srv/win/Alertes"},
      {"%ALERTES_INCONNUE%", "%ALERTES_INCONNUE%"},
      {"a%ALERTES_INCONNUE%ALERTES_WINDIR%b", "a%ALERTES_INCONNUE/srv/winb", true},
      {"%ALERTES_ACCENT%", "r\xE9pertoire"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%%ALERTES_WINDIR%", "%/srv/win", true},
      {"sans variable", "sans variable"},
      {"", ""},
  };
  for (const Cas& c : cas) {
    if (c.posix && portable::kWindows) {
      continue;
    }
    EXPECT_EQ(Developpe(c.source), c.attendu) << c.source;
  }
}

TEST(ExpandEnvironment, UnResultatTropLongDonneLaTailleNecessaireSansTexte) {
  VariablesTemporaires variables;
  const std::string longue(300, 'x');
  variables.Pose("ALERTES_LONGUE", longue.c_str());
  char tampon[261] = "ancien";
  EXPECT_EQ(ExpandEnvironment("%ALERTES_LONGUE%", tampon, sizeof tampon), 301u);
  EXPECT_EQ(std::string(tampon), "");
  // Just fits: 260 characters and the terminator.
  variables.Pose("ALERTES_LONGUE", std::string(260, 'y').c_str());
  EXPECT_EQ(ExpandEnvironment("%ALERTES_LONGUE%", tampon, sizeof tampon), 261u);
  EXPECT_EQ(std::string(tampon), std::string(260, 'y'));
  // Asking for the size only.
  EXPECT_EQ(ExpandEnvironment("abc", nullptr, 0), 4u);
  EXPECT_EQ(ExpandEnvironment("abc", nullptr, 10), 0u);
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
}

// Windows computer names hold at most 15 characters: the NetBIOS name is the host name's
// first label cut there.
TEST(ComputerNameFromHostName, PremierLabelCoupeA15Caracteres) {
  struct Cas {
    std::string hote;
    std::string nom;
  };
  const Cas cas[] = {
      {"poste-01.exemple.fr", "poste-01"},
      {"poste-01", "poste-01"},
      {"un-nom-de-machine-bien-long.exemple.fr", "un-nom-de-machi"},
      {std::string(15, 'N') + ".lan", std::string(15, 'N')},
      {std::string(16, 'N'), std::string(15, 'N')},
      {"Poste", "Poste"},
      {"caf\xC3\xA9-\xC3\xA9t\xC3\xA9-et-hiver.lan", "caf\xE9-\xE9t\xE9-et-hiv"},
      {".exemple.fr", ""},
      {"", ""},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(ComputerNameFromHostName(c.hote), c.nom) << c.hote;
  }
}

TEST(ComputerName, DonneLeNomDuSystemeQuandIlTientDansLeTampon) {
  char hote[256] = {};
  ASSERT_EQ(::gethostname(hote, sizeof hote - 1), 0);
  const std::string attendu = ComputerNameFromHostName(hote);

  char tampon[16] = {};
  std::uint32_t taille = sizeof tampon;
  ASSERT_TRUE(ComputerName(tampon, taille));
  if (portable::kWindows) {
    // Windows keeps the name that it derived from the host name, in capitals.
    EXPECT_TRUE(SameAsciiCaseless(tampon, attendu)) << tampon << " / " << attendu;
  } else {
    EXPECT_EQ(std::string(tampon), attendu);
  }
  EXPECT_EQ(taille, attendu.size());

  // A buffer one character short gives the size needed.
  taille = static_cast<std::uint32_t>(attendu.size());
  SetLastError(0);
  EXPECT_FALSE(ComputerName(tampon, taille));
  EXPECT_EQ(LastError(), kErrorBufferOverflow);
  EXPECT_EQ(taille, attendu.size() + 1);
}

TEST(CommandLineArguments, GardeLesArgumentsSansLeProgrammeTelsQueLeSystemeLesDonne) {
  // The system's own encoding in (the ANSI code page on Windows, UTF-8 elsewhere), and out: the
  // first one names a directory, which must reach the system as it came, even with a character
  // that Windows-1252 lacks (on POSIX).
  const std::string accent = portable::kWindows ? "caf\xE9" : "caf\xC3\xA9";
  const std::string cyrillique = portable::kWindows ? "tr-?" : "tr-\xD0\xB6";
  std::string arguments[] = {"/usr/bin/alertes", "", "/data/traces/", accent, cyrillique, "a b"};
  char* argv[] = {arguments[0].data(),
                  arguments[1].data(),
                  arguments[2].data(),
                  arguments[3].data(),
                  arguments[4].data(),
                  arguments[5].data(),
                  nullptr};
  SetCommandLine(6, argv);
  EXPECT_EQ(CommandLineArguments(),
            (std::vector<std::string>{"", "/data/traces/", accent, cyrillique, "a b"}));
  SetCommandLine(1, argv);
  EXPECT_TRUE(CommandLineArguments().empty());
}

TEST(CommandLineArguments, LusDuSystemeCommeMainLesRecoit) {
  // The test's own command line (a filter at least, under CTest), which main received too.
  const std::vector<std::string> argv = ::testing::internal::GetArgvs();
  ASSERT_TRUE(SetCommandLineFromSystem());
  EXPECT_EQ(CommandLineArguments(), std::vector<std::string>(argv.begin() + 1, argv.end()));
  SetCommandLine(0, nullptr);
}

} // namespace
