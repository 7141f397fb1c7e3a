#include "app/CommandeTeste.h"

#include "app/Sortie.h"
#include "messaging/TestConnexion.h"
#include "platform/Ansi.h"
#include "settings/Variables.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

namespace {

struct TArgumentsTeste {
  std::optional<std::string> Serveur; // UTF-8, as given
  std::optional<std::uint64_t> Minimum;
  TReglagesTest Reglages;
  bool Aide = false;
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

bool LitArguments(const std::vector<std::string>& args, TArgumentsTeste& lus, std::string& erreur) {
  bool finOptions = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!finOptions && a == "--") {
      finOptions = true;
      continue;
    }
    if (!finOptions && (a == "--help" || a == "-h")) {
      lus.Aide = true;
      continue;
    }
    if (!finOptions && (a == "--minimum" || a == "--port" || a == "--delai")) {
      if (i + 1 >= args.size()) {
        erreur = a + " attend une valeur";
        return false;
      }
      const std::string& valeur = args[++i];
      bool valide = false;
      if (a == "--minimum") {
        std::uint64_t minimum = 0;
        valide =
            LitNombre<std::uint64_t>(valeur, 0, std::numeric_limits<std::uint64_t>::max(), minimum);
        lus.Minimum = minimum;
      } else if (a == "--port") {
        valide = LitNombre<std::uint16_t>(valeur, 1, 65535, lus.Reglages.Port);
      } else {
        valide = LitNombre<std::int32_t>(valeur, 1, std::numeric_limits<std::int32_t>::max(),
                                         lus.Reglages.DelaiLecture);
      }
      if (!valide) {
        erreur = "valeur invalide pour " + a + " : " + valeur;
        return false;
      }
      continue;
    }
    if (!finOptions && a.size() > 1 && a[0] == '-') {
      erreur = "option inconnue : " + a;
      return false;
    }
    if (lus.Serveur) {
      erreur = "argument en trop : " + a;
      return false;
    }
    lus.Serveur = a;
  }
  return true;
}

// The server name of the window when none is given: the settings as decided at its start
// without a trace directory.
std::string NomServeurParDefaut() {
  ChargeVariables({});
  return NomServeur();
}

} // namespace

std::string UsageTeste() {
  return R"(Usage : alertes teste [options] [SERVEUR]

Demande au serveur d'alertes SERVEUR d'envoyer une alerte de test (non visible) à
tous les ordinateurs qui exécutent "Sentivos", et affiche le nombre d'ordinateurs
atteints. Sans SERVEUR, le nom du serveur est celui que la fenêtre utiliserait.

Options :
  --minimum N   échoue si moins de N ordinateurs ont été atteints
                (ou si la réponse du serveur n'est pas un nombre)
  --port P      port du serveur (5010 par défaut)
  --delai MS    attente maximale de chaque octet de la réponse, en millisecondes
                (15000 par défaut)
  -h, --help    affiche cette aide

Code de sortie :
  0  l'alerte de test a été envoyée (et le minimum atteint)
  2  arguments invalides
  3  nom du serveur manquant
  4  erreur en contactant le serveur (connexion impossible)
  5  erreur pendant la requête (envoi impossible ou pas de réponse)
  6  échec du réseau pendant la lecture de la réponse (ex. « Read timed out. »)
  7  moins d'ordinateurs atteints que le minimum, ou réponse non numérique
)";
}

namespace {

int Lance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TArgumentsTeste lus;
  std::string erreur;
  if (!LitArguments(args, lus, erreur)) {
    err << "alertes teste : " << erreur << "\n\n" << UsageTeste();
    return TesteArgumentsInvalides;
  }
  if (lus.Aide) {
    out << UsageTeste();
    return TesteReussi;
  }

  const std::string saisie =
      lus.Serveur ? platform::Utf8ToAnsi(*lus.Serveur) : NomServeurParDefaut();
  std::unique_ptr<TClientIndySimple> client;
  TResultatTest resultat;
  try {
    resultat = TesteConnexion(saisie, client, lus.Reglages);
  } catch (const std::exception& e) {
    err << Utf8(e.what()) << '\n';
    return TesteEchecReseau;
  }

  switch (resultat.Issue) {
  case TIssueTest::NomManquant:
    err << Utf8(resultat.Message) << '\n';
    return TesteNomManquant;
  case TIssueTest::ErreurConnexion:
    err << Utf8(resultat.Message) << '\n';
    return TesteErreurConnexion;
  case TIssueTest::ErreurRequete:
    err << Utf8(resultat.Message) << '\n';
    return TesteErreurRequete;
  case TIssueTest::Reussi:
    break;
  }
  out << TexteTerminal(MessageSucces(resultat.Reponse)) << '\n';
  if (!lus.Minimum)
    return TesteReussi;

  std::uint64_t atteints = 0;
  const std::string nombre = RetireBlancs(resultat.Reponse);
  if (!LitNombre<std::uint64_t>(nombre, 0, std::numeric_limits<std::uint64_t>::max(), atteints)) {
    err << "alertes teste : la réponse du serveur n'est pas un nombre d'ordinateurs : \""
        << TexteTerminal(resultat.Reponse) << "\"\n";
    return TesteMinimumNonAtteint;
  }
  if (atteints < *lus.Minimum) {
    err << "alertes teste : " << atteints << " ordinateur(s) atteint(s), moins que le minimum de "
        << *lus.Minimum << '\n';
    return TesteMinimumNonAtteint;
  }
  return TesteReussi;
}

} // namespace

int CommandeTeste(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return FinSortie(Lance(args, out, err), out, err);
}
