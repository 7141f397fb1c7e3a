#include "app/CommandeHistorique.h"

#include "history/GroupesAlertes.h"
#include "platform/Ansi.h"
#include "platform/Environment.h"
#include "settings/Variables.h"

#include <optional>
#include <string_view>

namespace {

enum class TFormat { Texte, Csv, Json };

struct TArguments {
  std::string Commande;
  TFormat Format = TFormat::Texte;
  std::optional<std::string> Date;       // Windows-1252
  std::optional<std::string> Repertoire; // Windows-1252
  bool Aide = false;
};

// Reads the arguments; false (with the reason in erreur) when they do not make a command.
bool LitArguments(const std::vector<std::string>& args, TArguments& lus, std::string& erreur) {
  bool formatDonne = false;
  bool finOptions = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!finOptions && a == "--") {
      finOptions = true;
    } else if (!finOptions && (a == "--help" || a == "-h")) {
      lus.Aide = true;
    } else if (!finOptions && (a == "--csv" || a == "--json")) {
      const TFormat format = a == "--csv" ? TFormat::Csv : TFormat::Json;
      if (formatDonne && format != lus.Format) {
        erreur = "--csv et --json s'excluent";
        return false;
      }
      formatDonne = true;
      lus.Format = format;
    } else if (!finOptions && (a == "--date" || a.starts_with("--date="))) {
      std::string valeur;
      if (a == "--date") {
        if (i + 1 >= args.size()) {
          erreur = "--date attend une date (JJ/MM/AAAA HH:MM:SS)";
          return false;
        }
        valeur = args[++i];
      } else {
        valeur = a.substr(7);
      }
      lus.Date = platform::Utf8ToAnsi(valeur);
    } else if (!finOptions && a.size() > 1 && a[0] == '-') {
      erreur = "option inconnue : " + a;
      return false;
    } else if (lus.Commande.empty()) {
      lus.Commande = a;
    } else if (!lus.Repertoire) {
      lus.Repertoire = platform::Utf8ToAnsi(a);
    } else {
      erreur = "argument en trop : " + a;
      return false;
    }
  }
  if (lus.Aide) {
    return true;
  }
  if (lus.Commande.empty()) {
    erreur = "commande manquante";
    return false;
  }
  if (lus.Commande != "liste" && lus.Commande != "details") {
    erreur = "commande inconnue : " + lus.Commande;
    return false;
  }
  if (lus.Date && lus.Commande != "details") {
    erreur = "--date ne s'emploie qu'avec details";
    return false;
  }
  return true;
}

// The trace directory of the window when none is given: the settings decided as at the
// window's start, from an empty command line.
std::string RepertoireParDefaut() {
  platform::SetCommandLine(0, nullptr);
  ChargeVariables();
  return RepertoireAlertes();
}

std::string Utf8(std::string_view ansi) {
  return platform::AnsiToUtf8(ansi);
}

// A text of the traces for the plain output: a control character would act on the terminal,
// and a tab would shift the columns; each becomes "?".
std::string Affichable(std::string_view ansi) {
  return platform::AnsiToTerminalUtf8(ansi);
}

// One CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
void EcritChampCsv(std::ostream& out, std::string_view ansi) {
  const std::string texte = Utf8(ansi);
  if (texte.find_first_of(",\"\r\n") == std::string::npos) {
    out << texte;
    return;
  }
  out << '"';
  for (char c : texte) {
    if (c == '"') {
      out << '"';
    }
    out << c;
  }
  out << '"';
}

void EcritLigneCsv(std::ostream& out, std::initializer_list<std::string_view> champs) {
  bool premier = true;
  for (std::string_view champ : champs) {
    if (!premier) {
      out << ',';
    }
    premier = false;
    EcritChampCsv(out, champ);
  }
  out << "\r\n";
}

// A JSON string of the Windows-1252 text. Every control character is escaped, DEL and the C1
// controls too, so that the output stays harmless on a terminal.
void EcritChaineJson(std::ostream& out, std::string_view ansi) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  for (char c : ansi) {
    const auto octet = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (platform::IsAnsiControl(octet)) {
      // The undefined bytes decode to the C1 control of the same number.
      out << "\\u00" << kHex[octet >> 4] << kHex[octet & 0xF];
    } else {
      out << Utf8(std::string_view(&c, 1));
    }
  }
  out << '"';
}

void EcritListe(const TGroupesAlertes& groupes, TFormat format, std::ostream& out) {
  switch (format) {
  case TFormat::Texte:
    out << "Date d'envoi\tStations\tVues\n";
    for (const auto& groupe : groupes) {
      out << Affichable(groupe->DateTexte) << '\t' << groupe->Entrees.size() << '\t' << groupe->Vues
          << '\n';
    }
    break;
  case TFormat::Csv:
    out << "date,stations,vues\r\n";
    for (const auto& groupe : groupes) {
      EcritChampCsv(out, groupe->DateTexte);
      out << ',' << groupe->Entrees.size() << ',' << groupe->Vues << "\r\n";
    }
    break;
  case TFormat::Json:
    out << '[';
    for (std::size_t i = 0; i < groupes.size(); ++i) {
      const GroupeAlerte& groupe = *groupes[i];
      out << (i ? ",\n " : "\n ") << "{\"date\": ";
      EcritChaineJson(out, groupe.DateTexte);
      out << ", \"stations\": " << groupe.Entrees.size() << ", \"vues\": " << groupe.Vues << '}';
    }
    out << (groupes.empty() ? "]\n" : "\n]\n");
    break;
  }
}

void EcritDetails(const GroupeAlerte* groupe, TFormat format, std::ostream& out) {
  const std::span<TUneAlerte* const> entrees =
      groupe ? groupe->Entrees : std::span<TUneAlerte* const>();
  switch (format) {
  case TFormat::Texte:
    out << "Stations\tIP\tUtilisateurs\tDate alerte vue\n";
    for (const TUneAlerte* a : entrees) {
      out << Affichable(a->Station) << '\t' << Affichable(a->AdresseIP) << '\t'
          << Affichable(a->Utilisateurs) << '\t' << Affichable(a->DateVue) << '\n';
    }
    break;
  case TFormat::Csv:
    out << "station,ip,utilisateurs,vue\r\n";
    for (const TUneAlerte* a : entrees) {
      EcritLigneCsv(out, {a->Station, a->AdresseIP, a->Utilisateurs, a->DateVue});
    }
    break;
  case TFormat::Json:
    out << "{\"date\": ";
    if (groupe) {
      EcritChaineJson(out, groupe->DateTexte);
    } else {
      out << "null";
    }
    out << ", \"lignes\": [";
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      const TUneAlerte* a = entrees[i];
      out << (i ? ",\n  " : "\n  ") << "{\"station\": ";
      EcritChaineJson(out, a->Station);
      out << ", \"ip\": ";
      EcritChaineJson(out, a->AdresseIP);
      out << ", \"utilisateurs\": ";
      EcritChaineJson(out, a->Utilisateurs);
      out << ", \"vue\": ";
      EcritChaineJson(out, a->DateVue);
      out << '}';
    }
    out << (entrees.empty() ? "]}\n" : "\n]}\n");
    break;
  }
}

// Flushes the output: a full disk or a closed pipe is a failure, not a success.
int FinEcriture(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out.good()) {
    return 0;
  }
  err << "alertes : erreur d'écriture de la sortie\n";
  return 1;
}

} // namespace

std::string UsageAlertes() {
  return R"(Usage :
  alertes liste [--csv | --json] [RÉPERTOIRE]
  alertes details [--date "JJ/MM/AAAA HH:MM:SS"] [--csv | --json] [RÉPERTOIRE]
  alertes suivre [options] [RÉPERTOIRE]   (alertes suivre --help pour le détail)
  alertes teste [options]     (alertes teste --help pour le détail)
  alertes --help

Historique des alertes envoyées, lu dans les fichiers Alertes*.log du répertoire des
traces.

  liste     une ligne par alerte envoyée, de la plus ancienne à la plus récente, comme
            la liste des dates de la fenêtre : date d'envoi, nombre de stations, nombre
            de stations dont l'alerte a été vue.
  details   les lignes que la fenêtre montre pour une alerte : station, adresse IP,
            utilisateurs, date à laquelle l'alerte a été vue. Par défaut l'alerte la
            plus récente.
  teste     envoie l'alerte de test (non visible) par le serveur d'alertes.

Options :
  --date "JJ/MM/AAAA HH:MM:SS"  l'alerte envoyée à cette date, écrite comme dans les
                                traces (la plus récente si la date revient plusieurs fois)
  --csv                         sortie CSV (RFC 4180, UTF-8, lignes terminées par CRLF)
  --json                        sortie JSON (UTF-8)
  -h, --help                    affiche cette aide

Sans RÉPERTOIRE, le répertoire des traces est celui que prend la fenêtre lancée sans
argument.

Codes de sortie : 0 succès ; 1 répertoire des traces illisible, date inconnue ou sortie
impossible à écrire (le message va sur la sortie d'erreur) ; 2 arguments incorrects.
)";
}

int CommandeHistorique(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TArguments lus;
  std::string erreur;
  if (!LitArguments(args, lus, erreur)) {
    err << "alertes : " << erreur << "\n\n" << UsageAlertes();
    return 2;
  }
  if (lus.Aide) {
    out << UsageAlertes();
    return 0;
  }
  const std::string repertoire = lus.Repertoire ? *lus.Repertoire : RepertoireParDefaut();
  std::string message;
  const TGroupesAlertes groupes = ChargeGroupes(repertoire, message);
  if (!message.empty()) {
    err << Utf8(message) << '\n';
    return 1;
  }
  if (lus.Commande == "liste") {
    EcritListe(groupes, lus.Format, out);
    return FinEcriture(out, err);
  }
  const GroupeAlerte* groupe = nullptr;
  if (lus.Date) {
    for (auto it = groupes.rbegin(); it != groupes.rend() && !groupe; ++it) {
      if ((*it)->DateTexte == *lus.Date) {
        groupe = it->get();
      }
    }
    if (!groupe) {
      err << "Aucune alerte envoyée le " << Utf8(*lus.Date) << '\n';
      return 1;
    }
  } else if (!groupes.empty()) {
    groupe = groupes.back().get();
  }
  EcritDetails(groupe, lus.Format, out);
  return FinEcriture(out, err);
}
