#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses of "alertes teste" (1: the output could not be written).
inline constexpr int TesteReussi = 0;
inline constexpr int TesteArgumentsInvalides = 2;
inline constexpr int TesteNomManquant = 3;
inline constexpr int TesteErreurConnexion = 4;
inline constexpr int TesteErreurRequete = 5;
inline constexpr int TesteEchecReseau = 6;
inline constexpr int TesteMinimumNonAtteint = 7;

// Exit statuses of "alertes teste --supervision", those of monitoring plugins.
inline constexpr int EtatOk = 0;
inline constexpr int EtatAvertissement = 1;
inline constexpr int EtatCritique = 2;
inline constexpr int EtatInconnu = 3;

/// A threshold of a monitoring plugin: "[@]début:fin", where "10" stands for 0:10, "10:" for
/// 10 to infinity and "~:" for minus infinity. The bounds count as inside.
struct TPlage {
  double Debut = 0;
  double Fin = 0;
  bool Interieur = false; ///< "@": alert inside the range rather than outside
  /// True when the value calls for the alert of this threshold.
  bool Alerte(double valeur) const;
};

/// Reads a threshold; nothing when the text is not one (or its start lies after its end).
std::optional<TPlage> LitPlage(std::string_view texte);

/// "alertes teste [options] [SERVEUR]": the connection test of the dialog on the command line.
/// args are the arguments after "teste", in UTF-8; the messages are written in UTF-8, the
/// success to out and the failures to err; with --supervision, one plugin line to out.
/// Returns the exit status.
int CommandeTeste(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
