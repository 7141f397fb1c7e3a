// Times the refresh of a history kept between refreshes, on a million generated trace lines in
// ten files: a full refresh, the refresh after one new alert (5000 sent lines and 3000 seen
// lines appended), the refresh that finds nothing new, and the memory of 100 refreshes of a
// growing directory.
#include "../Chronometre.h"
#include "Generation.h"
#include "history/HistoriqueAlertes.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The resident memory of this process, in bytes.
long long Resident() {
  long long pages = 0, residentes = 0;
  std::ifstream("/proc/self/statm") >> pages >> residentes;
  return residentes * ::sysconf(_SC_PAGESIZE);
}

// One alert sent to `envois` stations, `vues` of which confirm it, at a date after every date
// of the generated files; the bytes appended.
long long AjouteAlerte(const std::string& fichier, int numero, int envois, int vues) {
  char date[32];
  std::snprintf(date, sizeof date, "01/01/2030 %02d:%02d:%02d", 8 + numero / 3600, numero / 60 % 60,
                numero % 60);
  std::string texte;
  char ligne[160];
  for (int i = 0; i < envois; ++i) {
    std::snprintf(ligne, sizeof ligne, "%s  PCB-%04d [10.1.%d.%d] ; DOMAINE\\u%04d\r\n", date, i,
                  i / 250, i % 250, i);
    texte += ligne;
  }
  for (int i = 0; i < vues; ++i) {
    std::snprintf(ligne, sizeof ligne,
                  "%s  PCB-%04d [10.1.%d.%d] ; DOMAINE\\u%04d ; 01/01/2030 18:00:00\r\n", date,
                  i * 5 / 3, i * 5 / 3 / 250, i * 5 / 3 % 250, i * 5 / 3);
    texte += ligne;
  }
  std::ofstream(fichier, std::ios::binary | std::ios::app) << texte;
  return static_cast<long long>(texte.size());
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
  const std::string fichier = repertoire.Chemin() + "/Alertes.log";
  long long octets = 0;
  repertoire.Fichiers(octets);
  std::string message;

  std::vector<double> complets;
  for (int i = 0; i < repetitions + 1; ++i) {
    THistoriqueAlertes neuf;
    const auto debut = Horloge::now();
    neuf.MetAJour(repertoire.Chemin(), message);
    if (i > 0) { // the first one fills the page cache
      complets.push_back(Secondes(debut));
    }
  }

  THistoriqueAlertes historique;
  historique.MetAJour(repertoire.Chemin(), message);
  std::vector<double> nouvelles, inchangees;
  int numero = 0;
  for (int i = 0; i < repetitions; ++i) {
    AjouteAlerte(fichier, numero++, 5000, 3000);
    auto debut = Horloge::now();
    historique.MetAJour(repertoire.Chemin(), message);
    nouvelles.push_back(Secondes(debut));
    debut = Horloge::now();
    historique.MetAJour(repertoire.Chemin(), message);
    inchangees.push_back(Secondes(debut));
  }

  // A directory that grows between refreshes, as a window would see it over a day.
  historique.MetAJour(repertoire.Chemin(), message);
  const long long avant = Resident();
  long long ajoutes = 0;
  long long lignesAjoutees = 0;
  for (int i = 0; i < 100; ++i) {
    ajoutes += AjouteAlerte(fichier, numero++, 50, 30);
    lignesAjoutees += 80;
    historique.MetAJour(repertoire.Chemin(), message);
  }
  const long long croissance = Resident() - avant;

  const double complet = Mediane(complets);
  std::printf("répertoire             %lld lignes, %.1f Mo, 10 fichiers\n", lignes,
              static_cast<double>(octets) / 1e6);
  std::printf("rafraîchissement complet  %.4f s médiane sur %d\n", complet, repetitions);
  std::printf("après une alerte          %.4f s (%.1f %% du complet, seuil 5 %%)\n",
              Mediane(nouvelles), 100 * Mediane(nouvelles) / complet);
  std::printf("sans changement           %.5f s (%.2f %% du complet, seuil 1 %%)\n",
              Mediane(inchangees), 100 * Mediane(inchangees) / complet);
  std::printf("100 rafraîchissements     +%.2f Mo résidents pour %lld lignes ajoutées (%.2f Mo), "
              "%.0f octets par ligne ajoutée\n",
              static_cast<double>(croissance) / 1e6, lignesAjoutees,
              static_cast<double>(ajoutes) / 1e6,
              static_cast<double>(croissance) / static_cast<double>(lignesAjoutees));
  return 0;
}
