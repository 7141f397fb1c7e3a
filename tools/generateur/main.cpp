#include "GenerateurTraces.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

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
  --help             affiche cette aide

Exemple : generateur-traces --repertoire /tmp/traces --lignes 1000000 --fichiers 10 --stations 200
)";

bool Nombre(const char* texte, long long& valeur) {
  char* fin = nullptr;
  valeur = std::strtoll(texte, &fin, 10);
  return fin != texte && *fin == '\0';
}

} // namespace

int main(int argc, char** argv) {
  TParametresTraces p;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kAide.data(), stdout);
      return 0;
    }
    if (option == "--sans-rejets") {
      p.Rejets = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "generateur-traces : valeur manquante après %s (voir --help)\n",
                   argv[i]);
      return 2;
    }
    const char* valeur = argv[++i];
    long long n = 0;
    bool correct = true;
    if (option == "--repertoire") {
      p.Repertoire = valeur;
    } else if (option == "--alertes") {
      correct = Nombre(valeur, n) && n >= 0;
      p.Alertes = n;
    } else if (option == "--stations") {
      correct = Nombre(valeur, n) && n >= 1 && n <= 60000;
      p.Stations = static_cast<std::int32_t>(n);
    } else if (option == "--vues") {
      char* fin = nullptr;
      p.PartVues = std::strtod(valeur, &fin);
      correct = fin != valeur && *fin == '\0' && p.PartVues >= 0 && p.PartVues <= 1;
    } else if (option == "--fichiers") {
      correct = Nombre(valeur, n) && n >= 1 && n <= 1200;
      p.Fichiers = static_cast<std::int32_t>(n);
    } else if (option == "--lignes") {
      correct = Nombre(valeur, n) && n >= 0;
      p.Lignes = n;
    } else if (option == "--graine") {
      correct = Nombre(valeur, n);
      p.Graine = static_cast<std::uint64_t>(n);
    } else if (option == "--debut") {
      int annee = 0, mois = 0;
      correct = std::sscanf(valeur, "%d-%d", &annee, &mois) == 2 && annee >= 1900 &&
                annee <= 2990 && mois >= 1 && mois <= 12;
      p.AnneeDebut = annee;
      p.MoisDebut = mois;
    } else {
      std::fprintf(stderr, "generateur-traces : option inconnue %s (voir --help)\n", argv[i - 1]);
      return 2;
    }
    if (!correct) {
      std::fprintf(stderr, "generateur-traces : valeur incorrecte pour %s : %s\n", argv[i - 1],
                   valeur);
      return 2;
    }
  }
  if (p.Repertoire.empty()) {
    std::fputs("generateur-traces : --repertoire manque (voir --help)\n", stderr);
    return 2;
  }
  TBilanTraces bilan;
  std::string erreur;
  if (!GenereTraces(p, bilan, erreur)) {
    std::fprintf(stderr, "generateur-traces : %s\n", erreur.c_str());
    return 1;
  }
  std::printf("%lld lignes (%lld vues, %lld invalides), %d fichiers, %lld octets dans %s\n",
              static_cast<long long>(bilan.Lignes), static_cast<long long>(bilan.Vues),
              static_cast<long long>(bilan.Rejets), bilan.Fichiers,
              static_cast<long long>(bilan.Octets), p.Repertoire.c_str());
  return 0;
}
