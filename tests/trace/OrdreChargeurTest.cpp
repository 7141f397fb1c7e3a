#include "support/RepertoireTemporaire.h"
#include "trace/ChargeurTraces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The order of the loader checked against a plain stable sort by the rule: send date value,
// then station bytes as unsigned codes, then the sent line before the seen lines, ties in load
// order (files in byte order of their names, lines in file order).

struct Date {
  int Annee, Mois, Jour, Heure, Minute, Seconde;
  // Grows with the date's value: comparing these is comparing the dates.
  std::int64_t Valeur() const {
    return (((((std::int64_t{Annee} * 13 + Mois) * 32 + Jour) * 24 + Heure) * 60 + Minute) * 60) +
           Seconde;
  }
};

std::string Deux(int n) {
  char tampon[8];
  std::snprintf(tampon, sizeof tampon, "%02d", n);
  return tampon;
}

// "DD/MM/YYYY HH:MM:SS", or the same value in another 19-character form: a two-digit year and
// leading zeros on the hour and the minute.
std::string Ecrit(const Date& d, bool autreForme) {
  if (autreForme) {
    return Deux(d.Jour) + "/" + Deux(d.Mois) + "/" + Deux(d.Annee - 2000) + " 0" + Deux(d.Heure) +
           ":0" + Deux(d.Minute) + ":" + Deux(d.Seconde);
  }
  return Deux(d.Jour) + "/" + Deux(d.Mois) + "/" + std::to_string(d.Annee) + " " + Deux(d.Heure) +
         ":" + Deux(d.Minute) + ":" + Deux(d.Seconde);
}

struct LigneEcrite {
  std::int64_t Date;
  std::string DateTexte;
  std::string Station;
  bool Vue;
};

bool AvantSelonLaRegle(const LigneEcrite& a, const LigneEcrite& b) {
  if (a.Date != b.Date) {
    return a.Date < b.Date;
  }
  const auto octet = [](char c) { return static_cast<unsigned char>(c); };
  if (a.Station != b.Station) {
    return std::lexicographical_compare(a.Station.begin(), a.Station.end(), b.Station.begin(),
                                        b.Station.end(),
                                        [&](char x, char y) { return octet(x) < octet(y); });
  }
  return !a.Vue && b.Vue;
}

class Tirage {
public:
  explicit Tirage(std::uint64_t graine) : FEtat(graine | 1) {}
  std::uint64_t operator()(std::uint64_t n) {
    FEtat ^= FEtat << 13;
    FEtat ^= FEtat >> 7;
    FEtat ^= FEtat << 17;
    return FEtat % n;
  }

private:
  std::uint64_t FEtat;
};

struct Cas {
  const char* Nom;
  std::size_t Lignes;
  std::size_t Dates;    // distinct send dates drawn from
  std::size_t Stations; // distinct stations drawn from
  bool DeuxFormes;      // each date written either way
  std::size_t Fichiers;
  // Lines added at the end of the first file, read by a second refresh.
  std::size_t Ajoutees = 0;
  std::uint64_t Graine = 1;
  // The first lines take each date once, so that the dates known are many beside the rows.
  bool UneDateParLigne = false;
  // The first dates far more often than the last, so that one load has dates of every size.
  bool DatesInegales = false;
};

// The stations: the ones whose byte order is easy to get wrong first, then plain names.
std::vector<std::string> NomsStations(std::size_t nombre) {
  std::vector<std::string> noms = {"PC1", "PC10", "pc1", "PC\xE9", "", "PC 2", "\xC9-CRAN", "PC"};
  for (std::size_t i = 0; noms.size() < nombre; ++i) {
    noms.push_back("PC-" + std::to_string(i * 7919 % 100003));
  }
  noms.resize(nombre);
  return noms;
}

std::vector<Date> Dates(std::size_t nombre, Tirage& tire) {
  std::vector<Date> dates;
  std::set<std::int64_t> prises;
  while (dates.size() < nombre) {
    // Often the same day, so that days, hours and seconds all decide.
    const Date d{2000 + static_cast<int>(tire(3) * 40),
                 1 + static_cast<int>(tire(12)),
                 1 + static_cast<int>(tire(28)),
                 static_cast<int>(tire(24)),
                 static_cast<int>(tire(60)),
                 static_cast<int>(tire(60))};
    if (prises.insert(d.Valeur()).second) {
      dates.push_back(d);
    }
  }
  return dates;
}

const char* const kVues[] = {"05/03/2024 14:35:40", "vue le 5 mars", "01/01/1960 00:00:00"};

// Writes the lines of the case into the files, in file order; gives them in load order.
class Repertoire {
public:
  explicit Repertoire(const Cas& c) : FCas(c), FTire(c.Graine) {
    FStations = NomsStations(c.Stations);
    FDates = Dates(c.Dates, FTire);
    for (const Date& d : FDates) {
      FFormes.push_back({Ecrit(d, false), Ecrit(d, true)});
    }
    FTextes.resize(c.Fichiers);
    FLignes.resize(c.Fichiers);
    for (std::size_t i = 0; i < c.Lignes; ++i) {
      const std::size_t fichier = FTire(c.Fichiers);
      const std::size_t date = c.UneDateParLigne ? i % FDates.size()
                               : c.DatesInegales ? FTire(FTire(FDates.size()) + 1)
                                                 : FTire(FDates.size());
      Ajoute(fichier, date);
    }
    for (std::size_t f = 0; f < c.Fichiers; ++f) {
      FRepertoire.Ecrit(Nom(f), FTextes[f]);
    }
  }

  /// The lines added at the end of the first file.
  void Allonge() {
    for (std::size_t i = 0; i < FCas.Ajoutees; ++i) {
      Ajoute(0, FTire(FDates.size()));
    }
    FRepertoire.Ecrit(Nom(0), FTextes[0]);
  }

  const std::string& Chemin() const { return FRepertoire.Chemin(); }

  /// The numbers of the lines written (their users field), in load order.
  std::vector<std::size_t> EnOrdreDeChargement() const {
    std::vector<std::size_t> numeros;
    for (const auto& fichier : FLignes) {
      numeros.insert(numeros.end(), fichier.begin(), fichier.end());
    }
    return numeros;
  }

  const LigneEcrite& Ecrite(std::size_t numero) const { return FEcrites[numero]; }
  std::size_t Nombre() const { return FEcrites.size(); }

private:
  static std::string Nom(std::size_t fichier) {
    return "Alertes-" + Deux(static_cast<int>(fichier)) + ".log";
  }

  void Ajoute(std::size_t fichier, std::size_t date) {
    const bool autreForme = FCas.DeuxFormes && FTire(2) == 0;
    LigneEcrite ligne{FDates[date].Valeur(), FFormes[date][autreForme ? 1 : 0],
                      FStations[FTire(FStations.size())], FTire(2) == 0};
    const std::size_t numero = FEcrites.size();
    std::string& texte = FTextes[fichier];
    texte.append(ligne.DateTexte).append("  ").append(ligne.Station).append(" [10.0.0.");
    texte.append(std::to_string(numero % 250)).append("] ; U").append(std::to_string(numero));
    if (ligne.Vue) {
      texte.append(" ; ").append(kVues[FTire(3)]);
    }
    texte.append("\r\n");
    FLignes[fichier].push_back(numero);
    FEcrites.push_back(std::move(ligne));
  }

  const Cas& FCas;
  Tirage FTire;
  RepertoireTemporaire FRepertoire;
  std::vector<std::string> FStations;
  std::vector<Date> FDates;
  std::vector<std::array<std::string, 2>> FFormes; // by date: its two ways of writing
  std::vector<std::string> FTextes;                // by file
  std::vector<std::vector<std::size_t>> FLignes;   // by file, the numbers of its lines
  std::vector<LigneEcrite> FEcrites;               // by number
};

// The numbers of the lines in the loader's order; a row that is not the line written, or the
// users field of no line, gives kAucune.
constexpr std::size_t kAucune = SIZE_MAX;

std::vector<std::size_t> OrdreDuChargeur(const TChargeurTraces& chargeur,
                                         const Repertoire& repertoire) {
  const TLignesTraces& lignes = chargeur.Lignes();
  std::vector<std::size_t> numeros;
  numeros.reserve(chargeur.Ordre().size());
  for (const std::uint32_t ligne : chargeur.Ordre()) {
    const std::string_view utilisateurs = lignes.Utilisateurs(ligne);
    std::size_t numero = kAucune;
    if (utilisateurs.size() > 1 && utilisateurs[0] == 'U') {
      std::from_chars(utilisateurs.data() + 1, utilisateurs.data() + utilisateurs.size(), numero);
    }
    if (numero < repertoire.Nombre()) {
      const LigneEcrite& ecrite = repertoire.Ecrite(numero);
      if (lignes.Station(ligne) != ecrite.Station || lignes.DateTexte(ligne) != ecrite.DateTexte ||
          lignes.Vue(ligne) != ecrite.Vue) {
        numero = kAucune;
      }
    } else {
      numero = kAucune;
    }
    numeros.push_back(numero);
  }
  return numeros;
}

std::vector<std::size_t> OrdreSelonLaRegle(const Repertoire& repertoire) {
  std::vector<std::size_t> numeros = repertoire.EnOrdreDeChargement();
  std::stable_sort(numeros.begin(), numeros.end(), [&](std::size_t a, std::size_t b) {
    return AvantSelonLaRegle(repertoire.Ecrite(a), repertoire.Ecrite(b));
  });
  return numeros;
}

// A full load orders a few thousand rows with one sort, more of them by send date and then
// within each date by station, counting when a date has at least as many rows as there are
// stations and sorting keys otherwise; rows added by a refresh are ordered apart and merged.
const Cas kCas[] = {
    {"quelques lignes", 300, 20, 12, false, 3},
    {"une ligne", 1, 1, 1, false, 1},
    {"juste sous le seuil", 4095, 8, 20, false, 3},
    {"au seuil", 4096, 8, 20, false, 3},
    {"dates plus peuplees que les stations", 6000, 10, 30, false, 4},
    {"dates moins peuplees que les stations", 5000, 10, 2000, false, 4},
    {"dates de toutes tailles", 6000, 40, 300, false, 5, 0, 7, false, true},
    {"deux formes, peu de lignes", 500, 6, 10, true, 2},
    {"deux formes, beaucoup de lignes", 6000, 6, 10, true, 2, 0, 3},
    {"deux formes, dates moins peuplees que les stations", 6000, 12, 3000, true, 3, 0, 5},
    {"au hasard 1", 4500, 1000, 100, true, 6, 0, 11},
    {"au hasard 2", 5000, 3, 5000, true, 2, 0, 13},
    {"au hasard 3", 2000, 50, 50, true, 3, 0, 17},
    {"ajout de peu de lignes", 5000, 10, 40, false, 3, 700, 19},
    {"ajout au seuil", 1000, 10, 40, true, 3, 4096, 23},
    {"ajout de plus de lignes que le reste", 1000, 8, 2000, false, 3, 4500, 29},
    // The rows added are many, but few beside the send dates already known.
    {"ajout parmi beaucoup de dates", 17000, 17000, 50, false, 2, 4096, 31, true},
};

TEST(TChargeurTraces, OrdonneCommeUnTriStableSelonLaRegle) {
  for (const Cas& c : kCas) {
    SCOPED_TRACE(c.Nom);
    Repertoire repertoire(c);
    TChargeurTraces chargeur;
    std::string message;
    ASSERT_EQ(chargeur.Rafraichit(repertoire.Chemin(), message), 0) << message;
    EXPECT_EQ(OrdreDuChargeur(chargeur, repertoire), OrdreSelonLaRegle(repertoire));
    if (c.Ajoutees > 0) {
      SCOPED_TRACE("apres l'ajout");
      repertoire.Allonge();
      ASSERT_EQ(chargeur.Rafraichit(repertoire.Chemin(), message), 0) << message;
      EXPECT_EQ(OrdreDuChargeur(chargeur, repertoire), OrdreSelonLaRegle(repertoire));
      // A new loader reads the same directory in one go.
      TChargeurTraces entier;
      ASSERT_EQ(entier.Rafraichit(repertoire.Chemin(), message), 0) << message;
      EXPECT_EQ(OrdreDuChargeur(entier, repertoire), OrdreSelonLaRegle(repertoire));
    }
  }
}

} // namespace
