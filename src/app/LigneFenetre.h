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
bool ArgumentsFenetre(int argc, char** argv, std::vector<std::string>& arguments,
                      std::string& erreur);

/// The whole command line (the program's path first) of a window program that no toolkit reads,
/// the Windows one: the program's options as LitLigneFenetre reads them, then the window's
/// arguments as ArgumentsFenetre takes them from what is left, so that both programs read a
/// command line alike. An option left among the arguments makes the action Usage;
/// PourBoiteAOutils stays empty.
TLigneFenetre LitLigneFenetreSansBoiteAOutils(std::vector<std::string> ligne,
                                              std::vector<std::string>& arguments);
