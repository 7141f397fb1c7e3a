/*
 * Reads the arguments in a single pass and sorts each into one of four cases: an operand, the "--"
 * marker, a group of cumulable short switches, or an option with or without a value. An option is
 * checked for repetition (under its common name), for being known and for having a value exactly
 * when it takes one, and only then handed to the option callback.
 */
#include "app/Options.h"

#include <algorithm>

bool LitOptions(const std::vector<std::string>& args, const TSyntaxeOptions& syntaxe,
                const TLectureOption& option, const TLectureOperande& operande,
                std::string& erreur) {
  bool finOptions = false;
  std::vector<std::string> vues; // options met, to refuse a repeated one
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is shorter than two characters, so it is an operand.
    if (finOptions || a.size() < 2 || a[0] != '-') {
      if (!operande(a, erreur)) {
        return false;
      }
      continue;
    }
    if (a == "--") {
      finOptions = true;
      continue;
    }
    const bool court = !a.starts_with("--");
    // A group is split only if every letter is cumulable: "-vvv" makes three calls to option, each
    // with "-v".
    if (court && a.size() > 2 && std::all_of(a.begin() + 1, a.end(), [&syntaxe](char lettre) {
          return syntaxe.Genre(std::string{'-', lettre}) == TGenreOption::Cumulable;
        })) {
      for (std::size_t l = 1; l < a.size(); ++l) {
        if (!option(std::string{'-', a[l]}, std::string(), erreur)) {
          return false;
        }
      }
      continue;
    }
    // Without EgalApresTiretSimple a short option is never split at '=', so "-x=1" keeps '=' in
    // its name or value.
    std::size_t egal = syntaxe.EgalApresTiretSimple || !court ? a.find('=') : std::string::npos;
    // "-w10:": the value follows the letter, unless "-w=10:" already split it.
    bool accolee = false;
    // "-w10:" gives egal 1, so nom is "-w" and valeur is "10:".
    if (court && syntaxe.ValeurAccolee && a.size() > 2 && egal != 2 &&
        syntaxe.Genre(a.substr(0, 2)) == TGenreOption::AvecValeur) {
      egal = 1;
      accolee = true;
    }
    const std::string nom = a.substr(0, accolee ? 2 : egal);
    const TGenreOption genre = syntaxe.Genre(nom);
    const std::string commun = syntaxe.NomCommun ? syntaxe.NomCommun(nom) : nom;
    // Cumulable switches are never recorded, so they may come again.
    if (genre != TGenreOption::Cumulable) {
      if (std::find(vues.begin(), vues.end(), commun) != vues.end()) {
        erreur = "option répétée : " + nom;
        return false;
      }
      vues.push_back(commun);
    }
    if (genre == TGenreOption::Inconnue) {
      erreur = "option inconnue : " + nom;
      return false;
    }
    std::string valeur;
    if (genre == TGenreOption::SansValeur || genre == TGenreOption::Cumulable) {
      if (egal != std::string::npos) {
        erreur = "l'option " + nom + " ne prend pas de valeur";
        return false;
      }
    } else if (egal != std::string::npos) {
      valeur = a.substr(egal + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is the value even if it starts with '-'; the index moves past it so it
      // is not read again.
      valeur = args[++i];
    } else {
      erreur = "valeur manquante pour " + nom;
      return false;
    }
    if (!option(nom, valeur, erreur)) {
      return false;
    }
  }
  return true;
}
