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

TMesure Mediane(const std::string& commande, int repetitions) {
  std::vector<TMesure> mesures;
  for (int i = 0; i < repetitions; ++i) {
    mesures.push_back(Lance(commande));
  }
  std::sort(mesures.begin(), mesures.end(),
            [](const TMesure& a, const TMesure& b) { return a.Secondes < b.Secondes; });
  TMesure m = mesures[mesures.size() / 2];
  for (const TMesure& autre : mesures) {
    m.PicOctets = std::max(m.PicOctets, autre.PicOctets);
  }
  return m;
}

} // namespace

int main(int argc, char** argv) {
  long long lignes = 1000000;
  int repetitions = 5;
  LitLignesEtRepetitions(argc, argv, lignes, repetitions);
  const RepertoireGenere repertoire(ParametresHistorique(lignes));
  if (!repertoire.Correct()) {
    return 1;
  }
  long long octets = 0;
  const std::string fichiers = repertoire.Fichiers(octets);
  Lance("cat" + fichiers + " > /dev/null");

  const TMesure liste =
      Mediane(std::string(ALERTES_EXECUTABLE) + " liste '" + repertoire.Chemin() + "' > /dev/null",
              repetitions);
  const TMesure stations = Mediane(std::string(ALERTES_EXECUTABLE) + " stations '" +
                                       repertoire.Chemin() + "' > /dev/null",
                                   repetitions);
  const TMesure tri = Mediane("env LC_ALL=C sort" + fichiers + " > /dev/null", repetitions);

  std::printf("répertoire        %lld lignes, %.1f Mo\n", lignes,
              static_cast<double>(octets) / 1e6);
  std::printf("alertes liste     %.3f s médiane sur %d, pic %.1f Mo\n", liste.Secondes, repetitions,
              static_cast<double>(liste.PicOctets) / 1e6);
  std::printf("LC_ALL=C sort     %.3f s médiane sur %d\n", tri.Secondes, repetitions);
  std::printf("rapport du temps  %.2f (seuil 0.50)\n", liste.Secondes / tri.Secondes);
  std::printf("rapport mémoire   %.2f x les octets des fichiers (seuil 3.00)\n",
              static_cast<double>(liste.PicOctets) / static_cast<double>(octets));
  std::printf("alertes stations  %.3f s médiane sur %d, pic %.1f Mo\n", stations.Secondes,
              repetitions, static_cast<double>(stations.PicOctets) / 1e6);
  std::printf("stations / liste  %.2f (seuil 2.00)\n", stations.Secondes / liste.Secondes);
  return 0;
}
