#include "trace/AnalyseLigneAlerte.h"
#include "trace/CacheTraces.h"
#include "trace/LignesTraces.h"

#include <algorithm>

// The tables of a load in the cache file, and back: each text, poste and send date again in
// its place, every number checked against the table it refers to.

void TLignesTraces::EcritTables(TEcrivainCache& e) const {
  e.Ecrit(static_cast<std::uint64_t>(Textes.size()));
  for (std::uint32_t i = 0; i < Textes.size(); ++i) {
    e.Texte(Textes[i]);
  }
  e.Ecrit(static_cast<std::uint64_t>(Postes.size()));
  for (const TPoste& p : Postes) {
    e.Ecrit(p.Station);
    e.Ecrit(p.Adresse);
    e.Ecrit(p.Utilisateurs);
  }
  // A send date's value is read again from its text.
  e.Ecrit(static_cast<std::uint64_t>(Envois.size()));
  for (const TEnvoi& envoi : Envois) {
    e.Ecrit(envoi.Texte);
  }
}

bool TLignesTraces::LitTables(std::string_view octets) {
  TLecteurCache l(octets);
  std::uint64_t nombre = 0;
  // Each text is numbered again in its order: a text given twice is refused.
  if (!l.Lit(nombre) || nombre > octets.size() / 4) {
    return false;
  }
  for (std::uint64_t i = 0; i < nombre; ++i) {
    std::string_view texte;
    if (!l.Texte(texte) || Textes.Numero(texte) != i) {
      return false;
    }
  }
  const std::uint64_t textes = Textes.size();
  if (!l.Lit(nombre) || nombre > octets.size() / 12) {
    return false;
  }
  for (std::uint64_t i = 0; i < nombre; ++i) {
    TPoste p{};
    if (!l.Lit(p.Station) || !l.Lit(p.Adresse) || !l.Lit(p.Utilisateurs) || p.Station >= textes ||
        p.Adresse >= textes || p.Utilisateurs >= textes ||
        NumeroPoste(Textes[p.Station], Textes[p.Adresse], Textes[p.Utilisateurs]) != i ||
        Postes[i].Station != p.Station || Postes[i].Adresse != p.Adresse ||
        Postes[i].Utilisateurs != p.Utilisateurs) {
      return false;
    }
  }
  if (!l.Lit(nombre) || nombre > octets.size() / 4) {
    return false;
  }
  for (std::uint64_t i = 0; i < nombre; ++i) {
    std::uint32_t texte = 0;
    double date = 0;
    if (!l.Lit(texte) || texte >= textes || !TexteVersDateHeure(Textes[texte], date) ||
        NumeroEnvoi(Textes[texte], date) != i || Envois[i].Texte != texte) {
      return false;
    }
  }
  return l.Fini() && Textes.size() == textes;
}

bool TLignesTraces::LignesValides(std::size_t debut, std::size_t fin) const {
  // Without a branch per row, so that the compiler checks several rows at once.
  const auto postes =
      static_cast<std::uint32_t>(std::min<std::size_t>(Postes.size(), kAucuneLigne));
  const auto envois =
      static_cast<std::uint32_t>(std::min<std::size_t>(Envois.size(), kAucuneLigne));
  const std::uint32_t vues =
      kPremierTexteVue + static_cast<std::uint32_t>(std::min<std::size_t>(
                             Textes.size(), std::size_t{kAucuneLigne - kPremierTexteVue}));
  bool bonnes = true;
  fin = std::min(fin, Lignes.size());
  for (std::size_t i = debut; i < fin; ++i) {
    const TLigneTrace& ligne = Lignes[i];
    bonnes &= (ligne.Poste < postes) & (ligne.Envoi < envois) & (ligne.Vue < vues);
  }
  return bonnes;
}
