/*
 * Splits the window program's command line. LitLigneFenetre takes out the program's own options
 * (help, version, --capture, --sans-cache), stopping at the first one that settles the action, and
 * keeps every other argument, starting with argv[0], in a null-terminated argv for the toolkit.
 * ArgumentsFenetre then refuses any option left before "--" and keeps the operands.
 * LitLigneFenetreSansBoiteAOutils runs both on a list of strings.
 */
#include "app/LigneFenetre.h"

#include <string_view>

// The pointers kept in PourBoiteAOutils point into argv's strings, so argv must outlive the
// result.
TLigneFenetre LitLigneFenetre(int argc, char** argv) {
  TLigneFenetre ligne;
  if (argc > 0) {
    ligne.PourBoiteAOutils.push_back(argv[0]);
  }
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (!options) {
      ligne.PourBoiteAOutils.push_back(argv[i]);
      continue;
    }
    // "--" stops option parsing here and is also passed on, so ArgumentsFenetre sees it too.
    if (option == "--") {
      options = false;
      ligne.PourBoiteAOutils.push_back(argv[i]);
    } else if (option == "--help" || option == "-h") {
      ligne.Action = TLigneFenetre::TAction::Aide;
      break;
    } else if (option == "--version") {
      ligne.Action = TLigneFenetre::TAction::Version;
      break;
    } else if (option == "--capture") {
      // --capture needs a non-empty next argument; at the end of the line, or before an empty one,
      // the command prints its usage.
      if (i + 1 >= argc || *argv[i + 1] == '\0') {
        ligne.Action = TLigneFenetre::TAction::Usage;
        ligne.Erreur = "valeur manquante après --capture";
        break;
      }
      ligne.Capture = argv[++i];
    } else if (option == "--sans-cache") {
      ligne.SansCache = true;
    } else if (option.starts_with("--")) {
      ligne.Action = TLigneFenetre::TAction::Usage;
      ligne.Erreur = "option inconnue : " + std::string(option);
      break;
    } else {
      ligne.PourBoiteAOutils.push_back(argv[i]);
    }
  }
  // The trailing null gives the usual argv layout; ArgumentsFenetre is later given a count one
  // less than the size, so it never reads this null.
  ligne.PourBoiteAOutils.push_back(nullptr);
  return ligne;
}

// argc counts argv[0], which is skipped. A lone "-" is an operand, "-x" is refused, and "-- -x"
// keeps "-x" while dropping the "--".
bool ArgumentsFenetre(int argc, char** argv, std::vector<std::string>& arguments,
                      std::string& erreur) {
  arguments.clear();
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.size() > 1 && argument.front() == '-') {
      erreur = "option inconnue : " + std::string(argument);
      return false;
    } else {
      arguments.emplace_back(argument);
    }
  }
  return true;
}

TLigneFenetre LitLigneFenetreSansBoiteAOutils(std::vector<std::string> ligne,
                                              std::vector<std::string>& arguments) {
  arguments.clear();
  std::vector<char*> argv;
  for (std::string& argument : ligne) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  TLigneFenetre lue = LitLigneFenetre(static_cast<int>(ligne.size()), argv.data());
  if (lue.Action == TLigneFenetre::TAction::Fenetre &&
      !ArgumentsFenetre(static_cast<int>(lue.PourBoiteAOutils.size()) - 1,
                        lue.PourBoiteAOutils.data(), arguments, lue.Erreur)) {
    // Options left over for the toolkit are reported as a usage error when no toolkit is used.
    lue.Action = TLigneFenetre::TAction::Usage;
  }
  // The pointers lead into the copy that ends here.
  lue.PourBoiteAOutils.clear();
  return lue;
}
