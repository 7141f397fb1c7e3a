/*
 * Runs the history commands of "alertes": liste, details, stations, rapport and stations
 * --supervision. LitArguments turns the arguments into a TArguments through LitOptions and two
 * callbacks, then refuses any option that does not fit the command. Lance then loads the groups of
 * the traces directory and hands them to the writer of the chosen command, in text, CSV, Excel,
 * JSON, HTML or the plugin's line. The cache mode that was read flows back out to
 * CommandeHistorique. It passes Lance's status through FinSortie and then waits for cache writes
 * still running, so the waiting happens on every path, bad arguments included.
 */
#include "app/CommandeHistorique.h"

#include "Version.h"
#include "app/Options.h"
#include "app/PageRapport.h"
#include "app/RapportAlertes.h"
#include "app/RapportStations.h"
#include "app/Sortie.h"
#include "app/Supervision.h"
#include "history/GroupesAlertes.h"
#include "history/TriDetails.h"
#include "messaging/TestConnexion.h"
#include "platform/Ansi.h"
#include "platform/Console.h"
#include "platform/DefaultApplication.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/SystemError.h"
#include "settings/Variables.h"
#include "trace/AnalyseLigneAlerte.h"
#include "trace/CacheTraces.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// Everything the command line asked for, filled by LitArguments. The optional fields stay empty
// when their option was not given, and the combination checks rely on this to tell a given option
// from a default.
struct TArguments {
  std::string Commande;
  TFormat Format = TFormat::Texte;
  std::optional<std::string> Date;       // Windows-1252
  std::optional<std::string> Repertoire; // as the system names it
  std::optional<int> Colonne;            // --tri
  bool Decroissant = false;
  TPeriode Periode;
  std::string TexteDepuis, TexteJusquA; // as given, for the messages
  std::optional<std::string> Sortie;    // rapport --sortie, UTF-8 as given
  bool Ouvrir = false;                  // rapport --ouvrir
  bool Supervision = false;             // stations --supervision
  // Empty when --dernieres was not given; SuperviseStations then counts 10 alerts.
  std::optional<std::int64_t> Dernieres;
  std::optional<TPlage> Avertissement, Critique; // -w, -c
  std::optional<std::int32_t> Limite;            // -t, in seconds
  // --age-max, --age-max-critique, --age-min, in seconds
  std::optional<std::int64_t> AgeMax, AgeMaxCritique, AgeMin;
  // LitArguments caps it at 3, so -vvvv reads as -vvv.
  int Verbosite = 0; // -v, once per letter
  // A command that reads once starts from the cache when there is a valid one, and writes it
  // only when asked.
  TUsageCache Cache = TUsageCache::Lecture;
  // Help and version skip every later check on the command and its options.
  bool Aide = false;
  bool Version = false;
};

// The columns of the details list, by the names of --tri.
constexpr std::string_view kColonnes[] = {"station", "ip", "utilisateurs", "vue"};

// A day of --depuis or --jusqu-a: JJ/MM/AAAA, a real calendar day.
std::optional<std::int64_t> LitJour(std::string_view texte) {
  // Counts the slashes and refuses any character that is neither a digit nor a slash. Signs,
  // spaces and a time part are therefore rejected before the date reader sees the text.
  std::size_t barres = 0;
  for (char c : texte) {
    if (c == '/') {
      ++barres;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  const std::size_t derniere = texte.rfind('/');
  // The slash count is tested first, so front() is never reached on an empty text. "/01/2024"
  // fails on its leading slash and "01/02/24" on its year length. "1/2/2024" passes here and is
  // left to the date reader.
  if (barres != 2 || derniere == std::string_view::npos || texte.size() - derniere - 1 != 4 ||
      texte.front() == '/') {
    return std::nullopt;
  }
  double jour = 0;
  // The date reader is what decides whether the day exists in the calendar.
  if (!TexteVersDateHeure(texte, jour)) {
    return std::nullopt;
  }
  // The reader gives a day count with the time of day as a fraction. Flooring it keeps the day
  // number, so --depuis and --jusqu-a compare as whole days.
  return static_cast<std::int64_t>(std::floor(jour));
}

// The options that take a value. Every other name reads as a switch, and an unknown one is
// refused once read: "--inconnue=x" is told that it takes no value.
TGenreOption GenreOption(const std::string& nom) {
  // Options are matched through the key that NomCommunSupervision gives, which the parser also
  // receives in the syntax below. -v, -w, -c, -t, -h and -V are compared by that key, the other
  // options by their own name.
  const std::string cle = NomCommunSupervision(nom);
  if (cle == "-v") {
    // A repeatable option: the callback adds one to Verbosite for each call.
    return TGenreOption::Cumulable;
  }
  return nom == "--date" || nom == "--tri" || nom == "--depuis" || nom == "--jusqu-a" ||
                 nom == "--sortie" || nom == "--dernieres" || cle == "-w" || cle == "-c" ||
                 cle == "-t" || nom == "--age-max" || nom == "--age-max-critique" ||
                 nom == "--age-min"
             ? TGenreOption::AvecValeur
             : TGenreOption::SansValeur;
}

// Reads the arguments; false (with the reason in erreur) when they do not make a command.
bool LitArguments(const std::vector<std::string>& args, TArguments& lus, std::string& erreur) {
  // Format's default, Texte, cannot tell a given format from no format at all, so this flag
  // records that one was seen. It also feeds the checks for --supervision and rapport.
  bool formatDonne = false;
  const TSyntaxeOptions syntaxe{GenreOption, true, true, NomCommunSupervision};
  const auto option = [&](const std::string& nom, const std::string& valeur, std::string& erreur) {
    const std::string cle = NomCommunSupervision(nom);
    if (cle == "-h") {
      lus.Aide = true;
    } else if (cle == "-V") {
      lus.Version = true;
    } else if (cle == "-v") {
      // Capped at 3, the highest level that SuperviseStations reads.
      lus.Verbosite = std::min(lus.Verbosite + 1, 3);
    } else if (nom == "--csv" || nom == "--excel" || nom == "--json") {
      // A second format option is refused even when it repeats the first, so "--csv --csv" fails.
      if (formatDonne) {
        erreur = "--csv, --excel et --json s'excluent";
        return false;
      }
      formatDonne = true;
      lus.Format = nom == "--csv"     ? TFormat::Csv
                   : nom == "--excel" ? TFormat::Excel
                                      : TFormat::Json;
    } else if (nom == "--date") {
      // Every alert's date text is one that the date reader takes, so any other text is a
      // mistake ("--date" followed by the directory, 31/02/2024), not an unknown alert.
      lus.Date = platform::Utf8ToAnsi(valeur);
      double dateHeure = 0;
      // The converted text is what Lance later compares byte for byte with each group's DateTexte.
      if (!TexteVersDateHeure(*lus.Date, dateHeure)) {
        erreur = "date invalide pour --date : « " + valeur + " » (JJ/MM/AAAA HH:MM:SS)";
        return false;
      }
    } else if (nom == "--tri") {
      // The position in kColonnes becomes the column number given to TrieLignesDetails: station 0,
      // ip 1, utilisateurs 2, vue 3.
      const auto it = std::find(std::begin(kColonnes), std::end(kColonnes), valeur);
      if (it == std::end(kColonnes)) {
        erreur =
            "colonne inconnue pour --tri : « " + valeur + " » (station, ip, utilisateurs ou vue)";
        return false;
      }
      lus.Colonne = static_cast<int>(it - std::begin(kColonnes));
    } else if (nom == "--decroissant") {
      lus.Decroissant = true;
    } else if (nom == "--depuis" || nom == "--jusqu-a") {
      const std::optional<std::int64_t> jour = LitJour(valeur);
      if (!jour) {
        erreur = "date invalide pour " + nom + " : « " + valeur + " » (JJ/MM/AAAA)";
        return false;
      }
      (nom == "--depuis" ? lus.Periode.Depuis : lus.Periode.JusquA) = jour;
      (nom == "--depuis" ? lus.TexteDepuis : lus.TexteJusquA) = valeur;
    } else if (nom == "--sortie") {
      // An empty file name is refused here rather than left to fail when the page is written.
      if (valeur.empty()) {
        erreur = "valeur invalide pour --sortie : « »";
        return false;
      }
      lus.Sortie = valeur;
    } else if (nom == "--ouvrir") {
      lus.Ouvrir = true;
    } else if (nom == "--cache" || nom == "--sans-cache") {
      // Lecture is the default, so any other value means that --cache or --sans-cache was already
      // given; a repeated --cache also ends here.
      if (lus.Cache != TUsageCache::Lecture) {
        erreur = "--cache et --sans-cache s'excluent";
        return false;
      }
      lus.Cache = nom == "--cache" ? TUsageCache::LectureEcriture : TUsageCache::Aucun;
    } else if (nom == "--supervision") {
      lus.Supervision = true;
    } else if (nom == "--dernieres") {
      std::int64_t nombre = 0;
      // Accepts 1 to 1000000000 alerts; zero would ask for no alert at all.
      if (!LitNombre<std::int64_t>(valeur, 1, 1000000000, nombre)) {
        erreur = "valeur invalide pour " + nom + " : « " + valeur + " »";
        return false;
      }
      lus.Dernieres = nombre;
    } else if (cle == "-t") {
      std::int32_t secondes = 0;
      if (!LitDelaiTotal(valeur, secondes)) {
        erreur = "valeur invalide pour " + nom + " : « " + valeur + " »";
        return false;
      }
      lus.Limite = secondes;
    } else if (cle == "-w" || cle == "-c") {
      // LitPlage gives no value for a range it cannot read; MessageSeuilInvalide words the
      // refusal.
      const std::optional<TPlage> plage = LitPlage(valeur);
      if (!plage) {
        erreur = MessageSeuilInvalide(nom, valeur);
        return false;
      }
      (cle == "-w" ? lus.Avertissement : lus.Critique) = plage;
    } else if (nom == "--age-max" || nom == "--age-max-critique" || nom == "--age-min") {
      std::int64_t secondes = 0;
      if (!LitDuree(valeur, secondes)) {
        erreur = "durée invalide pour " + nom + " : « " + valeur +
                 " » (un nombre entier et son unité : 90s, 15m, 2h, 3j)";
        return false;
      }
      (nom == "--age-max"            ? lus.AgeMax
       : nom == "--age-max-critique" ? lus.AgeMaxCritique
                                     : lus.AgeMin) = secondes;
    } else {
      erreur = "option inconnue : " + nom;
      return false;
    }
    return true;
  };
  // The first operand is the command and the second the directory, converted by PathArgument; a
  // third one is an error.
  const auto operande = [&lus](const std::string& a, std::string& erreur) {
    if (lus.Commande.empty()) {
      lus.Commande = a;
    } else if (!lus.Repertoire) {
      lus.Repertoire = platform::PathArgument(a);
    } else {
      erreur = "argument en trop : « " + a + " »";
      return false;
    }
    return true;
  };
  if (!LitOptions(args, syntaxe, option, operande, erreur)) {
    return false;
  }
  // Help and version are answered even with no command, or with options that would clash below.
  if (lus.Aide || lus.Version) {
    return true;
  }
  if (lus.Commande.empty()) {
    erreur = "commande manquante";
    return false;
  }
  if (lus.Commande != "liste" && lus.Commande != "details" && lus.Commande != "stations" &&
      lus.Commande != "rapport") {
    erreur = "commande inconnue : « " + lus.Commande + " »";
    return false;
  }
  const bool details = lus.Commande == "details";
  const bool stations = lus.Commande == "stations";
  const bool rapport = lus.Commande == "rapport";
  // From here each option is tied to the commands that use it, and only the first clash found is
  // reported.
  if (lus.Date && !details) {
    erreur = "--date ne s'emploie qu'avec details";
    return false;
  }
  if ((lus.Colonne || lus.Decroissant) && !details) {
    erreur = std::string(lus.Colonne ? "--tri" : "--decroissant") + " ne s'emploie qu'avec details";
    return false;
  }
  // --decroissant only reverses a --tri order, so on its own it is refused.
  if (lus.Decroissant && !lus.Colonne) {
    erreur = "--decroissant s'emploie avec --tri";
    return false;
  }
  if (lus.Supervision && !stations) {
    erreur = "--supervision ne s'emploie qu'avec stations (ou teste)";
    return false;
  }
  // Without --supervision, each option of the plugin is refused, and the first set one in this
  // table's order is named. -v is checked through Verbosite because it has no optional field.
  if (!lus.Supervision) {
    const std::pair<bool, const char*> propres[] = {
        {lus.Dernieres.has_value(), "--dernieres"},
        {lus.Avertissement.has_value(), "-w"},
        {lus.Critique.has_value(), "-c"},
        {lus.Limite.has_value(), "-t/--timeout"},
        {lus.AgeMax.has_value(), "--age-max"},
        {lus.AgeMaxCritique.has_value(), "--age-max-critique"},
        {lus.AgeMin.has_value(), "--age-min"},
        {lus.Verbosite > 0, "-v"},
    };
    for (const auto& [donnee, nom] : propres) {
      if (donnee) {
        erreur = std::string(nom) + " s'emploie avec --supervision";
        return false;
      }
    }
  }
  // Supervision counts the newest alerts, so it takes no output format and no period.
  if (lus.Supervision && (formatDonne || lus.Periode.Depuis || lus.Periode.JusquA)) {
    erreur = "--supervision porte sur les dernières alertes (--dernieres) : ni --csv, --excel, "
             "--json, ni --depuis, --jusqu-a";
    return false;
  }
  // --depuis is named first when both days are given.
  if ((lus.Periode.Depuis || lus.Periode.JusquA) && !stations && !rapport) {
    erreur = std::string(lus.Periode.Depuis ? "--depuis" : "--jusqu-a") +
             " ne s'emploie qu'avec stations et rapport";
    return false;
  }
  if ((lus.Sortie || lus.Ouvrir) && !rapport) {
    erreur = std::string(lus.Sortie ? "--sortie" : "--ouvrir") + " ne s'emploie qu'avec rapport";
    return false;
  }
  // Refused because the report is always an HTML page.
  if (rapport && formatDonne) {
    erreur = "rapport écrit une page HTML : --csv, --excel et --json ne s'emploient pas avec lui";
    return false;
  }
  // Days compare as whole day numbers, so a --depuis equal to --jusqu-a passes and covers that
  // single day.
  if (lus.Periode.Depuis && lus.Periode.JusquA && *lus.Periode.Depuis > *lus.Periode.JusquA) {
    erreur = "--depuis « " + lus.TexteDepuis + " » est après --jusqu-a « " + lus.TexteJusquA + " »";
    return false;
  }
  return true;
}

// Writes one row per group, in the order of groupes, in the chosen format.
void EcritListe(const TGroupesAlertes& groupes, TFormat format, std::ostream& out) {
  switch (format) {
  case TFormat::Texte:
    out << "Date d'envoi\tLignes\tLignes vues\n";
    for (const auto& groupe : groupes) {
      // Only the plain text goes through TexteTerminal; the CSV and JSON writers receive the raw
      // date text.
      out << TexteTerminal(groupe->DateTexte) << '\t' << groupe->Lignes << '\t' << groupe->Vues
          << '\n';
    }
    break;
  case TFormat::Csv:
  case TFormat::Excel:
    EcritDebutCsv(out, format);
    EcritLigneCsv(out, format, {"date", "lignes", "lignes_vues"});
    for (const auto& groupe : groupes) {
      EcritLigneCsv(
          out, format,
          {groupe->DateTexte, std::to_string(groupe->Lignes), std::to_string(groupe->Vues)});
    }
    break;
  case TFormat::Json:
    out << '[';
    for (std::size_t i = 0; i < groupes.size(); ++i) {
      const GroupeAlerte& groupe = *groupes[i];
      // The separator puts one object per line: "[\n {…},\n {…}\n]".
      out << (i ? ",\n " : "\n ") << "{\"date\": ";
      EcritChaineJson(out, groupe.DateTexte);
      out << ", \"envoi_iso\": ";
      EcritDateIsoJson(out, groupe.DateTexte);
      out << ", \"lignes\": " << groupe.Lignes << ", \"lignes_vues\": " << groupe.Vues << '}';
    }
    // With no group the output is "[]" on one line; otherwise the closing bracket is on a line of
    // its own.
    out << (groupes.empty() ? "]\n" : "\n]\n");
    break;
  }
}

// groupe is null when there is no alert. The text and CSV forms then print only their header line,
// and the JSON form writes null dates and an empty list of lines.
void EcritDetails(const GroupeAlerte* groupe, const std::vector<TLigneDetails>& lignes,
                  TFormat format, std::ostream& out) {
  switch (format) {
  case TFormat::Texte:
    out << "Stations\tIP\tUtilisateurs\tDate alerte vue\n";
    for (const TLigneDetails& l : lignes) {
      // Indices 0, 1 and 2 of SousElements are read as the IP address, the users and the seen
      // date, in the order of the header line.
      out << TexteTerminal(l.Libelle) << '\t' << TexteTerminal(l.SousElements[0]) << '\t'
          << TexteTerminal(l.SousElements[1]) << '\t' << TexteTerminal(l.SousElements[2]) << '\n';
    }
    break;
  case TFormat::Csv:
  case TFormat::Excel:
    EcritDebutCsv(out, format);
    EcritLigneCsv(out, format, {"station", "ip", "utilisateurs", "vue"});
    for (const TLigneDetails& l : lignes) {
      EcritLigneCsv(out, format,
                    {l.Libelle, l.SousElements[0], l.SousElements[1], l.SousElements[2]});
    }
    break;
  case TFormat::Json:
    out << "{\"date\": ";
    if (groupe) {
      EcritChaineJson(out, groupe->DateTexte);
      out << ", \"envoi_iso\": ";
      EcritDateIsoJson(out, groupe->DateTexte);
    } else {
      out << "null, \"envoi_iso\": null";
    }
    out << ", \"lignes\": [";
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      const TLigneDetails& l = lignes[i];
      out << (i ? ",\n  " : "\n  ") << "{\"station\": ";
      EcritChaineJson(out, l.Libelle);
      out << ", \"ip\": ";
      EcritChaineJson(out, l.SousElements[0]);
      out << ", \"utilisateurs\": ";
      EcritChaineJson(out, l.SousElements[1]);
      out << ", \"vue\": ";
      EcritChaineJson(out, l.SousElements[2]);
      out << ", \"vue_iso\": ";
      EcritDateIsoJson(out, l.SousElements[2]);
      out << '}';
    }
    out << (lignes.empty() ? "]}\n" : "\n]}\n");
    break;
  }
}

// A missing delay becomes an empty cell in the table and the CSV; the JSON form uses
// EcritNombreJson to write null instead.
std::string TexteDelai(const std::optional<std::int64_t>& delai) {
  return delai ? std::to_string(*delai) : std::string();
}

void EcritNombreJson(std::ostream& out, const std::optional<std::int64_t>& nombre) {
  if (nombre) {
    out << *nombre;
  } else {
    out << "null";
  }
}

// A text that may be missing (the newest alert seen) as a JSON value.
void EcritTexteOuNullJson(std::ostream& out, std::string_view ansi) {
  // An empty text is written as null rather than as "".
  if (ansi.empty()) {
    out << "null";
  } else {
    EcritChaineJson(out, ansi);
  }
}

// The plain report: a table whose columns are padded to their widest cell. Each byte of the
// traces is one character once decoded, so the widths count bytes of the Windows-1252 texts.
void EcritTableStations(const std::vector<TStatistiquesStation>& lignes, std::ostream& out) {
  // The header cells are written in UTF-8 here and converted to Windows-1252 below. All cells then
  // share one encoding, and their byte counts can be compared as widths.
  std::vector<std::vector<std::string>> table = {
      {"Station", "Reçues", "Vues", "Part vues", "Délai médian (s)", "Délai p90 (s)",
       "Dernière alerte", "Dernière vue", "IP", "Utilisateurs"}};
  for (std::string& entete : table[0]) {
    entete = platform::Utf8ToAnsi(entete);
  }
  for (const TStatistiquesStation& l : lignes) {
    char part[16];
    // Two decimals with a decimal comma: a value of 0.5 prints "0.50" and is shown as "0,50". The
    // 16-byte buffer limits the output, and snprintf truncates anything longer.
    std::snprintf(part, sizeof part, "%.2f", l.PartVues());
    std::string partTexte = part;
    std::replace(partTexte.begin(), partTexte.end(), '.', ',');
    table.push_back({std::string(l.Station), std::to_string(l.Recues), std::to_string(l.Vues),
                     partTexte, TexteDelai(l.DelaiMedian), TexteDelai(l.DelaiP90),
                     std::string(l.DerniereAlerte), std::string(l.DerniereVue),
                     std::string(l.AdresseIP), std::string(l.Utilisateurs)});
  }
  // Each column's width is its longest cell, header included.
  std::vector<std::size_t> largeurs(table[0].size(), 0);
  for (const auto& ligne : table) {
    for (std::size_t c = 0; c < ligne.size(); ++c) {
      largeurs[c] = std::max(largeurs[c], ligne[c].size());
    }
  }
  for (const auto& ligne : table) {
    std::string texte;
    for (std::size_t c = 0; c < ligne.size(); ++c) {
      texte += ligne[c];
      if (c + 1 < ligne.size()) {
        // Pads to the column's width plus two spaces between columns. With a width of 7, the cell
        // "ab" gets 7 − 2 + 2 = 7 spaces. The last column is not padded, so no line ends in
        // blanks.
        texte.append(largeurs[c] - ligne[c].size() + 2, ' ');
      }
    }
    // TexteTerminal is applied to the finished line, after the widths were counted on the raw
    // bytes.
    out << TexteTerminal(texte) << '\n';
  }
}

void EcritStations(const std::vector<TStatistiquesStation>& lignes, TFormat format,
                   std::ostream& out) {
  switch (format) {
  case TFormat::Texte:
    EcritTableStations(lignes, out);
    break;
  case TFormat::Csv:
  case TFormat::Excel:
    EcritDebutCsv(out, format);
    EcritLigneCsv(out, format,
                  {"station", "recues", "vues", "part_vues", "delai_median_s", "delai_p90_s",
                   "derniere_alerte", "derniere_vue", "ip", "utilisateurs"});
    for (const TStatistiquesStation& l : lignes) {
      EcritLigneCsv(out, format,
                    {l.Station, std::to_string(l.Recues), std::to_string(l.Vues),
                     TexteDecimal(l.PartVues(), format), TexteDelai(l.DelaiMedian),
                     TexteDelai(l.DelaiP90), l.DerniereAlerte, l.DerniereVue, l.AdresseIP,
                     l.Utilisateurs});
    }
    break;
  case TFormat::Json:
    out << '[';
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      const TStatistiquesStation& l = lignes[i];
      out << (i ? ",\n " : "\n ") << "{\"station\": ";
      EcritChaineJson(out, l.Station);
      out << ", \"recues\": " << l.Recues << ", \"vues\": " << l.Vues
          << ", \"part_vues\": " << TexteDecimal(l.PartVues(), format) << ", \"delai_median_s\": ";
      EcritNombreJson(out, l.DelaiMedian);
      out << ", \"delai_p90_s\": ";
      EcritNombreJson(out, l.DelaiP90);
      out << ", \"derniere_alerte\": ";
      EcritChaineJson(out, l.DerniereAlerte);
      out << ", \"derniere_alerte_iso\": ";
      EcritDateIsoJson(out, l.DerniereAlerte);
      out << ", \"derniere_vue\": ";
      // derniere_vue goes through EcritTexteOuNullJson, so an empty seen date gives null;
      // derniere_alerte is always written as a string.
      EcritTexteOuNullJson(out, l.DerniereVue);
      out << ", \"derniere_vue_iso\": ";
      EcritDateIsoJson(out, l.DerniereVue);
      out << ", \"ip\": ";
      EcritChaineJson(out, l.AdresseIP);
      out << ", \"utilisateurs\": ";
      EcritChaineJson(out, l.Utilisateurs);
      out << '}';
    }
    out << (lignes.empty() ? "]\n" : "\n]\n");
    break;
  }
}

// The moment the page is made, as the traces write dates, in local time. SOURCE_DATE_EPOCH
// (seconds since 1970, the convention of reproducible builds) stands for now, shown in UTC.
std::string DateGeneration() {
  std::time_t maintenant = std::time(nullptr);
  const char* impose = std::getenv("SOURCE_DATE_EPOCH");
  long long secondes = 0;
  // The variable counts only when it is set, not empty, starts with a number and is not negative.
  // from_chars reads the leading digits and leaves the rest, so "12abc" reads as 12 and "-5" is
  // refused by the sign test.
  const bool fixe =
      impose && *impose &&
      std::from_chars(impose, impose + std::strlen(impose), secondes).ec == std::errc() &&
      secondes >= 0;
  if (fixe) {
    maintenant = static_cast<std::time_t>(secondes);
  }
  // gmtime and localtime return null for a time they cannot convert; the text then stays empty.
  const std::tm* moment = fixe ? std::gmtime(&maintenant) : std::localtime(&maintenant);
  char texte[64] = "";
  if (moment) {
    // The " UTC" suffix marks the fixed time, because it is shown in UTC rather than in local
    // time.
    std::strftime(texte, sizeof texte, fixe ? "%d/%m/%Y %H:%M:%S UTC" : "%d/%m/%Y %H:%M:%S",
                  moment);
  }
  return texte;
}

// Where and when the page is made.
TOrigineRapport OrigineRapport() {
  TOrigineRapport origine;
  // The directory is made absolute and converted to UTF-8, the encoding of the page.
  origine.Repertoire = platform::PathToUtf8(platform::AbsolutePath(RepertoireAlertes()));
  origine.Date = DateGeneration();
  char nom[platform::kMaxComputerNameLength + 1] = "";
  // taille starts as the buffer's size, and after the call it is read back as the name's length
  // for assign.
  std::uint32_t taille = sizeof nom;
  if (platform::ComputerName(nom, taille)) {
    origine.Ordinateur.assign(nom, taille);
  }
  return origine;
}

// "alertes rapport": the page to out, to the --sortie file, or with --ouvrir and no file to a
// temporary file, which the default browser then opens.
int Rapport(const TArguments& lus, const TGroupesAlertes& groupes, std::ostream& out,
            std::ostream& err) {
  std::ostringstream page;
  // The whole page is built in memory before any write, so a failed write never leaves a partial
  // page in out.
  EcritPageRapport(page, AnalyseRapport(groupes, lus.Periode), OrigineRapport(), lus.Periode);
  // With neither --sortie nor --ouvrir, the page goes to standard output and nothing is opened.
  if (!lus.Sortie && !lus.Ouvrir) {
    out << page.view();
    return 0;
  }
  // The file as the system names it, and as the user reads it (UTF-8).
  std::string chemin;
  std::string cheminAffiche;
  std::int32_t code = 0;
  if (lus.Sortie) {
    chemin = platform::PathArgument(*lus.Sortie);
    cheminAffiche = *lus.Sortie;
    // With --sortie, the file is replaced in one step, as the help text promises.
    code = platform::WriteFileAtomically(chemin, page.view());
  } else {
    // Without --sortie, the page goes to a new temporary file whose path WriteTemporaryFile puts
    // in chemin.
    code = platform::WriteTemporaryFile("rapport-alertes-", ".html", page.view(), chemin);
    cheminAffiche = platform::PathToUtf8(chemin);
  }
  // The message names the file only when the user chose it; a temporary file that failed has no
  // name worth giving.
  if (code != 0) {
    err << "alertes : impossible d'écrire le rapport"
        << (lus.Sortie ? " dans " + cheminAffiche : std::string()) << " : "
        << Utf8(platform::SystemMessage(code)) << '\n';
    return 1;
  }
  if (!lus.Ouvrir) {
    return 0;
  }
  // With --sortie the user already knows the file, so only a temporary file is named on out.
  if (!lus.Sortie) {
    out << "Rapport écrit dans " << cheminAffiche << '\n';
  }
  // The system path is opened, not the UTF-8 text shown to the user.
  code = platform::OpenWithDefaultApplication(chemin);
  if (code != 0) {
    err << "alertes : impossible d'ouvrir " << cheminAffiche << " : "
        << Utf8(platform::SystemMessage(code)) << '\n';
    return 1;
  }
  return 0;
}

// A percentage to a tenth for the line ("87,5") and for the performance data ("87.5").
std::pair<std::string, std::string> TextesPart(double part) {
  // One formatting yields both forms: 87.5 prints "87.5", which is kept for the performance data,
  // and its copy becomes "87,5" for the line.
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.1f", part);
  std::string francais = texte;
  std::replace(francais.begin(), francais.end(), '.', ',');
  return {francais, texte};
}

// The files that the load passed over or read in part, as the check judges them: one that could
// not be read leaves the history unknown; one read in part (bytes lost to NUL bytes) may lack
// alerts, which is worth a WARNING at least. The message names the first file of the worse kind.
struct TFichiersSignales {
  // Stays EtatOk when no file is reported.
  int Etat = EtatOk;
  std::string Message; // UTF-8
  std::string Tous;    // every file with its fault, UTF-8, for -vvv
};

// A file whose Code is an error could not be read; one with kErrorSuccess was read only in part.
// Unreadable files outrank partial ones: with one of each, the state is EtatInconnu and the
// message names the unreadable file, while Tous lists both.
TFichiersSignales JugeFichiers(const std::vector<TFichierIgnore>& fichiers) {
  TFichiersSignales juges;
  std::size_t illisibles = 0, partiels = 0;
  std::string premierIllisible, premierPartiel;
  for (const TFichierIgnore& f : fichiers) {
    const std::string chemin = TexteSupervision(f.Chemin);
    if (f.Code != platform::kErrorSuccess) {
      // A sharing violation gets its own wording, since another program is writing the file; other
      // codes take the system's message with its blanks trimmed.
      std::string texte = chemin + " (" +
                          (f.Code == platform::kErrorSharingViolation
                               ? std::string("en cours d'écriture par un autre programme")
                               : TexteSupervision(RetireBlancs(platform::SystemMessage(f.Code)))) +
                          ")";
      // The counter grows for every file, but only the first file's text is kept.
      if (illisibles++ == 0) {
        premierIllisible = texte;
      }
      juges.Tous += (juges.Tous.empty() ? "" : ", ") + texte + " illisible";
    } else {
      if (partiels++ == 0) {
        premierPartiel = chemin;
      }
      juges.Tous += (juges.Tous.empty() ? "" : ", ") + chemin + " lu en partie";
    }
  }
  const auto autres = [](std::size_t n) {
    // With 3 files the message adds " et 2 autre(s)"; with one it adds nothing.
    return n > 1 ? " et " + std::to_string(n - 1) + " autre(s)" : std::string();
  };
  if (illisibles > 0) {
    juges.Etat = EtatInconnu;
    juges.Message = "historique incomplet, fichier de traces illisible : " + premierIllisible +
                    autres(illisibles);
  } else if (partiels > 0) {
    juges.Etat = EtatAvertissement;
    juges.Message = "fichier de traces lu en partie (octets nuls, des lignes ont pu être "
                    "perdues) : " +
                    premierPartiel + autres(partiels);
  }
  return juges;
}

// "alertes stations --supervision": how well the newest alerts are seen, as a plugin's line.
int SuperviseStations(const TArguments& lus, std::ostream& out) {
  // The directory given on the command line, or none, decides what RepertoireAlertes returns
  // below.
  ChargeVariables(lus.Repertoire ? std::vector<std::string>{*lus.Repertoire}
                                 : std::vector<std::string>{});
  std::string message;
  std::vector<TFichierIgnore> ignores;
  TReglagesChargement reglages;
  reglages.Cache = lus.Cache;
  const TGroupesAlertes groupes = ChargeGroupes(RepertoireAlertes(), message, &ignores, reglages);
  if (!message.empty()) {
    // The loader's message puts the system's reason on a line of its own, its last (the
    // directory's name may hold a line break too).
    std::string uneLigne = RetireBlancs(message);
    // The last line break, the one before the system's reason, becomes " : ", so that the plugin
    // prints a single line.
    if (const std::size_t saut = uneLigne.rfind('\n'); saut != std::string::npos) {
      uneLigne.replace(saut, 1, " : ");
    }
    out << LigneSupervision("ALERTES", EtatInconnu, TexteSupervision(uneLigne)) << '\n';
    return EtatInconnu;
  }
  const TFichiersSignales fichiers = JugeFichiers(ignores);
  // -vv and -vvv add one line each.
  std::string sansVue3;
  const auto ecrit = [&](int etat, const std::string& texte,
                         const std::vector<TPerformance>& performances) {
    out << LigneSupervision("ALERTES", etat, texte, performances) << '\n';
    // The extra lines at -vv and -vvv follow the status line, whichever return path calls ecrit.
    if (lus.Verbosite >= 2) {
      out << LigneDetailSupervision(
                 "répertoire " + TexteSupervision(RepertoireAlertes()) + ", " +
                 std::to_string(groupes.size()) + " alerte(s) dans les traces, " +
                 std::to_string(ignores.size()) + " fichier(s) signalé(s) par la lecture")
          << '\n';
    }
    if (lus.Verbosite >= 3) {
      out << LigneDetailSupervision("fichiers signalés : " +
                                    (fichiers.Tous.empty() ? "aucun" : fichiers.Tous) + sansVue3)
          << '\n';
    }
    return etat;
  };
  // Alerts missing from the history would make any figure a wrong one.
  if (fichiers.Etat == EtatInconnu) {
    // Once a file is unreadable, no figure is given at all: only the files' message, with no
    // performance data.
    return ecrit(EtatInconnu, fichiers.Message, {});
  }

  // The newest alert, counted or not, tells whether the traces still grow.
  const double maintenant = MaintenantLocal();
  // The newest send date over all groups, counted or not; it stays empty when there is no group.
  std::optional<double> derniere;
  for (const GroupeAlerte* g : groupes) {
    // value_or gives the first group itself as the starting maximum.
    derniere = std::max(derniere.value_or(g->DateEnvoi), g->DateEnvoi);
  }
  const auto ageDe = [maintenant](double date) {
    // The age in whole seconds, from the difference of the day counts at 86400 seconds a day: half
    // a day gives 43200. A date in the future gives 0 rather than a negative age.
    return std::max<std::int64_t>(0, std::llround((maintenant - date) * 86400.0));
  };
  // An alert younger than --age-min has not had time to be seen: the count starts before it.
  const auto dernieres = static_cast<std::size_t>(lus.Dernieres.value_or(10));
  TGroupesAlertes comptees;
  comptees.Source = groupes.Source;
  // Walks back from the last group, skips those younger than --age-min and stops once dernieres
  // groups are taken. The reversal below restores the order of groupes.
  for (auto it = groupes.rbegin(); it != groupes.rend() && comptees.size() < dernieres; ++it) {
    if (!lus.AgeMin || ageDe((*it)->DateEnvoi) >= *lus.AgeMin) {
      comptees.Liste.push_back(**it);
    }
  }
  std::reverse(comptees.Liste.begin(), comptees.Liste.end());
  // Fewer alerts than asked is UNKNOWN, and this also covers an empty history. derniere, front()
  // and back() are therefore read only when at least one group was counted.
  if (comptees.size() < dernieres) {
    return ecrit(
        PireEtat(EtatInconnu, fichiers.Etat),
        std::to_string(comptees.size()) + " alerte(s) dans les traces" +
            (lus.AgeMin ? " envoyée(s) depuis plus de " + TexteDuree(*lus.AgeMin) : std::string()) +
            ", moins que les " + std::to_string(dernieres) + " demandées" +
            (fichiers.Message.empty() ? std::string() : " ; " + fichiers.Message),
        {});
  }
  const TRapportAlertes r = AnalyseRapport(comptees);
  const std::int64_t sansVue =
      std::count_if(r.Stations.begin(), r.Stations.end(),
                    [](const TStatistiquesStation& s) { return s.Vues == 0; });
  // Every group has at least one row, so the share is always defined. The thresholds see the
  // share as the line shows it, to a tenth of a percent.
  const double part = std::round(1000.0 * static_cast<double>(r.LignesVues) /
                                 static_cast<double>(std::max<std::int64_t>(1, r.Lignes))) /
                      10.0;
  const auto [partFrancaise, partTexte] = TextesPart(part);
  // EtatSeuils receives both thresholds as optionals, so a threshold that was not given plays no
  // part.
  int etat = EtatSeuils(part, lus.Avertissement, lus.Critique);
  std::string texte = partFrancaise + " % des lignes vues sur les " + std::to_string(dernieres) +
                      " dernières alertes, " + std::to_string(sansVue) +
                      " station(s) sans aucune vue";
  if (r.DelaiMedian) {
    texte += ", délai médian " + std::to_string(*r.DelaiMedian) + " s";
  }
  if (lus.Verbosite >= 1) {
    texte += ", alertes du " + TexteSupervision(comptees.front()->DateTexte) + " au " +
             TexteSupervision(comptees.back()->DateTexte);
  }
  // The age comes from the newest alert of all groups, so alerts left out by --age-min or
  // --dernieres still show that the traces grow.
  const std::int64_t age = ageDe(*derniere);
  // Both limits are strict: an age equal to the limit passes. When both are crossed,
  // --age-max-critique decides, and the text names only that limit.
  const bool critiqueAge = lus.AgeMaxCritique && age > *lus.AgeMaxCritique;
  const bool vieilleAlerte = critiqueAge || (lus.AgeMax && age > *lus.AgeMax);
  if (vieilleAlerte) {
    // The traces have stopped growing: that is what the reader must see first.
    etat = PireEtat(etat, critiqueAge ? EtatCritique : EtatAvertissement);
    texte = "aucune alerte depuis " + TexteDuree(age) + " (" +
            (critiqueAge ? "--age-max-critique " + TexteDuree(*lus.AgeMaxCritique)
                         : "--age-max " + TexteDuree(*lus.AgeMax)) +
            ") ; " + texte;
  } else if (lus.AgeMax || lus.AgeMaxCritique || lus.Verbosite >= 1) {
    texte += ", dernière alerte il y a " + TexteDuree(age);
  }
  // A file read only in part raises the state to at least WARNING, and its message is appended
  // after the figures.
  if (fichiers.Etat != EtatOk) {
    etat = PireEtat(etat, fichiers.Etat);
    texte += " ; " + fichiers.Message;
  }
  if (lus.Verbosite >= 3) {
    std::string noms;
    for (const TStatistiquesStation& s : r.Stations) {
      if (s.Vues == 0) {
        noms += (noms.empty() ? "" : ", ") + TexteSupervision(s.Station);
      }
    }
    sansVue3 = " ; stations sans aucune vue : " + (noms.empty() ? "aucune" : noms);
  }
  // A threshold that was not given leaves an empty field in the performance data.
  const auto plage = [](const std::optional<TPlage>& p) {
    return p ? TextePlage(*p) : std::string();
  };
  // part_vues uses the dot form and the range 0 to 100. stations_sans_vue has the number of
  // stations as its maximum. delai_median is "U", the plugin convention for an unknown value, with
  // no unit when there is no delay.
  std::vector<TPerformance> performances = {
      {"part_vues", partTexte, "%", plage(lus.Avertissement), plage(lus.Critique), "0", "100"},
      {"stations_sans_vue", std::to_string(sansVue), "", "", "", "0",
       std::to_string(r.Stations.size())},
      {"delai_median", r.DelaiMedian ? std::to_string(*r.DelaiMedian) : "U",
       r.DelaiMedian ? "s" : "", "", "", "0", ""},
  };
  if (lus.AgeMax || lus.AgeMaxCritique) {
    const auto seconde = [](const std::optional<std::int64_t>& s) {
      return s ? std::to_string(*s) : std::string();
    };
    // The age is added only when a limit was given, with each limit as its warning or critical
    // value.
    performances.push_back({"age_derniere", std::to_string(age), "s", seconde(lus.AgeMax),
                            seconde(lus.AgeMaxCritique), "0", ""});
  }
  return ecrit(etat, texte, performances);
}

} // namespace

// The line on standard error for a reported file. A sharing violation and any other failure name
// the file as unreadable, in different words; kErrorSuccess means that the file was read with NUL
// bytes skipped.
std::string AvertissementFichier(const TFichierIgnore& fichier) {
  const std::string chemin = TexteTerminal(fichier.Chemin);
  // The same code that JugeFichiers words apart for the plugin.
  if (fichier.Code == platform::kErrorSharingViolation) {
    // A program holds the file without sharing its reading: nothing is wrong with the file.
    return "alertes : " + chemin +
           " est en cours d'écriture par un autre programme ; il n'est pas lu cette fois";
  }
  if (fichier.Code != platform::kErrorSuccess) {
    return "alertes : fichier de traces illisible, ignoré : " + chemin + " : " +
           Utf8(platform::SystemMessage(fichier.Code));
  }
  return "alertes : fichier de traces troué par des octets nuls, sautés ; la suite est lue : " +
         chemin;
}

std::string UsageAlertes() {
  return R"(Usage :
  alertes liste    [--csv | --excel | --json] [--cache | --sans-cache] [RÉPERTOIRE]
  alertes details  [--date "JJ/MM/AAAA HH:MM:SS"] [--tri COLONNE [--decroissant]]
                   [--csv | --excel | --json] [--cache | --sans-cache] [RÉPERTOIRE]
  alertes stations [--depuis JJ/MM/AAAA] [--jusqu-a JJ/MM/AAAA]
                   [--csv | --excel | --json] [--cache | --sans-cache] [RÉPERTOIRE]
  alertes stations --supervision [--dernieres N] [-w SEUIL] [-c SEUIL] [-t SECONDES]
                   [--age-min DURÉE] [--age-max DURÉE] [--age-max-critique DURÉE]
                   [-v[v[v]]] [--cache | --sans-cache] [RÉPERTOIRE]
  alertes rapport  [--depuis JJ/MM/AAAA] [--jusqu-a JJ/MM/AAAA] [--sortie FICHIER.html]
                   [--ouvrir] [--cache | --sans-cache] [RÉPERTOIRE]
  alertes suivre   [--intervalle SECONDES] [--depuis-debut] [--json] [--sans-cache]
                   [RÉPERTOIRE]
  alertes teste    [--port P] [--delai MS] [-t SECONDES] [--minimum N]
                   [--prometheus FICHIER] [SERVEUR]
  alertes teste    --supervision [-w SEUIL] [-c SEUIL] [-p P] [--delai MS]
                   [-t SECONDES] [-v[v[v]]] [--prometheus FICHIER] [-H SERVEUR | SERVEUR]
  alertes --help | --version

Historique des alertes envoyées, lu dans les fichiers Alertes*.log du répertoire des
traces, et test de communication avec le serveur d'alertes.

Commandes :
  liste     une ligne par alerte envoyée, de la plus ancienne à la plus récente, comme
            la liste des dates de la fenêtre : date d'envoi, nombre de lignes de détails
            (une par station et utilisateurs, comme dans la fenêtre), nombre de ces
            lignes qui ont une date de vue.
  details   les lignes que la fenêtre montre pour une alerte : station, adresse IP,
            utilisateurs, date à laquelle l'alerte a été vue. Par défaut l'alerte la
            plus récente, dans l'ordre des traces.
  stations  une ligne par station sur les alertes de la période : alertes reçues, alertes
            vues, part des vues, délai médian et 90e centile entre l'envoi et la première
            vue (en secondes), dernière alerte reçue, dernière alerte vue, adresse IP et
            utilisateurs de sa dernière ligne. Les stations qui voient le moins leurs
            alertes viennent en premier.
  rapport   une page HTML autonome (UTF-8, graphiques et tableaux, imprimable) sur les
            alertes de la période : chiffres clés, mois par mois, vitesse de lecture,
            stations qui ne voient jamais ou rarement les alertes, liste des alertes ;
            les chiffres de liste et de stations. Écrite sur la sortie standard.
  suivre    suit les traces à mesure qu'elles s'écrivent, jusqu'à Ctrl-C : chaque alerte
            envoyée, puis chaque confirmation de lecture avec le compte de l'alerte
            (« vue 13/25 »), chacune une seule fois.
  teste     envoie l'alerte de test (non visible) par le serveur d'alertes SERVEUR et
            affiche le nombre d'ordinateurs atteints. Sans SERVEUR, le serveur que la
            fenêtre utiliserait.

Options de liste, details et stations :
  --csv                  CSV selon la RFC 4180 (virgules, UTF-8, lignes terminées par CRLF)
  --excel                CSV pour Excel en français (points-virgules, UTF-8 avec marque
                         d'ordre des octets, CRLF, virgule décimale)
  --json                 JSON (UTF-8) ; chaque date a aussi sa forme ISO 8601
  --date "JJ/MM/AAAA HH:MM:SS"
                         details : l'alerte envoyée à cette date, écrite comme dans les
                         traces (la plus récente si la date revient plusieurs fois)
  --tri COLONNE          details : trie les lignes comme un clic sur la colonne de la
                         fenêtre ; COLONNE est station, ip, utilisateurs ou vue
  --decroissant          details : avec --tri, dans l'ordre décroissant
  --depuis JJ/MM/AAAA    stations : alertes envoyées ce jour-là ou après
  --jusqu-a JJ/MM/AAAA   stations : alertes envoyées ce jour-là ou avant
  --cache                écrit aussi le cache des traces après la lecture (voir plus bas),
                         pour que la lecture suivante ne lise que ce qui a changé
  --sans-cache           lit toutes les traces, sans se servir du cache
Options de stations --supervision (greffon de supervision, comme teste --supervision) :
  --supervision          une ligne « ALERTES OK - 87,5 % des lignes vues sur les 10
                         dernières alertes... | part_vues=87.5%;W;C;0;100
                         stations_sans_vue=N;;;0;S delai_median=95s;;;0; », codes 0 OK,
                         1 WARNING, 2 CRITICAL, 3 UNKNOWN (répertoire ou fichier de
                         traces illisible, moins d'alertes que demandé, arguments
                         incorrects) ; un fichier de traces lu en partie (octets nuls)
                         donne au moins WARNING ; le fichier est nommé
  --dernieres N          porte sur les N dernières alertes (10 par défaut)
  -w, --warning SEUIL    seuil d'alerte sur la part des lignes vues, en pour cent, au
                         format des plages des greffons (80: : alerte au-dessous de 80 %)
  -c, --critical SEUIL   seuil critique, de même
  -t, --timeout SECONDES UNKNOWN si le résultat n'est pas là au bout de SECONDES
                         (10 par défaut)
  --age-min DURÉE        une alerte plus récente que DURÉE n'est pas encore comptée
                         (elle n'a pas eu le temps d'être vue) ; DURÉE s'écrit 90s, 15m,
                         2h ou 3j
  --age-max DURÉE        WARNING si la dernière alerte des traces date de plus de DURÉE
                         (les traces ne s'écrivent plus) ; ajoute age_derniere=Ns
  --age-max-critique DURÉE
                         CRITICAL si elle date de plus de DURÉE
  -v, --verbose          plus de détails : -v sur la ligne même (période comptée, âge de
                         la dernière alerte), -vv une ligne de plus (répertoire, nombre
                         d'alertes), -vvv une autre (fichiers signalés, stations sans vue)
Options de rapport :
  --depuis, --jusqu-a    comme pour stations
  --sortie FICHIER.html  écrit la page dans FICHIER.html (remplacé d'un coup)
  --ouvrir               ouvre la page dans le navigateur par défaut ; sans --sortie,
                         elle est d'abord écrite dans un fichier temporaire
Sans RÉPERTOIRE, le répertoire des traces est celui que prend la fenêtre lancée sans
argument. --csv est exact, pour les programmes ; --excel met une apostrophe devant une
cellule qui commence par =, +, -, @, une tabulation ou un retour chariot, pour que le
tableur l'affiche comme un texte au lieu de l'exécuter comme une formule. Un fichier de
traces illisible, ou troué par des octets nuls (sautés, la suite est lue), est signalé
par une ligne sur la sortie d'erreur ; le code de sortie n'en change pas.

Le cache des traces garde ce qu'une lecture a trouvé, pour que la suivante ne lise que
ce qui a changé dans les fichiers : un fichier par répertoire de traces, dans
$XDG_CACHE_HOME/alertes/ (~/.cache/alertes/ sans XDG_CACHE_HOME), sous Windows dans
%LOCALAPPDATA%\alertes\, lisible par l'utilisateur seul. liste, details, stations et
rapport s'en servent quand il existe et qu'il est valide, et ne l'écrivent qu'avec
--cache ; suivre et la fenêtre l'écrivent d'eux-mêmes. Un cache coupé, abîmé, d'une autre
version ou qui n'appartient pas à l'utilisateur est ignoré : tout est relu. --sans-cache
s'en passe ; effacer le dossier ne fait rien perdre.

Options de suivre :
  --intervalle SECONDES  période de lecture des traces (1 par défaut, décimales permises)
  --depuis-debut         montre d'abord tout l'historique
  --json                 un objet JSON par ligne (UTF-8)
  --sans-cache           lit toutes les traces au départ, sans lire ni écrire le cache
Si le répertoire disparaît ou devient illisible, le message est écrit une fois sur la
sortie d'erreur et le suivi reprend quand il revient.

Options de teste :
  -p, --port P           port du serveur (5010 par défaut)
  --delai MS             attente maximale de chaque octet de la réponse, en millisecondes
                         (15000 par défaut)
  -t, --timeout SECONDES durée maximale de tout le test, résolution du nom comprise
                         (10 par défaut avec --supervision, sans limite sinon)
  --minimum N            échoue (code 7) si moins de N ordinateurs ont été atteints ou si
                         la réponse n'est pas un nombre
  --supervision          sortie d'un greffon de supervision (Nagios, Icinga, Centreon) :
                         une ligne « ALERTES OK - 25 ordinateur(s) atteint(s) |
                         ordinateurs=25;W;C;0; temps=0.012345s;;;0;10 », codes 0 OK,
                         1 WARNING, 2 CRITICAL, 3 UNKNOWN
  -w, --warning SEUIL    supervision : seuil d'alerte sur le nombre d'ordinateurs, au
                         format des plages des greffons (10 : alerte au-dessus de 10 ;
                         10: au-dessous de 10 ; 5:20 hors de 5 à 20 ; @5:20 dans 5 à 20 ;
                         ~:20 au-dessus de 20) ; des nombres décimaux simples (1e1 est
                         refusé)
  -c, --critical SEUIL   supervision : seuil critique, de même
  -H, --hostname SERVEUR le serveur, comme l'argument SERVEUR
  -v, --verbose          supervision : -v nomme le serveur sur la ligne, -vv ajoute une
                         ligne (serveur, port, délais), -vvv une autre (réponse reçue)
  --prometheus FICHIER   écrit aussi le résultat au format texte de Prometheus dans
                         FICHIER, de façon atomique (collecteur textfile de node_exporter)

Options générales :
  -h, --help             affiche cette aide
  -V, --version          affiche la version
Une option courte prend sa valeur collée ou non (-w10: comme -w 10:), une option longue
après un espace ou un signe égal (--warning=10: comme --warning 10:).

Codes de sortie de liste, details, stations et rapport :
  0  succès (aussi quand aucune alerte n'est dans le répertoire ou la période)
  1  répertoire des traces illisible, date inconnue, sortie ou page impossible à
     écrire, navigateur impossible à lancer
  2  arguments incorrects
Codes de sortie de suivre :
  0  arrêt par Ctrl-C
  1  sortie impossible à écrire
  2  arguments incorrects
Codes de sortie de teste :
  0  l'alerte de test a été envoyée (et le minimum atteint)
  1  sortie impossible à écrire (ou, après un test réussi, le fichier de --prometheus)
  2  arguments incorrects
  3  nom du serveur manquant
  4  erreur en contactant le serveur (connexion impossible)
  5  erreur pendant la requête (envoi impossible ou pas de réponse)
  6  échec du réseau pendant la lecture de la réponse (ex. « Read timed out. »)
  7  moins d'ordinateurs atteints que le minimum, ou réponse non numérique
Avec --supervision, les codes des greffons : 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
)";
}

namespace {

// The line that tells why a write of the cache failed, in UTF-8.
std::string MessageEchecCache(const TEchecCache& echec) {
  // The folder comes in the system's encoding; it is converted to Windows-1252 and then passed
  // through TexteTerminal.
  const std::string dossier = TexteTerminal(platform::SystemTextToAnsi(echec.Dossier));
  switch (echec.Refus) {
  case platform::CacheFolderRefusal::WritableByOthers:
    return "alertes : le dossier du cache " + dossier +
           " peut être modifié par d'autres utilisateurs : le cache des traces n'y est ni lu ni "
           "écrit";
  case platform::CacheFolderRefusal::NotOwnFolder:
    return "alertes : " + dossier +
           " n'est pas un dossier de l'utilisateur : le cache des traces n'y est ni lu ni écrit";
  // No refusal of the folder: the general message below gives the system's reason.
  case platform::CacheFolderRefusal::None:
    break;
  }
  // When the failure has no folder, the " dans …" part is left out.
  return "alertes : cache des traces non écrit" +
         (dossier.empty() ? std::string() : " dans " + dossier) + " : " +
         Utf8(platform::SystemMessage(echec.Code));
}

// Waits for the writes of the cache still running, once the result is out; with --cache, says
// on standard error those that failed (the status stays the result's).
void TermineEcrituresCache(TUsageCache cache, std::ostream& err) {
  // Every pending write is waited for whatever the mode, but failures are printed only when
  // --cache asked for the write.
  for (const TEchecCache& echec : AttendEcrituresCache()) {
    if (cache == TUsageCache::LectureEcriture) {
      err << MessageEchecCache(echec) << '\n';
    }
  }
}

int Lance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
          TUsageCache& cache) {
  TArguments lus;
  std::string erreur;
  // cache is copied before the result is tested, so the caller waits for cache writes with the
  // mode read so far, even when the arguments fail.
  const bool lusBien = LitArguments(args, lus, erreur);
  cache = lus.Cache;
  if (!lusBien) {
    // A plugin's bad arguments are UNKNOWN, on the one line that the monitoring reads.
    if (std::find(args.begin(), args.end(), "--supervision") != args.end()) {
      // The error text is converted to Windows-1252 first, like the other texts that go through
      // TexteSupervision.
      out << LigneSupervision("ALERTES", EtatInconnu,
                              TexteSupervision(platform::Utf8ToAnsi(erreur)) +
                                  " ; voir « alertes --help »")
          << '\n';
      return EtatInconnu;
    }
    err << "alertes : " << erreur << " ; voir « alertes --help »\n";
    // Exit code 2 for bad arguments, as the help text lists.
    return 2;
  }
  if (lus.Aide) {
    out << UsageAlertes();
    return 0;
  }
  if (lus.Version) {
    out << LigneVersion("alertes") << '\n';
    return 0;
  }
  if (lus.Supervision) {
    // Without -t, the limit is DelaiTotalParDefaut. The object lives until this branch returns, so
    // the cache writes below run within the limit.
    TLimiteDureeSupervision limite("ALERTES", lus.Limite.value_or(DelaiTotalParDefaut));
    const int etat = SuperviseStations(lus, out);
    // The line is out and its status final: a write of the cache still running has until the
    // limit, and cannot change the status.
    out.flush();
    limite.Resultat(etat);
    TermineEcrituresCache(lus.Cache, err);
    return etat;
  }
  // Without a directory, the one that the window takes when started without one.
  ChargeVariables(lus.Repertoire ? std::vector<std::string>{*lus.Repertoire}
                                 : std::vector<std::string>{});
  std::string message;
  std::vector<TFichierIgnore> ignores;
  TReglagesChargement reglages;
  reglages.Cache = lus.Cache;
  const TGroupesAlertes groupes = ChargeGroupes(RepertoireAlertes(), message, &ignores, reglages);
  // A non-empty message means the directory could not be loaded, exit code 1; files that were
  // skipped come back in ignores instead.
  if (!message.empty()) {
    err << Utf8(message) << '\n';
    return 1;
  }
  // A job that runs unattended must not show a stale history without a word.
  for (const TFichierIgnore& fichier : ignores) {
    err << AvertissementFichier(fichier) << '\n';
  }
  if (lus.Commande == "liste") {
    EcritListe(groupes, lus.Format, out);
    return 0;
  }
  if (lus.Commande == "stations") {
    EcritStations(RapportStations(groupes, lus.Periode), lus.Format, out);
    return 0;
  }
  if (lus.Commande == "rapport") {
    return Rapport(lus, groupes, out, err);
  }
  // With --date, the search runs from the end, so when a date text repeats, the last matching
  // group is taken. Without --date, the last group is taken. With no group at all, groupe stays
  // null and empty details are written with status 0.
  const GroupeAlerte* groupe = nullptr;
  if (lus.Date) {
    for (auto it = groupes.rbegin(); it != groupes.rend() && !groupe; ++it) {
      if ((*it)->DateTexte == *lus.Date) {
        groupe = *it;
      }
    }
    if (!groupe) {
      err << "Aucune alerte envoyée le " << Utf8(*lus.Date) << '\n';
      return 1;
    }
  } else if (!groupes.empty()) {
    groupe = groupes.back();
  }
  std::vector<TLigneDetails> lignes;
  if (groupe) {
    lignes = LignesDetails(*groupe);
  }
  if (lus.Colonne) {
    // Sorted in ascending order unless --decroissant was given; without --tri, the lines keep the
    // order that LignesDetails gave.
    TrieLignesDetails(lignes, *lus.Colonne, !lus.Decroissant);
  }
  EcritDetails(groupe, lignes, lus.Format, out);
  return 0;
}

} // namespace

// Lance's status passes through FinSortie together with both streams. Then the pending cache
// writes are waited for, in the mode that Lance reported back through cache.
int CommandeHistorique(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TUsageCache cache = TUsageCache::Lecture;
  const int statut = FinSortie(Lance(args, out, err, cache), out, err);
  TermineEcrituresCache(cache, err);
  return statut;
}
