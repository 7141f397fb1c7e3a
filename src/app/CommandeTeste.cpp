/*
 * Runs "alertes teste". It makes one connection test to the alert server and reports it either as
 * terminal messages with distinct exit statuses or, with --supervision, as one monitoring plugin
 * line with thresholds and performance data; it can also write a Prometheus text exposition file.
 * LitArguments fills TArgumentsTeste and checks which options may be combined. Teste runs
 * TesteConnexion once under the optional overall deadline and gathers the outcome in a TBilan.
 * Lance or Supervise turns that bilan into output and a status, and only then writes the
 * Prometheus file from the same bilan. CommandeTeste passes Lance's status through FinSortie.
 */
#include "app/CommandeTeste.h"

#include "Version.h"
#include "app/CommandeHistorique.h"
#include "app/Options.h"
#include "app/Sortie.h"
#include "app/Supervision.h"
#include "messaging/TestConnexion.h"
#include "platform/Ansi.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "settings/Variables.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Minimum is only accepted without Supervision; Avertissement, Critique and Verbosite only with
// it; Reglages goes to TesteConnexion.
struct TArgumentsTeste {
  std::optional<std::string> Serveur; // UTF-8, as given
  std::optional<std::uint64_t> Minimum;
  TReglagesTest Reglages;
  bool Supervision = false;
  std::optional<TPlage> Avertissement;    // -w
  std::optional<TPlage> Critique;         // -c
  int Verbosite = 0;                      // -v, once per letter
  std::optional<std::string> Prometheus;  // UTF-8, as given
  std::optional<std::int32_t> DelaiTotal; // -t, in seconds
  bool Aide = false;
  bool Version = false;
};

// Each name is checked as given and through NomCommunSupervision, so any spelling that maps to -p,
// -w, -c, -t, -H, -h, -V or -v is accepted; -v is Cumulable so it can be repeated.
TGenreOption GenreOption(const std::string& nom) {
  const std::string cle = NomCommunSupervision(nom);
  if (nom == "--minimum" || cle == "-p" || nom == "--delai" || cle == "-w" || cle == "-c" ||
      nom == "--prometheus" || cle == "-t" || cle == "-H") {
    return TGenreOption::AvecValeur;
  }
  if (cle == "-h" || cle == "-V" || nom == "--supervision") {
    return TGenreOption::SansValeur;
  }
  return cle == "-v" ? TGenreOption::Cumulable : TGenreOption::Inconnue;
}

bool LitArguments(const std::vector<std::string>& args, TArgumentsTeste& lus, std::string& erreur) {
  const TSyntaxeOptions syntaxe{GenreOption, false, true, NomCommunSupervision};
  const auto option = [&lus](const std::string& nom, const std::string& valeur,
                             std::string& erreur) {
    const std::string cle = NomCommunSupervision(nom);
    bool valide = true;
    if (cle == "-h") {
      lus.Aide = true;
    } else if (cle == "-V") {
      lus.Version = true;
    } else if (cle == "-v") {
      // Verbosity stops at 3, so -v given four times still counts as 3.
      lus.Verbosite = std::min(lus.Verbosite + 1, 3);
    } else if (cle == "-H") {
      // The server may come as the operand or as -H, not both.
      if (lus.Serveur) {
        erreur = "serveur donné deux fois : « " + *lus.Serveur + " » et « " + valeur + " »";
        return false;
      }
      lus.Serveur = valeur;
    } else if (nom == "--supervision") {
      lus.Supervision = true;
    } else if (nom == "--minimum") {
      // Any unsigned 64-bit value is accepted as the minimum, 0 included.
      std::uint64_t minimum = 0;
      valide =
          LitNombre<std::uint64_t>(valeur, 0, std::numeric_limits<std::uint64_t>::max(), minimum);
      lus.Minimum = minimum;
    } else if (cle == "-p") {
      // The port must lie between 1 and 65535; the value is written straight into the test
      // settings.
      valide = LitNombre<std::uint16_t>(valeur, 1, 65535, lus.Reglages.Port);
    } else if (nom == "--delai") {
      valide = LitNombre<std::int32_t>(valeur, 1, std::numeric_limits<std::int32_t>::max(),
                                       lus.Reglages.DelaiLecture);
    } else if (cle == "-t") {
      std::int32_t secondes = 0;
      valide = LitDelaiTotal(valeur, secondes);
      lus.DelaiTotal = secondes;
    } else if (cle == "-w" || cle == "-c") {
      // A range that LitPlage refuses gets its own message from MessageSeuilInvalide, not the
      // generic one below.
      const std::optional<TPlage> plage = LitPlage(valeur);
      if (!plage) {
        erreur = MessageSeuilInvalide(nom, valeur);
        return false;
      }
      (cle == "-w" ? lus.Avertissement : lus.Critique) = plage;
    } else {
      // Only --prometheus is left here; an empty file name is refused.
      valide = !valeur.empty();
      lus.Prometheus = valeur;
    }
    if (!valide) {
      erreur = "valeur invalide pour " + nom + " : « " + valeur + " »";
    }
    return valide;
  };
  const auto operande = [&lus](const std::string& a, std::string& erreur) {
    if (lus.Serveur) {
      erreur = "argument en trop : « " + a + " »";
      return false;
    }
    lus.Serveur = a;
    return true;
  };
  if (!LitOptions(args, syntaxe, option, operande, erreur)) {
    return false;
  }
  // Help and version skip the combination checks, so "-h -w 5" still prints the usage.
  if (lus.Aide || lus.Version) {
    return true;
  }
  // The message names the first of -w, -c and -v that is present: "-c 5 -v" without --supervision
  // gives "-c s'emploie avec --supervision".
  if ((lus.Avertissement || lus.Critique || lus.Verbosite > 0) && !lus.Supervision) {
    erreur = std::string(lus.Avertissement ? "-w"
                         : lus.Critique    ? "-c"
                                           : "-v") +
             " s'emploie avec --supervision";
    return false;
  }
  // --minimum and --supervision cannot be used together.
  if (lus.Minimum && lus.Supervision) {
    erreur = "--minimum ne s'emploie pas avec --supervision (voir -c)";
    return false;
  }
  return true;
}

// The server name of the window when none is given: the settings as decided at its start
// without a trace directory.
std::string NomServeurParDefaut() {
  // Loading with an empty list gives the settings that apply when no directory is given.
  ChargeVariables(std::vector<std::string>{});
  return NomServeur();
}

// The number of computers in a reply: digits, blanks around them allowed.
std::optional<std::uint64_t> NombreOrdinateurs(std::string_view reponse) {
  // Surrounding blanks are trimmed before parsing, so " 25 " gives 25, while "25 postes" gives no
  // value.
  std::uint64_t nombre = 0;
  if (!LitNombre<std::uint64_t>(RetireBlancs(reponse), 0, std::numeric_limits<std::uint64_t>::max(),
                                nombre)) {
    return std::nullopt;
  }
  return nombre;
}

// What one test gave, for every way of reporting it.
struct TBilan {
  TResultatTest Resultat;
  std::optional<std::string> Echec; // a failure let through by the request client (ANSI)
  std::string Serveur;              // the name tested, trimmed (ANSI)
  std::uint16_t Port = 0;
  std::optional<std::int32_t> Limite; // the overall limit, in seconds
  bool DelaiDepasse = false;          // the test failed because the limit came
  double Duree = 0;                   // seconds
  double Horodatage = 0;              // seconds since 1970, at the end of the test
};

// A test passed only if no exception escaped and the request reported Reussi.
bool Reussi(const TBilan& bilan) {
  return !bilan.Echec && bilan.Resultat.Issue == TIssueTest::Reussi;
}

// The server is the operand or -H converted to ANSI, or else the default name. The limit is -t if
// given, otherwise DelaiTotalParDefaut with --supervision, and no limit in any other case. An
// exception from the client is kept in Echec and does not propagate. The duration uses the steady
// clock and the timestamp uses the system clock.
TBilan Teste(const TArgumentsTeste& lus) {
  const std::string saisie =
      lus.Serveur ? platform::Utf8ToAnsi(*lus.Serveur) : NomServeurParDefaut();
  std::unique_ptr<TClientIndySimple> client;
  TBilan bilan;
  bilan.Port = lus.Reglages.Port;
  bilan.Limite = lus.DelaiTotal;
  if (!bilan.Limite && lus.Supervision) {
    bilan.Limite = DelaiTotalParDefaut;
  }
  TReglagesTest reglages = lus.Reglages;
  const auto debut = std::chrono::steady_clock::now();
  if (bilan.Limite) {
    reglages.Echeance = debut + std::chrono::seconds(*bilan.Limite);
  }
  try {
    bilan.Resultat = TesteConnexion(saisie, client, reglages);
  } catch (const std::exception& e) {
    bilan.Echec = e.what();
  }
  bilan.Duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  bilan.Horodatage =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The reported name is read through NomServeur after the test, not taken from the input.
  bilan.Serveur = NomServeur();
  // The timeout is blamed only for a failed test whose client was created and whose deadline was
  // reached.
  bilan.DelaiDepasse = !Reussi(bilan) && client && client->Client().DeadlineReached();
  return bilan;
}

// Where the test went, at the head of each failure: "serveur-alertes:5010 : " (ANSI).
std::string Lieu(const TBilan& bilan) {
  return bilan.Serveur + ":" + std::to_string(bilan.Port) + " : ";
}

// Why a test that the overall limit cut short failed (UTF-8).
std::string MessageDelaiDepasse(const TBilan& bilan) {
  // A connection error raised without an exception means no connection was made; every other case
  // means no reply arrived. With Limite 10 the text ends with "dans le délai de 10 s".
  return std::string(bilan.Resultat.Issue == TIssueTest::ErreurConnexion && !bilan.Echec
                         ? "pas de connexion au serveur"
                         : "pas de réponse du serveur") +
         " dans le délai de " + std::to_string(bilan.Limite.value_or(0)) + " s";
}

// %.17g keeps enough digits to read the double back exactly, so 0.1 is written as
// 0.10000000000000001; NaN is written as "NaN".
std::string NombrePrometheus(double valeur) {
  if (std::isnan(valeur)) {
    return "NaN";
  }
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.17g", valeur);
  return tampon;
}

// A label's value in the exposition format: backslash, double quote and line feed escaped.
std::string ValeurEtiquette(std::string_view texte) {
  std::string valeur;
  for (const char c : texte) {
    if (c == '\\' || c == '"') {
      valeur += '\\';
      valeur += c;
    } else if (c == '\n') {
      valeur += "\\n";
    } else {
      valeur += c;
    }
  }
  return valeur;
}

// The test's result in the text exposition format of Prometheus, for the textfile collector.
// The server and the port are labels, so that the files of several servers read by one
// collector make distinct series of the same metrics.
std::string TextePrometheus(const TBilan& bilan) {
  // The computer count is NaN unless the test passed and the reply is a number.
  const std::optional<std::uint64_t> nombre =
      Reussi(bilan) ? NombreOrdinateurs(bilan.Resultat.Reponse) : std::nullopt;
  const double ordinateurs = nombre ? static_cast<double>(*nombre) : std::nan("");
  // The ANSI server name is converted to UTF-8 before escaping; both labels go on every sample.
  const std::string etiquettes = "{serveur=\"" + ValeurEtiquette(Utf8(bilan.Serveur)) +
                                 "\",port=\"" + std::to_string(bilan.Port) + "\"}";
  std::string texte;
  // Each metric is written as a HELP line, a TYPE gauge line and one sample line, such as
  // alertes_test_succes{serveur="x",port="5010"} 1.
  auto metrique = [&](const char* nom, const char* aide, const std::string& valeur) {
    texte += std::string("# HELP ") + nom + " " + aide + "\n# TYPE " + nom + " gauge\n" + nom +
             etiquettes + " " + valeur + "\n";
  };
  metrique("alertes_test_succes", "1 quand le serveur d'alertes a répondu au test, 0 sinon.",
           Reussi(bilan) ? "1" : "0");
  metrique("alertes_test_ordinateurs",
           "Nombre d'ordinateurs atteints selon la réponse du serveur (NaN si elle n'en donne "
           "pas).",
           NombrePrometheus(ordinateurs));
  metrique("alertes_test_duree_seconds", "Durée du test, en secondes.",
           NombrePrometheus(bilan.Duree));
  metrique("alertes_test_fin_timestamp_seconds",
           "Fin du test, en secondes depuis le 1er janvier 1970.",
           NombrePrometheus(bilan.Horodatage));
  return texte;
}

// Writes the exposition file; the message of a failure (UTF-8) in erreur.
bool EcritPrometheus(const std::string& fichier, const TBilan& bilan, std::string& erreur) {
  // The file is written through WriteFileAtomically; a code of 0 means success.
  const std::int32_t code =
      platform::WriteFileAtomically(platform::PathArgument(fichier), TextePrometheus(bilan));
  if (code == 0) {
    return true;
  }
  erreur = "impossible d'écrire " + fichier + " : ";
  // The system's text would speak of a file not found, the very file that was to be created.
  if (code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound) {
    // Both '/' and the platform separator count. "/d/x.prom" gives "/d", "/x.prom" gives "/"
    // because fin is 0, and "x.prom" gives ".".
    const std::size_t fin = fichier.find_last_of(std::string("/") + platform::kPathSeparator);
    erreur +=
        "le répertoire " +
        (fin == std::string::npos ? std::string(".") : fichier.substr(0, fin == 0 ? 1 : fin)) +
        " n'existe pas";
  } else {
    erreur += Utf8(platform::SystemMessage(code));
  }
  return false;
}

// "alertes teste --supervision": one line and the plugin's status.
int Supervise(const TArgumentsTeste& lus, std::ostream& out) {
  // The status starts as critical and stays so for a timeout, an exception or a failed request. A
  // missing name or a reply that is not a number gives unknown, and a numeric reply is judged
  // against the -w and -c ranges.
  const TBilan bilan = Teste(lus);
  const std::string lieu = TexteSupervision(Lieu(bilan));
  int statut = EtatCritique;
  std::string message;
  std::vector<TPerformance> performances;
  if (bilan.DelaiDepasse) {
    message = lieu + MessageDelaiDepasse(bilan);
  } else if (bilan.Echec) {
    message = lieu + TexteSupervision(*bilan.Echec);
  } else if (bilan.Resultat.Issue == TIssueTest::NomManquant) {
    statut = EtatInconnu;
    message = TexteSupervision(bilan.Resultat.Message);
  } else if (bilan.Resultat.Issue != TIssueTest::Reussi) {
    message = lieu + TexteSupervision(bilan.Resultat.Message);
  } else if (const auto nombre = NombreOrdinateurs(bilan.Resultat.Reponse); !nombre) {
    statut = EtatInconnu;
    message = lieu + "la réponse du serveur n'est pas un nombre d'ordinateurs : « " +
              TexteSupervision(bilan.Resultat.Reponse) + " »";
  } else {
    statut = EtatSeuils(static_cast<double>(*nombre), lus.Avertissement, lus.Critique);
    // With -v the line says which server answered, as a failure always does.
    message = (lus.Verbosite >= 1 ? lieu : std::string()) + std::to_string(*nombre) +
              " ordinateur(s) atteint(s)";
    const auto plage = [](const std::optional<TPlage>& p) {
      return p ? TextePlage(*p) : std::string();
    };
    // Performance data for the count: no unit, warning and critical ranges taken from -w and -c,
    // and a minimum of 0.
    performances.push_back({"ordinateurs", std::to_string(*nombre), "", plage(lus.Avertissement),
                            plage(lus.Critique), "0", ""});
  }
  // Nothing was measured without a name.
  if (bilan.Resultat.Issue != TIssueTest::NomManquant || bilan.Echec) {
    // The duration's maximum is the overall limit, which is 0 when no limit was set.
    performances.push_back({"temps", TexteSecondes(bilan.Duree), "s", "", "", "0",
                            std::to_string(bilan.Limite.value_or(0))});
  }
  // The server's state comes first: a file that could not be written only adds to it.
  std::string erreur;
  if (lus.Prometheus && !EcritPrometheus(*lus.Prometheus, bilan, erreur)) {
    statut = PireEtat(statut, EtatInconnu);
    message += " ; " + erreur;
  }
  out << LigneSupervision("ALERTES", statut, message, performances) << '\n';
  // -vv adds a detail line with the settings; -vvv adds the server's reply or its absence.
  if (lus.Verbosite >= 2) {
    out << LigneDetailSupervision("serveur " + TexteSupervision(bilan.Serveur) + ", port " +
                                  std::to_string(bilan.Port) + ", attente de chaque octet " +
                                  std::to_string(lus.Reglages.DelaiLecture) +
                                  " ms, limite de tout le test " +
                                  std::to_string(bilan.Limite.value_or(0)) + " s")
        << '\n';
  }
  if (lus.Verbosite >= 3) {
    out << LigneDetailSupervision(bilan.Resultat.Issue == TIssueTest::Reussi && !bilan.Echec
                                      ? "réponse du serveur : « " +
                                            TexteSupervision(bilan.Resultat.Reponse) + " »"
                                      : "pas de réponse du serveur")
        << '\n';
  }
  return statut;
}

// Parses the arguments and handles help, version and supervision; otherwise it runs the terminal
// test, mapping each outcome to the exit statuses declared with CommandeTeste.
int Lance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TArgumentsTeste lus;
  std::string erreur;
  if (!LitArguments(args, lus, erreur)) {
    // A plugin's bad arguments are UNKNOWN, on the one line that the monitoring reads.
    if (std::find(args.begin(), args.end(), "--supervision") != args.end()) {
      out << LigneSupervision("ALERTES", EtatInconnu,
                              TexteSupervision(platform::Utf8ToAnsi(erreur)) +
                                  " ; voir « alertes --help »")
          << '\n';
      return EtatInconnu;
    }
    err << "alertes teste : " << erreur << " ; voir « alertes --help »\n";
    return TesteArgumentsInvalides;
  }
  if (lus.Aide) {
    out << UsageAlertes();
    return TesteReussi;
  }
  if (lus.Version) {
    out << LigneVersion("alertes") << '\n';
    return TesteReussi;
  }
  if (lus.Supervision) {
    return Supervise(lus, out);
  }

  const TBilan bilan = Teste(lus);
  const std::string lieu = "alertes teste : " + TexteTerminal(Lieu(bilan));
  int statut = TesteReussi;
  // A timeout gives status 4 when the connection was never made and 5 otherwise, even if an
  // exception was also caught.
  if (bilan.DelaiDepasse) {
    err << lieu << MessageDelaiDepasse(bilan) << '\n';
    statut = bilan.Resultat.Issue == TIssueTest::ErreurConnexion && !bilan.Echec
                 ? TesteErreurConnexion
                 : TesteErreurRequete;
  } else if (bilan.Echec) {
    err << lieu << Utf8(*bilan.Echec) << '\n';
    statut = TesteEchecReseau;
  } else {
    const TResultatTest& resultat = bilan.Resultat;
    switch (resultat.Issue) {
    case TIssueTest::NomManquant:
      err << Utf8(resultat.Message) << '\n';
      statut = TesteNomManquant;
      break;
    case TIssueTest::ErreurConnexion:
      err << lieu << Utf8(resultat.Message) << '\n';
      statut = TesteErreurConnexion;
      break;
    case TIssueTest::ErreurRequete:
      err << lieu << Utf8(resultat.Message) << '\n';
      statut = TesteErreurRequete;
      break;
    case TIssueTest::Reussi:
      // The success message is printed before the minimum is checked, so a test can both report
      // success and end with status 7.
      out << TexteTerminal(MessageSucces(resultat.Reponse)) << '\n';
      if (!lus.Minimum) {
        break;
      }
      // Under --minimum, a reply that is not a number and a count below the minimum both give
      // status 7.
      if (const auto atteints = NombreOrdinateurs(resultat.Reponse); !atteints) {
        err << lieu << "la réponse du serveur n'est pas un nombre d'ordinateurs : \""
            << TexteTerminal(resultat.Reponse) << "\"\n";
        statut = TesteMinimumNonAtteint;
      } else if (*atteints < *lus.Minimum) {
        err << lieu << *atteints << " ordinateur(s) atteint(s), moins que le minimum de "
            << *lus.Minimum << '\n';
        statut = TesteMinimumNonAtteint;
      }
      break;
    }
  }
  // The server's state comes first: the file only decides the status of a test that passed.
  if (lus.Prometheus && !EcritPrometheus(*lus.Prometheus, bilan, erreur)) {
    err << "alertes teste : " << erreur << '\n';
    if (statut == TesteReussi) {
      // A failed file write changes the status only when every other check passed, and then it
      // becomes 1.
      statut = 1;
    }
  }
  return statut;
}

} // namespace

int CommandeTeste(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return FinSortie(Lance(args, out, err), out, err);
}
