/*
 * Tests ChargeGroupes, which reads a directory's alert files in name order, drops lines it cannot
 * parse, and groups entries by sent date into a list of groups. Errors come back through a message
 * argument, which a successful load clears. Decrit turns a group into one line of text so it can
 * be compared. The last test checks that each load's groups stay valid on their own, even after
 * VideGroupes empties another load's list.
 */
#include "app/ChargeGroupes.h"

#include "../platform/RepertoireTemporaire.h"
#include "platform/Ansi.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Decrit(const GroupeAlerte& groupe) {
  std::string texte(groupe.DateTexte);
  for (const TUneAlerte* a : groupe.Entrees) {
    texte += " | ";
    texte += std::string(a->Station) + "/" + std::string(a->AdresseIP) + "/" +
             std::string(a->Utilisateurs) + "/" + std::string(a->DateVue);
  }
  return texte;
}

TEST(ChargeGroupes, OrdonneLesFichiersPuisGroupe) {
  RepertoireTemporaire repertoire;
  // The seen line comes first in the files; the order puts it after its sent line.
  repertoire.Ecrit("Alertes2.log", "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2 ; 05/03/2024 "
                                   "14:40:00\r\n06/03/2024 09:00:00  PC1 [10.0.0.1] ; U1\r\n");
  repertoire.Ecrit("Alertes1.log", "05/03/2024 14:30:12  PC2 [10.0.0.2] ; U2\r\nligne illisible\r\n"
                                   "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  // Starting with "ancien" shows that a successful load clears the message, not merely leaves it
  // untouched.
  std::string message = "ancien";
  const TGroupesAlertes groupes = ChargeGroupes(repertoire.Chemin(), message);
  EXPECT_EQ(message, "");
  ASSERT_EQ(groupes.size(), 2u);
  // PC1 comes before PC2 even though PC2's line appears first in the files. PC2's seen date from
  // Alertes2.log joins its sent entry from Alertes1.log, and the unreadable line leaves no trace.
  EXPECT_EQ(Decrit(*groupes[0]),
            "05/03/2024 14:30:12 | PC1/10.0.0.1/U1/ | PC2/10.0.0.2/U2/05/03/2024 14:40:00");
  EXPECT_EQ(Decrit(*groupes[1]), "06/03/2024 09:00:00 | PC1/10.0.0.1/U1/");
}

TEST(ChargeGroupes, RepertoireAbsentDonneLeMessageEtAucunGroupe) {
  RepertoireTemporaire repertoire;
  std::string message;
  const TGroupesAlertes groupes = ChargeGroupes(repertoire.Chemin() + "/absent", message);
  // The expected prefix goes through platform::Ansi so it is compared in the same encoding as the
  // message.
  EXPECT_TRUE(message.starts_with(platform::Ansi("Erreur en lisant le répertoire "))) << message;
  EXPECT_TRUE(groupes.empty());
}

TEST(ChargeGroupes, LesGroupesSurviventALaListeChargee) {
  RepertoireTemporaire repertoire;
  repertoire.Ecrit("Alertes.log", "05/03/2024 14:30:12  PC1 [10.0.0.1] ; U1\r\n");
  std::string message;
  TGroupesAlertes groupes = ChargeGroupes(repertoire.Chemin(), message);
  // A second load must not reuse the memory that the first groups still point into.
  TGroupesAlertes seconds = ChargeGroupes(repertoire.Chemin(), message);
  ASSERT_EQ(groupes.size(), 1u);
  EXPECT_EQ(Decrit(*groupes[0]), "05/03/2024 14:30:12 | PC1/10.0.0.1/U1/");
  // Only the first list is released here; the second load's group must still read the same
  // afterwards.
  VideGroupes(groupes);
  EXPECT_TRUE(groupes.empty());
  EXPECT_EQ(Decrit(*seconds[0]), "05/03/2024 14:30:12 | PC1/10.0.0.1/U1/");
}

} // namespace
