/*
 * Reads the command line into a TParametresTraces, checks each value against its range, then calls
 * GenereTraces once and prints the TBilanTraces summary on stdout. Options may come in any order,
 * and a later copy of an option replaces an earlier one. --help and --version print and return 0
 * as soon as they are met as an option. A usage error returns 2 with one line on stderr, and a
 * failure reported by GenereTraces returns 1.
 */
#include "GenerateurTraces.h"
#include "Version.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Printed by --help with fputs, which writes up to the literal's terminating null, so data() is
// enough here.
constexpr std::string_view kAide = R"(Usage : generateur-traces --repertoire DIR [options]

Écrit dans DIR des fichiers de traces Alertes*.log réalistes, toujours les mêmes pour les mêmes
options : chaque alerte est envoyée aux stations du réseau (une ligne par station, à la date
d'envoi) et une part des stations confirme l'avoir vue (une ligne plus tard, de quelques secondes
à quelques heures, avec la date de lecture). Un fichier par mois, dans l'ordre du temps :
Alertes-AAAA-MM.log, le dernier mois dans Alertes.log. Lignes en CR LF, textes en Windows-1252.

Options :
  --repertoire DIR   répertoire à remplir (créé s'il manque)
  --alertes N        nombre d'alertes envoyées (défaut 30)
  --stations N       nombre de stations du réseau (défaut 25)
  --vues P           part des stations atteintes qui confirment, entre 0 et 1 (défaut 0.6)
  --fichiers N       nombre de mois, donc de fichiers (défaut 3)
  --lignes N         nombre exact de lignes en tout ; remplace --alertes
  --graine N         graine des tirages (défaut 1)
  --debut AAAA-MM    premier mois (défaut 2024-01)
  --sans-rejets      pas de lignes invalides ; sinon chaque fichier commence par une ligne
                     d'en-tête et contient une ligne tronquée et une ligne à date impossible
  --ecrase           écrit même si DIR contient déjà des fichiers Alertes*.log (sinon le
                     générateur refuse, pour ne jamais remplacer de vraies traces)
  --help             affiche cette aide
  --version          affiche la version

Codes de sortie : 0 succès ; 1 écriture impossible, ou DIR contient déjà des traces
sans --ecrase ; 2 arguments incorrects.

Exemple : generateur-traces --repertoire /tmp/traces --lignes 1000000 --fichiers 10 --stations 200
)";

// The options that take a value.
constexpr std::string_view kOptionsAValeur[] = {"--repertoire", "--alertes",  "--stations",
                                                "--vues",       "--fichiers", "--lignes",
                                                "--graine",     "--debut"};

// One line on stderr for a wrong command line; the status of a usage error.
int ErreurUsage(const std::string& erreur) {
  std::fprintf(stderr, "generateur-traces : %s ; voir « generateur-traces --help »\n",
               erreur.c_str());
  return 2;
}

// Parses the whole text as base 10: "12" gives true, while "12x" and "" give false because fin
// does not land on the final null. strtoll skips leading blanks and clamps values out of range
// instead of failing.
bool Nombre(const char* texte, long long& valeur) {
  char* fin = nullptr;
  valeur = std::strtoll(texte, &fin, 10);
  return fin != texte && *fin == '\0';
}

} // namespace

int main(int argc, char** argv) {
  // Starts from the defaults of TParametresTraces, so only the options given change anything.
  TParametresTraces p;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kAide.data(), stdout);
      return 0;
    }
    if (option == "--version") {
      std::printf("%s\n", LigneVersion("generateur-traces").c_str());
      return 0;
    }
    if (option == "--sans-rejets") {
      p.Rejets = false;
      continue;
    }
    if (option == "--ecrase") {
      p.Ecrase = true;
      continue;
    }
    // Anything left must be an option that takes a value. A word without a leading '-', such as
    // "foo", is reported as "argument en trop : foo".
    if (std::find(std::begin(kOptionsAValeur), std::end(kOptionsAValeur), option) ==
        std::end(kOptionsAValeur)) {
      return ErreurUsage((option.starts_with("-") ? "option inconnue : " : "argument en trop : ") +
                         std::string(option));
    }
    // The value is simply the next argument, whatever it looks like, so "--repertoire --ecrase"
    // uses "--ecrase" as the directory.
    if (i + 1 >= argc) {
      return ErreurUsage("valeur manquante après " + std::string(option));
    }
    const char* valeur = argv[++i];
    long long n = 0;
    bool correct = true;
    if (option == "--repertoire") {
      p.Repertoire = valeur;
    } else if (option == "--alertes") {
      // The value is stored before the check, but an incorrect value ends the program a few lines
      // below, so the stored value is never used.
      correct = Nombre(valeur, n) && n >= 0;
      p.Alertes = n;
    } else if (option == "--stations") {
      // The range 1..60000 is checked first, so narrowing to int32 loses nothing.
      correct = Nombre(valeur, n) && n >= 1 && n <= 60000;
      p.Stations = static_cast<std::int32_t>(n);
    } else if (option == "--vues") {
      char* fin = nullptr;
      p.PartVues = std::strtod(valeur, &fin);
      // NaN fails both comparisons, so "nan" is refused along with values outside 0..1 and
      // trailing text.
      correct = fin != valeur && *fin == '\0' && p.PartVues >= 0 && p.PartVues <= 1;
    } else if (option == "--fichiers") {
      correct = Nombre(valeur, n) && n >= 1 && n <= 1200;
      p.Fichiers = static_cast<std::int32_t>(n);
    } else if (option == "--lignes") {
      correct = Nombre(valeur, n) && n >= 0;
      p.Lignes = n;
    } else if (option == "--graine") {
      correct = Nombre(valeur, n);
      // Any integer is accepted, and a negative seed wraps on conversion: -1 becomes 2^64-1.
      p.Graine = static_cast<std::uint64_t>(n);
    } else { // --debut
      int annee = 0, mois = 0;
      // "2024-03" gives annee 2024 and mois 3; both numbers must be read and fall within the
      // ranges shown.
      correct = std::sscanf(valeur, "%d-%d", &annee, &mois) == 2 && annee >= 1900 &&
                annee <= 2990 && mois >= 1 && mois <= 12;
      p.AnneeDebut = annee;
      p.MoisDebut = mois;
    }
    if (!correct) {
      return ErreurUsage("valeur incorrecte pour " + std::string(option) + " : " + valeur);
    }
  }
  // The directory is checked only after every argument is read, so --help and --version work
  // without it.
  if (p.Repertoire.empty()) {
    return ErreurUsage("--repertoire manque");
  }
  TBilanTraces bilan;
  std::string erreur;
  // GenereTraces writes its own French message into erreur, which is printed unchanged.
  if (!GenereTraces(p, bilan, erreur)) {
    std::fprintf(stderr, "generateur-traces : %s\n", erreur.c_str());
    return 1;
  }
  // Each 64-bit count is cast to long long so that it always matches %lld.
  std::printf("%lld lignes (%lld vues, %lld invalides), %d fichiers, %lld octets dans %s\n",
              static_cast<long long>(bilan.Lignes), static_cast<long long>(bilan.Vues),
              static_cast<long long>(bilan.Rejets), bilan.Fichiers,
              static_cast<long long>(bilan.Octets), p.Repertoire.c_str());
  return 0;
}
