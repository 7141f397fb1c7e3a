// Times the window's refresh of a million generated trace lines against the loading and
// ordering alone, in one run; then shows a group of 5,000 rows and sorts it on every column.
#include "../Chronometre.h"
#include "Generation.h"
#include "history/GroupesAlertes.h"
#include "history/HistoriqueAlertes.h"
#include "history/qt/FListeClientsAlerte.h"
#include "trace/TracesAlertes.h"

#include <QApplication>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Lets the window lay out and paint what changed.
void Peint(TFormListeClientsAlerte& fenetre) {
  QApplication::processEvents();
  fenetre.ListViewClientsAlerte->viewport()->repaint();
}

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  long long lignes = 1000000;
  int repetitions = 5;
  LitLignesEtRepetitions(argc, argv, lignes, repetitions);
  QApplication application(argc, argv);

  const RepertoireGenere grand(ParametresHistorique(lignes));
  if (!grand.Correct()) {
    return 1;
  }

  // Each refresh of the window loads the directory whole, as its first one does: a history
  // kept from one refresh to the next is measured by bench-rafraichissement.
  TFormListeClientsAlerte fenetre({grand.Chemin()}, TReglagesTest{},
                                  [](const std::string& repertoire, std::string& message) {
                                    return RafraichissementIncremental()(repertoire, message);
                                  });
  fenetre.show();
  Peint(fenetre);

  std::vector<double> seuls, groupements, rafraichissements;
  std::size_t entrees = 0;
  for (int i = 0; i < repetitions; ++i) {
    {
      TListeAlertes liste;
      std::string message;
      const auto debut = Horloge::now();
      LitTracesAlertes(grand.Chemin(), liste, message);
      TrieAlertes(&liste);
      seuls.push_back(Secondes(debut));
      entrees = liste.size();
      const auto debutGroupes = Horloge::now();
      const TGroupesAlertes groupes = GroupeAlertes(liste);
      groupements.push_back(Secondes(debutGroupes));
    }
    const auto debut = Horloge::now();
    fenetre.Presentation().Actualise();
    Peint(fenetre);
    rafraichissements.push_back(Secondes(debut));
  }
  const double seul = Mediane(seuls);
  const double rafraichissement = Mediane(rafraichissements);
  std::printf("entrées                     %zu, %d alertes\n", entrees,
              fenetre.ListBoxDateAlertes->model()->rowCount());
  std::printf("chargement + tri            %.3f s médiane sur %d\n", seul, repetitions);
  std::printf("groupement seul             %.3f s\n", Mediane(groupements));
  std::printf("Actualise (+ groupes, liste, détails, peinture)  %.3f s -> rapport %.2f "
              "(seuil 1.50)\n",
              rafraichissement, rafraichissement / seul);

  // One alert sent to some 5,000 of 5,300 stations, about half of them seen.
  TParametresTraces large;
  large.Alertes = 1;
  large.Stations = 5300;
  large.PartVues = 0.5;
  large.Fichiers = 1;
  large.Rejets = false;
  const RepertoireGenere petit(large);
  if (!petit.Correct()) {
    return 1;
  }
  TFormListeClientsAlerte details({petit.Chemin()}, TReglagesTest{});
  details.show();
  Peint(details);
  const int derniere = details.ListBoxDateAlertes->model()->rowCount() - 1;
  auto debut = Horloge::now();
  details.Presentation().AfficheGroupe(derniere);
  Peint(details);
  std::printf("groupe de %d lignes affiché  %.1f ms\n",
              details.ListViewClientsAlerte->model()->rowCount(), Secondes(debut) * 1000);
  for (int colonne = 0; colonne < 4; ++colonne) {
    for (int clic = 0; clic < 2; ++clic) {
      debut = Horloge::now();
      details.Presentation().ListViewClientsAlerteColumnClick(colonne);
      Peint(details);
      std::printf("tri colonne %d, clic %d       %.1f ms (seuil 50)\n", colonne, clic + 1,
                  Secondes(debut) * 1000);
    }
  }
  return 0;
}
