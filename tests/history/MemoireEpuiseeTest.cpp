#include "history/GroupesAlertes.h"
#include "support/AllocationsDefaillantes.h"
#include "support/RepertoireTemporaire.h"

#include <gtest/gtest.h>
#include <string>

using allocations_defaillantes::TEchecArme;

namespace {

// Twenty alerts to four stations, sent and seen.
void EcritTraces(const RepertoireTemporaire& repertoire) {
  std::string texte;
  for (int a = 0; a < 20; ++a) {
    const std::string date = "05/03/2024 14:" + std::to_string(10 + a) + ":00";
    for (int s = 0; s < 4; ++s) {
      const std::string ligne = date + "  PC" + std::to_string(s) + " [10.0.0.1] ; U";
      texte += ligne + "\r\n" + ligne + " ; 05/03/2024 15:00:00\r\n";
    }
  }
  repertoire.Ecrit("Alertes.log", texte);
}

// When memory runs out while a list is grouped, the failure comes back to the caller as no
// group at all, never as an exception.
TEST(GroupeAlertes, UnEchecDeMemoireNeSortPas) {
  RepertoireTemporaire repertoire;
  EcritTraces(repertoire);
  for (long avant = 0;; ++avant) {
    SCOPED_TRACE(avant);
    TListeAlertes liste;
    std::string message;
    ASSERT_EQ(LitTracesAlertes(repertoire.Chemin(), liste, message), 0);
    TrieAlertes(&liste);
    TGroupesAlertes groupes;
    TEchecArme echec(avant);
    EXPECT_NO_THROW(groupes = GroupeAlertes(liste));
    const bool echouee = echec.Desarme();
    EXPECT_TRUE(liste.empty());
    if (!echouee) {
      EXPECT_EQ(groupes.size(), 20u);
      break;
    }
    EXPECT_TRUE(groupes.empty());
    ASSERT_LT(avant, 10000);
  }
}

// Every allocation of the refresh without a window fails in turn: it never throws, and it gives
// every group or none (the file passed over, or the grouping out of memory, which says so).
TEST(ChargeGroupes, UneAllocationRefuseeDonneToutOuRienEtLeDit) {
  RepertoireTemporaire repertoire;
  EcritTraces(repertoire);
  for (long avant = 0;; ++avant) {
    SCOPED_TRACE(avant);
    std::string message;
    TGroupesAlertes groupes;
    TEchecArme echec(avant);
    EXPECT_NO_THROW(groupes = ChargeGroupes(repertoire.Chemin(), message));
    const bool echouee = echec.Desarme();
    if (groupes.empty()) {
      EXPECT_TRUE(echouee);
    } else {
      EXPECT_EQ(groupes.size(), 20u);
      EXPECT_EQ(message, "");
    }
    if (!echouee) {
      EXPECT_EQ(message, "");
      break;
    }
    ASSERT_LT(avant, 10000);
  }
}

} // namespace
