#include "app/CommandeTeste.h"

#include "Version.h"
#include "app/CommandeHistorique.h"
#include "app/Options.h"
#include "app/Sortie.h"
#include "messaging/TestConnexion.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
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

struct TArgumentsTeste {
  std::optional<std::string> Serveur; // UTF-8, as given
  std::optional<std::uint64_t> Minimum;
  TReglagesTest Reglages;
  bool Supervision = false;
  std::optional<TPlage> Avertissement; // -w
  std::optional<TPlage> Critique;      // -c
  std::string TexteAvertissement, TexteCritique;
  std::optional<std::string> Prometheus; // UTF-8, as given
  bool Aide = false;
  bool Version = false;
};

// A whole decimal number between minimum and maximum, nothing around it.
template <class T> bool LitNombre(std::string_view texte, T minimum, T maximum, T& valeur) {
  T lu{};
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), lu);
  if (erreur != std::errc() || fin != texte.data() + texte.size() || lu < minimum || lu > maximum)
    return false;
  valeur = lu;
  return true;
}

// A finite decimal number, nothing around it.
bool LitDecimal(std::string_view texte, double& valeur) {
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return erreur == std::errc() && fin == texte.data() + texte.size() && !texte.empty() &&
         std::isfinite(valeur);
}

TGenreOption GenreOption(const std::string& nom) {
  if (nom == "--minimum" || nom == "--port" || nom == "--delai" || nom == "-w" || nom == "-c" ||
      nom == "--prometheus") {
    return TGenreOption::AvecValeur;
  }
  if (nom == "--help" || nom == "-h" || nom == "--version" || nom == "--supervision") {
    return TGenreOption::SansValeur;
  }
  return TGenreOption::Inconnue;
}

bool LitArguments(const std::vector<std::string>& args, TArgumentsTeste& lus, std::string& erreur) {
  const TSyntaxeOptions syntaxe{GenreOption};
  const auto option = [&lus](const std::string& nom, const std::string& valeur,
                             std::string& erreur) {
    bool valide = true;
    if (nom == "--help" || nom == "-h") {
      lus.Aide = true;
    } else if (nom == "--version") {
      lus.Version = true;
    } else if (nom == "--supervision") {
      lus.Supervision = true;
    } else if (nom == "--minimum") {
      std::uint64_t minimum = 0;
      valide =
          LitNombre<std::uint64_t>(valeur, 0, std::numeric_limits<std::uint64_t>::max(), minimum);
      lus.Minimum = minimum;
    } else if (nom == "--port") {
      valide = LitNombre<std::uint16_t>(valeur, 1, 65535, lus.Reglages.Port);
    } else if (nom == "--delai") {
      valide = LitNombre<std::int32_t>(valeur, 1, std::numeric_limits<std::int32_t>::max(),
                                       lus.Reglages.DelaiLecture);
    } else if (nom == "-w" || nom == "-c") {
      const std::optional<TPlage> plage = LitPlage(valeur);
      valide = plage.has_value();
      (nom == "-w" ? lus.Avertissement : lus.Critique) = plage;
      (nom == "-w" ? lus.TexteAvertissement : lus.TexteCritique) = valeur;
    } else {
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
  if (lus.Aide || lus.Version) {
    return true;
  }
  if ((lus.Avertissement || lus.Critique) && !lus.Supervision) {
    erreur = std::string(lus.Avertissement ? "-w" : "-c") + " s'emploie avec --supervision";
    return false;
  }
  if (lus.Minimum && lus.Supervision) {
    erreur = "--minimum ne s'emploie pas avec --supervision (voir -c)";
    return false;
  }
  return true;
}

// The server name of the window when none is given: the settings as decided at its start
// without a trace directory.
std::string NomServeurParDefaut() {
  ChargeVariables(std::vector<std::string>{});
  return NomServeur();
}

// The number of computers in a reply: digits, blanks around them allowed.
std::optional<std::uint64_t> NombreOrdinateurs(std::string_view reponse) {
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
  double Duree = 0;                 // seconds
  double Horodatage = 0;            // seconds since 1970, at the end of the test
};

TBilan Teste(const TArgumentsTeste& lus) {
  const std::string saisie =
      lus.Serveur ? platform::Utf8ToAnsi(*lus.Serveur) : NomServeurParDefaut();
  std::unique_ptr<TClientIndySimple> client;
  TBilan bilan;
  const auto debut = std::chrono::steady_clock::now();
  try {
    bilan.Resultat = TesteConnexion(saisie, client, lus.Reglages);
  } catch (const std::exception& e) {
    bilan.Echec = e.what();
  }
  bilan.Duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  bilan.Horodatage =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return bilan;
}

bool Reussi(const TBilan& bilan) {
  return !bilan.Echec && bilan.Resultat.Issue == TIssueTest::Reussi;
}

std::string NombrePrometheus(double valeur) {
  if (std::isnan(valeur)) {
    return "NaN";
  }
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.17g", valeur);
  return tampon;
}

// The test's result in the text exposition format of Prometheus, for the textfile collector.
std::string TextePrometheus(const TBilan& bilan) {
  const std::optional<std::uint64_t> nombre =
      Reussi(bilan) ? NombreOrdinateurs(bilan.Resultat.Reponse) : std::nullopt;
  const double ordinateurs = nombre ? static_cast<double>(*nombre) : std::nan("");
  std::string texte;
  auto metrique = [&](const char* nom, const char* aide, const std::string& valeur) {
    texte += std::string("# HELP ") + nom + " " + aide + "\n# TYPE " + nom + " gauge\n" + nom +
             " " + valeur + "\n";
  };
  metrique("alertes_test_succes", "1 quand le serveur d'alertes a répondu au test, 0 sinon.",
           Reussi(bilan) ? "1" : "0");
  metrique("alertes_test_ordinateurs",
           "Nombre d'ordinateurs atteints selon la réponse du serveur (NaN si elle n'en donne "
           "pas).",
           NombrePrometheus(ordinateurs));
  metrique("alertes_test_duree_secondes", "Durée du test, en secondes.",
           NombrePrometheus(bilan.Duree));
  metrique("alertes_test_horodatage_secondes",
           "Fin du test, en secondes depuis le 1er janvier 1970.",
           NombrePrometheus(bilan.Horodatage));
  return texte;
}

// Writes the exposition file; the message of a failure (UTF-8) in erreur.
bool EcritPrometheus(const std::string& fichier, const TBilan& bilan, std::string& erreur) {
  const std::int32_t code =
      platform::WriteFileAtomically(platform::Utf8ToAnsi(fichier), TextePrometheus(bilan));
  if (code == 0) {
    return true;
  }
  erreur = "impossible d'écrire " + fichier + " : " + Utf8(platform::SystemMessage(code));
  return false;
}

// A text of a peer or of the system for the plugin's one line: no "|" (it would start the
// performance data) and no line break; control characters become "?", like on a terminal.
std::string TexteSupervision(std::string_view ansi) {
  std::string texte(ansi);
  for (char& c : texte) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (c == '|') {
      c = '/';
    }
  }
  return TexteTerminal(texte);
}

// "alertes teste --supervision": one line and the plugin's status.
int Supervise(const TArgumentsTeste& lus, std::ostream& out) {
  const TBilan bilan = Teste(lus);
  std::string ligne;
  int statut = EtatInconnu;
  if (bilan.Echec) {
    statut = EtatCritique;
    ligne = "ALERTES CRITICAL - " + TexteSupervision(*bilan.Echec);
  } else if (bilan.Resultat.Issue == TIssueTest::NomManquant) {
    ligne = "ALERTES UNKNOWN - " + TexteSupervision(bilan.Resultat.Message);
  } else if (bilan.Resultat.Issue != TIssueTest::Reussi) {
    statut = EtatCritique;
    ligne = "ALERTES CRITICAL - " + TexteSupervision(bilan.Resultat.Message);
  } else if (const auto nombre = NombreOrdinateurs(bilan.Resultat.Reponse); !nombre) {
    ligne = "ALERTES UNKNOWN - la réponse du serveur n'est pas un nombre d'ordinateurs : « " +
            TexteSupervision(bilan.Resultat.Reponse) + " »";
  } else {
    const auto valeur = static_cast<double>(*nombre);
    statut = lus.Critique && lus.Critique->Alerte(valeur)             ? EtatCritique
             : lus.Avertissement && lus.Avertissement->Alerte(valeur) ? EtatAvertissement
                                                                      : EtatOk;
    const char* mots[] = {"OK", "WARNING", "CRITICAL"};
    ligne = std::string("ALERTES ") + mots[statut] + " - " + std::to_string(*nombre) +
            " ordinateur(s) atteint(s) | ordinateurs=" + std::to_string(*nombre) + ";" +
            lus.TexteAvertissement + ";" + lus.TexteCritique + ";0;";
  }
  std::string erreur;
  if (lus.Prometheus && !EcritPrometheus(*lus.Prometheus, bilan, erreur)) {
    statut = EtatInconnu;
    ligne = "ALERTES UNKNOWN - " + erreur;
  }
  out << ligne << '\n';
  return statut;
}

int Lance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TArgumentsTeste lus;
  std::string erreur;
  if (!LitArguments(args, lus, erreur)) {
    // A plugin's bad arguments are UNKNOWN, on the one line that the monitoring reads.
    if (std::find(args.begin(), args.end(), "--supervision") != args.end()) {
      out << "ALERTES UNKNOWN - " << TexteSupervision(platform::Utf8ToAnsi(erreur))
          << " ; voir « alertes --help »\n";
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
  int statut = TesteReussi;
  if (bilan.Echec) {
    err << Utf8(*bilan.Echec) << '\n';
    statut = TesteEchecReseau;
  } else {
    const TResultatTest& resultat = bilan.Resultat;
    switch (resultat.Issue) {
    case TIssueTest::NomManquant:
      err << Utf8(resultat.Message) << '\n';
      statut = TesteNomManquant;
      break;
    case TIssueTest::ErreurConnexion:
      err << Utf8(resultat.Message) << '\n';
      statut = TesteErreurConnexion;
      break;
    case TIssueTest::ErreurRequete:
      err << Utf8(resultat.Message) << '\n';
      statut = TesteErreurRequete;
      break;
    case TIssueTest::Reussi:
      out << TexteTerminal(MessageSucces(resultat.Reponse)) << '\n';
      if (!lus.Minimum) {
        break;
      }
      if (const auto atteints = NombreOrdinateurs(resultat.Reponse); !atteints) {
        err << "alertes teste : la réponse du serveur n'est pas un nombre d'ordinateurs : \""
            << TexteTerminal(resultat.Reponse) << "\"\n";
        statut = TesteMinimumNonAtteint;
      } else if (*atteints < *lus.Minimum) {
        err << "alertes teste : " << *atteints
            << " ordinateur(s) atteint(s), moins que le minimum de " << *lus.Minimum << '\n';
        statut = TesteMinimumNonAtteint;
      }
      break;
    }
  }
  if (lus.Prometheus && !EcritPrometheus(*lus.Prometheus, bilan, erreur)) {
    err << "alertes teste : " << erreur << '\n';
    return 1;
  }
  return statut;
}

} // namespace

std::optional<TPlage> LitPlage(std::string_view texte) {
  TPlage plage;
  if (texte.starts_with('@')) {
    plage.Interieur = true;
    texte.remove_prefix(1);
  }
  const std::size_t deuxPoints = texte.find(':');
  std::string_view debut, fin = texte;
  if (deuxPoints != std::string_view::npos) {
    debut = texte.substr(0, deuxPoints);
    fin = texte.substr(deuxPoints + 1);
    if (debut == "~") {
      plage.Debut = -std::numeric_limits<double>::infinity();
    } else if (!LitDecimal(debut, plage.Debut)) {
      return std::nullopt;
    }
  }
  if (fin.empty() && deuxPoints != std::string_view::npos) {
    plage.Fin = std::numeric_limits<double>::infinity();
  } else if (!LitDecimal(fin, plage.Fin)) {
    return std::nullopt;
  }
  if (plage.Debut > plage.Fin) {
    return std::nullopt;
  }
  return plage;
}

bool TPlage::Alerte(double valeur) const {
  const bool dedans = valeur >= Debut && valeur <= Fin;
  return Interieur ? dedans : !dedans;
}

int CommandeTeste(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return FinSortie(Lance(args, out, err), out, err);
}
