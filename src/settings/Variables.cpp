/*
 * Decides the two settings of the process and keeps them in function-local statics. The trace
 * directory is the first non-empty argument, or else the Windows directory followed by the Alertes
 * subdirectory. The server name comes from the per-user registry value, then the machine-wide one,
 * then the server of a network trace directory, then the computer name. SauveNomServeur writes the
 * name back, and ReinitialiseVariables clears everything.
 */
#include "settings/Variables.h"

#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/Environnement.h"
#include "settings/Registre.h"

namespace {

constexpr std::string_view kSousRepertoireAlertes = "Alertes";

// A network trace directory names its server: "//SERVEUR/partage/...". The shortest one worth
// looking at is the two separators, one character and a separator, plus one.
constexpr std::size_t kLongueurMinCheminReseau = 6;

// The server of a network path, or empty when no separator follows the server's name.
std::string ServeurDuChemin(const std::string& chemin) {
  // The search starts at index 2, past the two leading separators: for "//srv/share" the separator
  // at index 5 gives "srv".
  const std::size_t fin = chemin.find(platform::kPathSeparator, 2);
  return fin == std::string::npos ? std::string() : chemin.substr(2, fin - 2);
}

} // namespace

std::string& RepertoireAlertes() {
  static std::string repertoire;
  return repertoire;
}

std::string& NomServeur() {
  static std::string nom;
  return nom;
}

void ChargeVariables(const std::vector<std::string>& arguments,
                     DemandeNomOrdinateur demandeNomOrdinateur) {
  std::string& repertoire = RepertoireAlertes();
  std::string& nom = NomServeur();
  repertoire.clear();
  nom.clear();

  // Each argument is assigned in turn, so when every argument is empty the directory ends up empty
  // and the default below applies.
  for (const std::string& argument : arguments) {
    repertoire = argument;
    if (!repertoire.empty()) {
      break;
    }
  }
  if (repertoire.empty()) {
    std::string ansi = RepertoireWindows();
    if (ansi.empty()) {
      ansi = platform::kSystemDrive;
    }
    ansi += platform::kPathSeparator;
    ansi += kSousRepertoireAlertes;
    repertoire = platform::SystemPath(ansi);
  }

  // A failed read leaves nom empty, because LitChaineRegistre clears it on every failure, and that
  // empty name is what moves the search on to the next source.
  LitChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, kValeurNomServeur, nom, false);
  if (nom.empty()) {
    LitChaineRegistre(platform::kHkeyLocalMachine, kCleSentivos, kValeurNomServeur, nom, false);
  }
  if (nom.empty()) {
    if (repertoire.size() >= kLongueurMinCheminReseau &&
        repertoire[0] == platform::kPathSeparator && repertoire[1] == platform::kPathSeparator) {
      nom = platform::SystemTextToAnsi(ServeurDuChemin(repertoire));
    } else {
      nom = NomOrdinateur(demandeNomOrdinateur);
    }
  }
}

void ChargeVariables(DemandeNomOrdinateur demandeNomOrdinateur) {
  ChargeVariables(platform::CommandLineArguments(), demandeNomOrdinateur);
}

bool SauveNomServeur() {
  return EcritChaineRegistre(platform::kHkeyCurrentUser, kCleSentivos, true, kValeurNomServeur,
                             NomServeur(), false);
}

void ReinitialiseVariables() {
  RepertoireAlertes().clear();
  NomServeur().clear();
  DerniereErreurRegistre() = 0;
  OublieRepertoireWindows();
}
