// Times "alertes liste" on a million generated trace lines as a whole process, against
// "LC_ALL=C sort" of the same files, and reports the command's peak resident memory; then the
// stations report on the same files against "alertes liste".
#include "../Chronometre.h"
#include "Generation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TMesure {
  double Secondes = 0;
  long long PicOctets = 0;
};

// Runs the shell command once; its wall time and the peak memory of its largest process.
TMesure Lance(const std::string& commande) {
  const auto debut = Horloge::now();
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    ::execl("/bin/sh", "sh", "-c", ("exec " + commande).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int statut = 0;
  rusage usage{};
  ::wait4(enfant, &statut, 0, &usage);
  TMesure mesure;
  mesure.Secondes = Secondes(debut);
  mesure.PicOctets = static_cast<long long>(usage.ru_maxrss) * 1024;
  if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
    std::fprintf(stderr, "échec : %s\n", commande.c_str());
    std::exit(1);
  }
  return mesure;
}

// Runs the two commands in turn, so that both meet the same state of the machine; the median
// of each and the median of their ratios, with the first command's peak memory.
struct TPaire {
  TMesure Premiere;
  double Seconde = 0;
  double Rapport = 0;
};

TPaire MedianesAppariees(const std::string& premiere, const std::string& seconde,
                         int repetitions) {
  std::vector<double> temps1, temps2, rapports;
  TPaire paire;
  for (int i = 0; i < repetitions; ++i) {
    const TMesure m1 = Lance(premiere);
    const TMesure m2 = Lance(seconde);
    temps1.push_back(m1.Secondes);
    temps2.push_back(m2.Secondes);
    rapports.push_back(m1.Secondes / m2.Secondes);
    paire.Premiere.PicOctets = std::max(paire.Premiere.PicOctets, m1.PicOctets);
  }
  paire.Premiere.Secondes = Mediane(temps1);
  paire.Seconde = Mediane(temps2);
  paire.Rapport = Mediane(rapports);
  return paire;
}

} // namespace

int main(int argc, char** argv) {
  long long lignes = 1000000;
  int repetitions = 15;
  LitLignesEtRepetitions(argc, argv, lignes, repetitions);
  std::string forme = "les-deux";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--forme") {
      forme = argv[i + 1];
    }
  }
  struct TForme {
    const char* Nom;
    TParametresTraces Parametres;
  };
  for (const TForme& f : {TForme{"courante", ParametresHistorique(lignes)},
                          TForme{"courte", ParametresLignesCourtes(lignes)}}) {
    if (forme != "les-deux" && forme != f.Nom) {
      continue;
    }
    const RepertoireGenere repertoire(f.Parametres);
    if (!repertoire.Correct()) {
      return 1;
    }
    long long octets = 0;
    const std::string fichiers = repertoire.Fichiers(octets);
    Lance("cat" + fichiers + " > /dev/null");
    const TPaire paire = MedianesAppariees(std::string(ALERTES_EXECUTABLE) + " liste '" +
                                               repertoire.Chemin() + "' > /dev/null",
                                           "env LC_ALL=C sort" + fichiers + " > /dev/null",
                                           repetitions);
    std::printf("forme %s : %lld lignes, %.1f Mo, %.1f octets par ligne\n", f.Nom, lignes,
                static_cast<double>(octets) / 1e6,
                static_cast<double>(octets) / static_cast<double>(lignes));
    std::printf("  alertes liste     %.3f s médiane sur %d, pic %.1f Mo\n",
                paire.Premiere.Secondes, repetitions,
                static_cast<double>(paire.Premiere.PicOctets) / 1e6);
    std::printf("  LC_ALL=C sort     %.3f s médiane sur %d\n", paire.Seconde, repetitions);
    std::printf("  rapport du temps  %.2f, médiane des rapports appariés (seuil 0.50)\n",
                paire.Rapport);
    std::printf("  rapport mémoire   %.2f x les octets des fichiers (seuil 3.00)\n",
                static_cast<double>(paire.Premiere.PicOctets) / static_cast<double>(octets));
  }
  return 0;
}
