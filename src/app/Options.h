#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How the commands read their arguments: one way for all, so that they refuse the same faults
// with the same words.

/// What a command makes of an option, by its name.
enum class TGenreOption {
  Inconnue,   ///< refused: "option inconnue"
  SansValeur, ///< a switch: "--nom=…" is refused
  AvecValeur, ///< "--nom=valeur" or "--nom valeur"
  Cumulable,  ///< a switch that may come again, its letters grouped too: "-vvv" is "-v -v -v"
};

struct TSyntaxeOptions {
  std::function<TGenreOption(const std::string& nom)> Genre;
  /// Whether "-x=valeur" gives -x a value too; otherwise only long options split at '='.
  bool EgalApresTiretSimple = false;
  /// Whether "-xvaleur" gives -x the value "valeur", as the monitoring plugins' options read.
  bool ValeurAccolee = false;
  /// The name under which an option known by two names counts ("--warning" as "-w"), so that
  /// giving both is a repetition; none when every option has one name.
  std::function<std::string(const std::string& nom)> NomCommun = nullptr;
};

/// Receives an option with its value (empty for a switch), or an operand; false with the
/// reason in erreur refuses it.
using TLectureOption =
    std::function<bool(const std::string& nom, const std::string& valeur, std::string& erreur)>;
using TLectureOperande = std::function<bool(const std::string& operande, std::string& erreur)>;

/// Reads the arguments in order. An option starts with '-'; a lone "-", anything else and all
/// after "--" are operands. Each option is checked (given once unless cumulable, known, a value
/// exactly when it takes one) before it is handed on, under the name it was given. The first fault
/// stops the reading: false, with the reason in erreur.
bool LitOptions(const std::vector<std::string>& args, const TSyntaxeOptions& syntaxe,
                const TLectureOption& option, const TLectureOperande& operande,
                std::string& erreur);

// A whole decimal number between minimum and maximum, nothing around it.
template <class T> bool LitNombre(std::string_view texte, T minimum, T maximum, T& valeur) {
  T lu{};
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), lu);
  if (erreur != std::errc() || fin != texte.data() + texte.size() || lu < minimum || lu > maximum)
    return false;
  valeur = lu;
  return true;
}
