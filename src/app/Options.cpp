#include "app/Options.h"

#include <algorithm>

bool LitOptions(const std::vector<std::string>& args, const TSyntaxeOptions& syntaxe,
                const TLectureOption& option, const TLectureOperande& operande,
                std::string& erreur) {
  bool finOptions = false;
  std::vector<std::string> vues; // options met, to refuse a repeated one
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    const std::size_t egal =
        syntaxe.EgalApresTiretSimple || a.starts_with("--") ? a.find('=') : std::string::npos;
    const std::string nom = a.substr(0, egal);
    if (std::find(vues.begin(), vues.end(), nom) != vues.end()) {
      erreur = "option répétée : " + nom;
      return false;
    }
    vues.push_back(nom);
    const TGenreOption genre = syntaxe.Genre(nom);
    if (genre == TGenreOption::Inconnue) {
      erreur = "option inconnue : " + nom;
      return false;
    }
    std::string valeur;
    if (genre == TGenreOption::SansValeur) {
      if (egal != std::string::npos) {
        erreur = "l'option " + nom + " ne prend pas de valeur";
        return false;
      }
    } else if (egal != std::string::npos) {
      valeur = a.substr(egal + 1);
    } else if (i + 1 < args.size()) {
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
