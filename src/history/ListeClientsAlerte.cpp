/*
 * Holds the main window's state for a view that only draws it. A refresh drops the shown groups,
 * loads new ones through the loading function, shows any message, then selects the last date and
 * builds its detail rows. Picking a date rebuilds those rows and puts the sort mark on column 0
 * ascending. A column click sorts the rows and tells the view where each one moved. Each change
 * ends with a call to the view, which then reads the state back.
 */
#include "history/ListeClientsAlerte.h"

#include "history/DescriptionListeClientsAlerte.h"
#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "settings/Variables.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <utility>

namespace {

// Pixels between neighbouring buttons; it appears twice in the total width that PositionsBoutons
// centres.
constexpr int kEcartBoutons = 12;

} // namespace

TListeClientsAlerte::TListeClientsAlerte(TVueListeClientsAlerte& vue,
                                         std::vector<std::string> arguments,
                                         TReglagesTest reglagesTest, TChargeGroupes chargeGroupes)
    : FVue(vue), FArguments(std::move(arguments)), FReglagesTest(reglagesTest),
      FChargeGroupes(std::move(chargeGroupes)),
      FLibelleDetails(platform::Ansi(TDescriptionListeClientsAlerte::LabelDetails.Texte)) {}

void TListeClientsAlerte::FormCreate() {
  ChargeVariables(FArguments);
  Actualise();
}

bool TListeClientsAlerte::FormCloseQuery() {
  // A name that cannot be stored does not keep the window open.
  SauveNomServeur();
  return true;
}

void TListeClientsAlerte::ButtonActualiserClick() {
  Actualise();
}

void TListeClientsAlerte::ButtonTestClick() {
  FVue.MontreTest(FReglagesTest);
  Actualise();
}

void TListeClientsAlerte::ButtonFermerClick() {
  FVue.Ferme();
}

void TListeClientsAlerte::ListBoxDateAlertesClick(int index) {
  // An index outside the dates leaves no selection (-1), and AfficheGroupe then clears the
  // details.
  FDateChoisie = index >= 0 && static_cast<std::size_t>(index) < NombreDates() ? index : -1;
  AfficheGroupe(index);
}

void TListeClientsAlerte::ListViewClientsAlerteColumnClick(int colonne) {
  if (colonne < 0 || colonne > 3) {
    return;
  }
  // A second click on a column sorted ascending (image 1) sorts it descending; any other state
  // sorts ascending.
  const bool ascendant = FImagesColonnes[colonne] != 1;
  std::vector<std::size_t> ordre(FLignes.size());
  std::iota(ordre.begin(), ordre.end(), std::size_t{0});
  std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
    return CompareLignesDetails(FLignes[a], FLignes[b], colonne, ascendant) < 0;
  });
  std::vector<TLigneDetails> triees;
  triees.reserve(FLignes.size());
  // Maps each row's old place to its new one, the form that LignesTriees takes.
  std::vector<std::size_t> nouvellePlace(FLignes.size());
  for (std::size_t i = 0; i < ordre.size(); ++i) {
    triees.push_back(std::move(FLignes[ordre[i]]));
    nouvellePlace[ordre[i]] = i;
  }
  FLignes = std::move(triees);
  FVue.LignesTriees(nouvellePlace);
  MarqueColonneTriee(colonne, ascendant);
}

void TListeClientsAlerte::VideGroupes() {
  FGroupes.reset();
  FDateChoisie = -1;
  FVue.DatesChangees();
}

void TListeClientsAlerte::Actualise() {
  // The groups may be the loader's own, changed in place by the load, so nothing shown keeps
  // pointing at them meanwhile.
  VideGroupes();
  std::string message;
  // Memory that runs out is told as the loader tells it, and leaves the window with what could
  // be loaded, an empty list at worst.
  try {
    FGroupes = FChargeGroupes(RepertoireAlertes(), message);
  } catch (const std::bad_alloc&) {
    FGroupes.reset();
    message = platform::SystemMessage(platform::kErrorNotEnoughMemory);
  }
  if (!message.empty()) {
    FVue.MontreMessage(message);
  }
  // With no dates this is -1, and the click below empties the details; otherwise the last date is
  // chosen.
  FDateChoisie = static_cast<int>(NombreDates()) - 1;
  FVue.DatesChangees();
  ListBoxDateAlertesClick(FDateChoisie);
}

void TListeClientsAlerte::AfficheGroupe(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < NombreDates()) {
    const GroupeAlerte& groupe = *(*FGroupes)[index];
    FLibelleDetails = platform::Ansi(TDescriptionListeClientsAlerte::LabelDetails.Texte) + " du " +
                      std::string(groupe.DateTexte);
    RemplitDetails(groupe);
    return;
  }
  FLignes.clear();
  FLibelleDetails = platform::Ansi(TDescriptionListeClientsAlerte::LabelDetails.Texte);
  FVue.DetailsChanges();
}

void TListeClientsAlerte::RemplitDetails(const GroupeAlerte& groupe) {
  // Each newly shown group starts with the mark on column 0, ascending.
  MarqueColonneTriee(0, true);
  FLignes = LignesDetails(groupe);
  FVue.DetailsChanges();
}

void TListeClientsAlerte::MarqueColonneTriee(int colonne, bool ascendant) {
  for (int i = 0; i < 4; ++i) {
    FImagesColonnes[i] = i != colonne ? 0 : ascendant ? 1 : 2;
  }
  FVue.MarquesChangees();
}

std::array<int, 3> TListeClientsAlerte::PositionsBoutons(int largeurPanel,
                                                         const std::array<int, 3>& largeurs) {
  // For a panel 737 wide and three buttons of 75, (737 - 225 - 24) / 2 = 244, giving 244, 331 and
  // 418; a narrower panel clamps x to 0.
  const int x =
      std::max(0, (largeurPanel - largeurs[0] - largeurs[1] - largeurs[2] - 2 * kEcartBoutons) / 2);
  const int deuxieme = x + largeurs[0] + kEcartBoutons;
  return {x, deuxieme, deuxieme + largeurs[1] + kEcartBoutons};
}
