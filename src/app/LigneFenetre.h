#pragma once

#include <string>
#include <vector>

// The window program's command line. Its own options (two dashes) are read before the toolkit
// starts, so that they work without a screen; the toolkit's options (one dash) are left to it,
// and the window's arguments are what the toolkit leaves.

struct TLigneFenetre {
  enum class TAction { Fenetre, Aide, Version, Usage };
  TAction Action = TAction::Fenetre;
  /// The file given to --capture, empty without it.
  std::string Capture;
  /// --sans-cache: every trace is read at the start, and the cache is neither read nor written.
  bool SansCache = false;
  /// Why the command line is wrong (Usage).
  std::string Erreur;
  /// The arguments for the toolkit, the program's path first and the program's own options taken
  /// out; they point into the argv that was read, and end with a null pointer.
  std::vector<char*> PourBoiteAOutils;
};

TLigneFenetre LitLigneFenetre(int argc, char** argv);

/// The window's arguments among those that the toolkit left (argv[0], the program's path, is
/// not one): all after "--", and before it every one that is not an option. An option left
/// there is unknown: false, with the reason in erreur.
/// Takes the window's one option, --sans-cache, out of the arguments (the program's path first)
/// where it comes before the directory, for a program whose arguments reach it whole; whether it
/// was there.
bool RetireSansCache(std::vector<std::string>& arguments);

bool ArgumentsFenetre(int argc, char** argv, std::vector<std::string>& arguments,
                      std::string& erreur);
