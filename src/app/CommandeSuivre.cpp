/*
 * Runs "alertes suivre". It reads the options, then keeps refreshing a loaded alert history from
 * the trace directory and prints each new send and view event, as text or as one JSON object per
 * line, until the wait function reports a stop. In each round, TFichiersSuivis is called before
 * and after the history's update, and the events it returns are printed before those of the
 * history itself. An error while loading the directory is written to err once for each distinct
 * message, and the loop keeps going. A gap of NUL bytes is reported once per path, and an output
 * failure ends the command through FinSortie.
 */
#include "app/CommandeSuivre.h"

#include "app/CommandeHistorique.h"
#include "app/Options.h"
#include "app/Sortie.h"
#include "history/HistoriqueAlertes.h"
#include "history/SuiviAlertes.h"
#include "platform/Ansi.h"
#include "platform/Console.h"
#include "platform/Interrupt.h"
#include "platform/SystemError.h"
#include "settings/Variables.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

namespace {

// Options of the command: the period defaults to 1 second, and Repertoire holds the operand as
// converted by PathArgument.
struct TArgumentsSuivi {
  double Intervalle = 1;
  bool DepuisDebut = false;
  bool Json = false;
  bool SansCache = false;
  bool Aide = false;
  std::optional<std::string> Repertoire; // as the system names it
};

// A number of seconds, decimals allowed, from a millisecond to a day.
bool LitSecondes(std::string_view texte, double& secondes) {
  // from_chars must consume the whole text, so "0.5" gives 0.5 while "1s" stops at 's' and is
  // refused; isfinite rejects the "inf" and "nan" that from_chars accepts.
  const char* fin = texte.data() + texte.size();
  const auto [suite, erreur] = std::from_chars(texte.data(), fin, secondes);
  return erreur == std::errc() && suite == fin && std::isfinite(secondes) && secondes >= 0.001 &&
         secondes <= 86400;
}

// Only --intervalle takes a value; the four flags take none; any other name is reported as
// Inconnue.
TGenreOption GenreOption(const std::string& nom) {
  if (nom == "--intervalle") {
    return TGenreOption::AvecValeur;
  }
  return nom == "--help" || nom == "-h" || nom == "--json" || nom == "--depuis-debut" ||
                 nom == "--sans-cache"
             ? TGenreOption::SansValeur
             : TGenreOption::Inconnue;
}

bool LitArguments(const std::vector<std::string>& args, TArgumentsSuivi& lus, std::string& erreur) {
  const TSyntaxeOptions syntaxe{GenreOption};
  // A name that none of the flags match is handled as --intervalle, so a repeated --intervalle
  // keeps its last value.
  const auto option = [&lus](const std::string& nom, const std::string& valeur,
                             std::string& erreur) {
    if (nom == "--help" || nom == "-h") {
      lus.Aide = true;
    } else if (nom == "--json") {
      lus.Json = true;
    } else if (nom == "--depuis-debut") {
      lus.DepuisDebut = true;
    } else if (nom == "--sans-cache") {
      lus.SansCache = true;
    } else if (!LitSecondes(valeur, lus.Intervalle)) {
      erreur = "--intervalle attend un nombre de secondes de 0.001 à 86400 : " + valeur;
      return false;
    }
    return true;
  };
  // At most one operand is accepted; a second one is an error rather than a replacement.
  const auto operande = [&lus](const std::string& a, std::string& erreur) {
    if (lus.Repertoire) {
      erreur = "argument en trop : « " + a + " »";
      return false;
    }
    lus.Repertoire = platform::PathArgument(a);
    return true;
  };
  return LitOptions(args, syntaxe, option, operande, erreur);
}

// A send event has only its date and station count; a view event adds the station, address, users,
// view date and running view count. In text form a view reads "DATE  vue 13/25  STATION [IP] USERS
// le DATEVUE", with each string passed through TexteTerminal.
void EcritEvenement(const TEvenementAlerte& e, bool json, std::ostream& out) {
  if (json) {
    out << "{\"evenement\":" << (e.Vue ? "\"vue\"" : "\"envoi\"") << ",\"date\":";
    EcritChaineJson(out, e.DateTexte);
    if (e.Vue) {
      out << ",\"station\":";
      EcritChaineJson(out, e.Station);
      out << ",\"ip\":";
      EcritChaineJson(out, e.AdresseIP);
      out << ",\"utilisateurs\":";
      EcritChaineJson(out, e.Utilisateurs);
      out << ",\"vue\":";
      EcritChaineJson(out, e.DateVue);
      out << ",\"vues\":" << e.Vues;
    }
    out << ",\"stations\":" << e.Stations << "}\n";
    return;
  }
  const auto texte = [](std::string_view ansi) { return TexteTerminal(ansi); };
  out << texte(e.DateTexte);
  if (e.Vue) {
    out << "  vue " << e.Vues << '/' << e.Stations << "  " << texte(e.Station) << " ["
        << texte(e.AdresseIP) << "] " << texte(e.Utilisateurs) << "  le " << texte(e.DateVue)
        << '\n';
  } else {
    // The singular form is used whenever Stations is 1 or less.
    out << "  alerte envoyée à " << e.Stations << (e.Stations > 1 ? " stations" : " station")
        << '\n';
  }
}

} // namespace

std::string UsageSuivre() {
  return R"(Usage :
  alertes suivre [--intervalle SECONDES] [--depuis-debut] [--json] [--sans-cache]
                 [RÉPERTOIRE]

Suit les traces à mesure qu'elles s'écrivent : chaque alerte envoyée, puis chaque
confirmation de lecture avec le compte de l'alerte (« vue 13/25 »), jusqu'à Ctrl-C.

Options :
  --intervalle SECONDES  période de lecture des traces (1 par défaut)
  --depuis-debut         montre d'abord tout l'historique
  --json                 un objet JSON par ligne (UTF-8)
  --sans-cache           lit toutes les traces au départ, sans lire ni écrire le cache
  -h, --help             affiche cette aide

Si le répertoire disparaît ou devient illisible, le message est affiché une fois et le
suivi reprend quand il revient. Le suivi part du cache des traces quand il est valide et
l'écrit après la première lecture et à l'arrêt (voir « alertes --help »). Codes de sortie : 0 arrêt par Ctrl-C ; 1 sortie impossible
à écrire ; 2 arguments incorrects.
)";
}

// The interrupt watch lasts for the whole follow, so a Ctrl-C that arrives during any round's wait
// ends the loop.
int CommandeSuivre(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const platform::InterruptWatch surveillance;
  return CommandeSuivre(args, out, err, [&surveillance](std::int32_t millisecondes) {
    return surveillance.Wait(millisecondes);
  });
}

int CommandeSuivre(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const TAttenteSuivi& attente) {
  TArgumentsSuivi lus;
  std::string erreur;
  if (!LitArguments(args, lus, erreur)) {
    err << "alertes suivre : " << erreur << " ; voir « alertes suivre --help »\n";
    return 2;
  }
  // FinSortie sets the final status from the state of the streams, so a usage text that cannot be
  // written does not simply return 0.
  if (lus.Aide) {
    out << UsageSuivre();
    return FinSortie(0, out, err);
  }
  // Without a directory, the one that the window takes when started without one.
  ChargeVariables(lus.Repertoire ? std::vector<std::string>{*lus.Repertoire}
                                 : std::vector<std::string>{});
  const std::string repertoire = RepertoireAlertes();
  // Seconds become whole milliseconds, rounded: 0.0015 gives 2 ms, and the 86400 maximum gives 86
  // 400 000, which fits in an int32.
  const auto periode = static_cast<std::int32_t>(std::lround(lus.Intervalle * 1000));
  TReglagesChargement reglages;
  reglages.Cache = lus.SansCache ? TUsageCache::Aucun : TUsageCache::LectureEcriture;
  THistoriqueAlertes historique(reglages);
  TSuiviAlertes suivi(lus.DepuisDebut);
  // A file renamed out of the trace files (a rotation) is read to its end before it goes.
  TFichiersSuivis fichiers;
  std::string dernierMessage;
  std::set<std::string> troues;
  // A do-while reads once before any wait, and a continue jumps to the wait condition, so a failed
  // round still waits the full period.
  do {
    std::string message;
    fichiers.Avant(repertoire);
    const std::int32_t code = historique.MetAJour(repertoire, message);
    if (!message.empty()) {
      suivi.NoteEchec(code);
      // Said once, until the directory comes back or the problem changes.
      if (message != dernierMessage) {
        err << Utf8(message) << '\n';
        err.flush();
        dernierMessage = message;
      }
      continue;
    }
    // Clearing the message lets the same error be printed again if it comes back after a success.
    dernierMessage.clear();
    // A gap of NUL bytes in a file (its lines after it are followed) is told once.
    for (const TFichierIgnore& fichier : historique.Chargeur().FichiersIgnores(repertoire)) {
      // Only a file that loaded with a gap is reported; insert returns false for a path already
      // warned about, so each path is reported once per run.
      if (fichier.Code == platform::kErrorSuccess && fichier.Coupe &&
          troues.insert(fichier.Chemin).second) {
        err << AvertissementFichier(fichier) << '\n';
        err.flush();
      }
    }
    // The events from the before/after tracking are printed before the history's own events.
    for (const TEvenementAlerte& evenement : suivi.Evenements(fichiers.Apres(repertoire))) {
      EcritEvenement(evenement, lus.Json, out);
    }
    for (const TEvenementAlerte& evenement : suivi.Evenements(historique)) {
      EcritEvenement(evenement, lus.Json, out);
    }
    out.flush();
    // A failed write stops the loop at once, and FinSortie decides the status from the streams.
    if (!out.good()) {
      return FinSortie(0, out, err);
    }
  } while (!attente(periode));
  // Reached only when the wait reports that the user asked to stop.
  return 0;
}
