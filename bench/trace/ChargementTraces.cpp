// Times the loading and the ordering of a large trace directory against `sort` and `wc -l` of
// the same files, and reports the peak memory.
#include "../Chronometre.h"
#include "../GenerationHorsProcessus.h"
#include "GenerateurTraces.h"
#include "trace/TracesAlertes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Peak resident memory of this process, in bytes (VmHWM).
long long PicMemoire() {
  // Scans the status lines for the one starting with "VmHWM:"; atoll skips the spaces after the
  // six-character prefix and stops at the " kB" unit, so the kilobytes are scaled by 1024; -1 when
  // no such line is found.
  std::ifstream etat("/proc/self/status");
  std::string ligne;
  while (std::getline(etat, ligne)) {
    if (ligne.rfind("VmHWM:", 0) == 0) {
      return std::atoll(ligne.c_str() + 6) * 1024;
    }
  }
  return -1;
}

// Starts the peak over, so that the generation and the warm-up do not count.
void RemetPicAZero() {
  // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size, so later readings
  // show only the peak reached after this call.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Each run goes through the shell; any nonzero status ends the whole benchmark, so a missing tool
// cannot produce a misleading ratio. The result is the median of the runs.
double TempsCommande(const std::string& commande, int repetitions) {
  std::vector<double> temps;
  for (int i = 0; i < repetitions; ++i) {
    const auto debut = Horloge::now();
    if (std::system(commande.c_str()) != 0) {
      std::fprintf(stderr, "échec : %s\n", commande.c_str());
      std::exit(1);
    }
    temps.push_back(Secondes(debut));
  }
  return Mediane(temps);
}

} // namespace

int main(int argc, char** argv) {
  std::string repertoire;
  long long lignes = 1000000;
  int fichiers = 10;
  int repetitions = 5;
  // Options are taken in pairs, so an unknown option also passes over the word after it.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repertoire") {
      repertoire = argv[i + 1];
    } else if (option == "--lignes") {
      lignes = std::atoll(argv[i + 1]);
    } else if (option == "--fichiers") {
      fichiers = std::atoi(argv[i + 1]);
    } else if (option == "--repetitions") {
      repetitions = std::max(1, std::atoi(argv[i + 1]));
    }
  }
  // An even argc means an odd number of words, with the last option left without a value; that
  // case and a leading --help print the usage and exit with 0 before any work.
  if (argc > 1 && (std::string(argv[1]) == "--help" || argc % 2 == 0)) {
    std::puts("Usage : bench-traces [--repertoire DIR] [--lignes N] [--fichiers N] "
              "[--repetitions N]\nSans --repertoire, un répertoire temporaire est généré.");
    return 0;
  }

  bool temporaire = false;
  // With no --repertoire, a temporary directory is filled by a child process with 200 stations and
  // half the alerts seen.
  if (repertoire.empty()) {
    char modele[] = "/tmp/bench-traces-XXXXXX";
    if (::mkdtemp(modele) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    repertoire = modele;
    temporaire = true;
    TParametresTraces p;
    p.Repertoire = repertoire;
    p.Lignes = lignes;
    p.Fichiers = fichiers;
    p.Stations = 200;
    p.PartVues = 0.5;
    if (!GenereHorsProcessus(p)) {
      return 1;
    }
  }

  std::string listeFichiers;
  long long octets = 0;
  int nombreFichiers = 0;
  for (const auto& entree : std::filesystem::directory_iterator(repertoire)) {
    const std::string nom = entree.path().filename().string();
    // The size check admits "Alertes.log" itself: 7 letters for the prefix plus 4 for ".log".
    if (entree.is_regular_file() && nom.rfind("Alertes", 0) == 0 && nom.size() >= 11 &&
        nom.compare(nom.size() - 4, 4, ".log") == 0) {
      listeFichiers += " '" + entree.path().string() + "'";
      octets += static_cast<long long>(entree.file_size());
      ++nombreFichiers;
    }
  }
  // Two discarded passes of cat put the files in the page cache, so every timed read works from
  // memory.
  TempsCommande("cat" + listeFichiers + " > /dev/null", 2);
  RemetPicAZero();
  const long long picAvant = PicMemoire();

  TListeAlertes liste;
  std::string message;
  std::vector<double> chargements, tris, totaux;
  std::size_t entrees = 0;
  // This series reuses one list across runs, so only the first pass starts with fresh memory; that
  // pass is reported on its own as "premier".
  for (int i = 0; i < repetitions; ++i) {
    const auto debut = Horloge::now();
    const std::int32_t code = LitTracesAlertes(repertoire, liste, message);
    const double chargement = Secondes(debut);
    const auto debutTri = Horloge::now();
    TrieAlertes(&liste);
    const double tri = Secondes(debutTri);
    // The code is checked only after the sort has been timed, and a failed load ends the run.
    if (code != 0) {
      std::fprintf(stderr, "LitTracesAlertes : %d\n", code);
      return 1;
    }
    entrees = liste.size();
    chargements.push_back(chargement);
    tris.push_back(tri);
    totaux.push_back(chargement + tri);
  }
  // As a refresh of the history does: a new list each time, the previous load let go first.
  std::vector<double> nouvellesListes;
  // The list is emptied and replaced so that its memory is let go before the series that builds a
  // new list on each run.
  VideListeAlertes(&liste);
  liste = TListeAlertes();
  for (int i = 0; i < repetitions; ++i) {
    TListeAlertes nouvelle;
    const auto debut = Horloge::now();
    LitTracesAlertes(repertoire, nouvelle, message);
    TrieAlertes(&nouvelle);
    nouvellesListes.push_back(Secondes(debut));
  }
  // Read after both series, so the peak covers the largest of the reused and the new lists.
  const long long pic = PicMemoire();
  const double premier = totaux.front();
  const double total = Mediane(totaux);

  const std::string entreeCommandes = listeFichiers + " > /dev/null";
  // sort and wc get three runs each, on files the loads above have already brought into the cache.
  const double tempsSort = TempsCommande("LC_ALL=C sort" + entreeCommandes, 3);
  const double tempsWc = TempsCommande("wc -l" + entreeCommandes, 3);

  const double mo = static_cast<double>(octets) / 1e6;
  std::printf("répertoire          %s (%d fichiers, %.1f Mo)\n", repertoire.c_str(), nombreFichiers,
              mo);
  std::printf("entrées chargées    %zu\n", entrees);
  std::printf("chargement + tri    %.3f s médiane sur %d (chargement %.3f s, tri %.3f s)\n", total,
              repetitions, Mediane(chargements), Mediane(tris));
  std::printf("premier passage     %.3f s (chargement %.3f s, tri %.3f s), mémoire neuve\n",
              premier, chargements.front(), tris.front());
  std::printf("nouvelle liste       %.3f s médiane sur %d (une liste neuve à chaque fois)\n",
              Mediane(nouvellesListes), repetitions);
  std::printf("débit               %.0f lignes/s des entrées, %.0f Mo/s\n",
              static_cast<double>(entrees) / total, mo / total);
  // The ratios divide this program's median, and its first pass, by the sort time: 0.5 would mean
  // twice as fast as sort.
  std::printf("LC_ALL=C sort       %.3f s  -> rapport %.2f (premier passage %.2f ; seuil 0.50)\n",
              tempsSort, total / tempsSort, premier / tempsSort);
  std::printf("wc -l               %.3f s  -> rapport %.2f\n", tempsWc, total / tempsWc);
  std::printf("pic mémoire         %.1f Mo (avant %.1f Mo) -> %.2f x les octets (seuil 3.00)\n",
              static_cast<double>(pic) / 1e6, static_cast<double>(picAvant) / 1e6,
              static_cast<double>(pic) / static_cast<double>(octets));
  // Only a directory this program generated is removed; a directory named with --repertoire is
  // left as it was.
  if (temporaire) {
    std::filesystem::remove_all(repertoire);
  }
  return 0;
}
