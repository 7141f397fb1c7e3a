#include "trace/AnalyseLigneAlerte.h"

#include "trace/MemesOctets.h"
#include "trace/Recherche.h"

namespace {

enum class Partie { Jour, Mois, Annee, Heure, Minute, Seconde };

// A year written with one or two digits belongs to this century.
bool RegleAnnee(std::int64_t nombre, std::int64_t& annee) {
  if (nombre < 100) {
    nombre += 2000;
  }
  if (nombre < 1900 || nombre > 3000) {
    return false;
  }
  annee = nombre;
  return true;
}

bool Bissextile(std::int64_t annee) {
  return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

int JoursDuMois(std::int64_t annee, std::int64_t mois) {
  static constexpr int kJours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mois == 2 && Bissextile(annee) ? 29 : kJours[mois - 1];
}

// Days from 30/12/1899 to the given day of the proleptic Gregorian calendar.
std::int64_t JoursDepuis1899(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
  // Counted from 1 March of year 0, so that the leap day closes the year.
  const std::int64_t a = mois <= 2 ? annee - 1 : annee;
  const std::int64_t ere = a / 400;
  const std::int64_t anneeEre = a - ere * 400;
  const std::int64_t jourAnnee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
  const std::int64_t jourEre = anneeEre * 365 + anneeEre / 4 - anneeEre / 100 + jourAnnee;
  const std::int64_t depuis1970 = ere * 146097 + jourEre - 719468;
  return depuis1970 + 25569;
}

double DateHeure(std::int64_t annee, std::int64_t mois, std::int64_t jour, std::int64_t heure,
                 std::int64_t minute, std::int64_t seconde) {
  const std::int64_t millisecondes = heure * 3600000 + minute * 60000 + seconde * 1000;
  return static_cast<double>(JoursDepuis1899(annee, mois, jour)) +
         static_cast<double>(millisecondes) / 86400000.0;
}

// Blanks (code 32 only) removed at both ends of [debut, fin).
std::string_view Net(const char* debut, const char* fin) {
  while (debut < fin && *debut == ' ') {
    ++debut;
  }
  while (fin > debut && fin[-1] == ' ') {
    --fin;
  }
  return {debut, static_cast<std::size_t>(fin - debut)};
}

// The date and time as the alert side writes them, "DD/MM/YYYY HH:MM:SS", read in one go; the
// parts then go through the same checks as those of the general reader.
bool DateComplete(std::string_view texte, std::int64_t (&parties)[6]) {
  if (texte.size() != 19 || texte[2] != '/' || texte[5] != '/' || texte[10] != ' ' ||
      texte[13] != ':' || texte[16] != ':') {
    return false;
  }
  static constexpr std::size_t kChiffres[14] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
  unsigned valeurs[14];
  unsigned horsChiffre = 0;
  for (std::size_t i = 0; i < 14; ++i) {
    valeurs[i] = static_cast<unsigned char>(texte[kChiffres[i]]) - unsigned{'0'};
    horsChiffre |= valeurs[i] > 9 ? 1u : 0u;
  }
  if (horsChiffre != 0) {
    return false;
  }
  parties[0] = valeurs[0] * 10 + valeurs[1];
  parties[1] = valeurs[2] * 10 + valeurs[3];
  parties[2] = ((valeurs[4] * 10 + valeurs[5]) * 10 + valeurs[6]) * 10 + valeurs[7];
  parties[3] = valeurs[8] * 10 + valeurs[9];
  parties[4] = valeurs[10] * 10 + valeurs[11];
  parties[5] = valeurs[12] * 10 + valeurs[13];
  return true;
}

} // namespace

bool TexteVersDateHeure(std::string_view texte, double& dateHeure) {
  if (texte.empty()) {
    return false;
  }
  std::int64_t parties[6];
  if (DateComplete(texte, parties)) {
    const auto [jour, mois, nombreAnnee, heure, minute, seconde] = parties;
    std::int64_t annee = 0;
    if (jour < 1 || jour > 31 || mois < 1 || mois > 12 || !RegleAnnee(nombreAnnee, annee) ||
        heure > 23 || minute > 59 || seconde > 59 || jour > JoursDuMois(annee, mois)) {
      return false;
    }
    dateHeure = DateHeure(annee, mois, jour, heure, minute, seconde);
    return true;
  }
  Partie partie = Partie::Jour;
  std::int64_t nombre = 0;
  std::int64_t jour = 0, mois = 0, annee = 0, heure = 0, minute = 0, seconde = 0;
  for (const char c : texte) {
    if (c >= '0' && c <= '9') {
      if (nombre > 10000) {
        return false;
      }
      nombre = nombre * 10 + (c - '0');
      continue;
    }
    switch (partie) {
    case Partie::Jour:
      if (c != '/' || nombre < 1 || nombre > 31) {
        return false;
      }
      jour = nombre;
      partie = Partie::Mois;
      break;
    case Partie::Mois:
      if (c != '/' || nombre < 1 || nombre > 12) {
        return false;
      }
      mois = nombre;
      partie = Partie::Annee;
      break;
    case Partie::Annee:
      if (c != ' ' || !RegleAnnee(nombre, annee)) {
        return false;
      }
      partie = Partie::Heure;
      break;
    case Partie::Heure:
      if (c != ':' || nombre > 23) {
        return false;
      }
      heure = nombre;
      partie = Partie::Minute;
      break;
    case Partie::Minute:
      if (c != ':' || nombre > 59) {
        return false;
      }
      minute = nombre;
      partie = Partie::Seconde;
      break;
    case Partie::Seconde:
      return false;
    }
    nombre = 0;
  }
  switch (partie) {
  case Partie::Jour:
  case Partie::Mois:
    return false;
  case Partie::Annee:
    if (!RegleAnnee(nombre, annee)) {
      return false;
    }
    break;
  case Partie::Heure:
    if (nombre > 23) {
      return false;
    }
    heure = nombre;
    break;
  case Partie::Minute:
    if (nombre > 59) {
      return false;
    }
    minute = nombre;
    break;
  case Partie::Seconde:
    if (nombre > 59) {
      return false;
    }
    seconde = nombre;
    break;
  }
  if (jour > JoursDuMois(annee, mois)) {
    return false;
  }
  dateHeure = DateHeure(annee, mois, jour, heure, minute, seconde);
  return true;
}

bool ExtraitChamp(char delimiteur, std::string_view texte, std::string_view& champ,
                  std::int64_t& position) {
  const auto longueur = static_cast<std::int64_t>(texte.size());
  if (position < 1 || position > longueur) {
    return false;
  }
  const char* const debut = texte.data() + (position - 1);
  const char* const fin = texte.data() + texte.size();
  const char* const trouve = ChercheOctet(debut, fin, delimiteur, texte.data());
  champ = std::string_view(debut, static_cast<std::size_t>(trouve - debut));
  position = trouve == fin ? longueur + 1 : static_cast<std::int64_t>(trouve - texte.data()) + 2;
  return true;
}

bool ExtraitChampNet(char delimiteur, std::string_view texte, std::string_view& champ,
                     std::int64_t& position) {
  std::string_view brut;
  if (!ExtraitChamp(delimiteur, texte, brut, position)) {
    return false;
  }
  champ = Net(brut.data(), brut.data() + brut.size());
  return true;
}

namespace {

// The steps after the date: station, address, users and seen date. The field routines above
// cut them the same way; this is that sequence with pointers instead of positions, since it
// runs once for every line of every file.
bool AnalyseSuite(TUneAlerte& alerte, std::string_view ligne) {
  const char* const lisible = ligne.data();
  const char* const fin = lisible + ligne.size();
  // The station starts at the 22nd character and ends at the '['.
  if (ligne.size() <= 21) {
    return false;
  }
  const char* debut = lisible + 21;
  const char* const crochet = ChercheOctet(debut, fin, '[', lisible);
  // The address needs the '[' and at least one character after it.
  if (fin - crochet <= 1) {
    return false;
  }
  alerte.Station = Net(debut, crochet);
  debut = crochet + 1;
  const char* const ferme = ChercheOctet(debut, fin, ']', lisible);
  if (ferme == fin) {
    return false;
  }
  alerte.AdresseIP = {debut, static_cast<std::size_t>(ferme - debut)};
  // Then blanks and semicolons, and the users, which must not be missing.
  debut = ferme + 1;
  while (debut < fin && (*debut == ' ' || *debut == ';')) {
    ++debut;
  }
  if (debut == fin) {
    return false;
  }
  const char* const pointVirgule = ChercheOctet(debut, fin, ';', lisible);
  alerte.Utilisateurs = Net(debut, pointVirgule);
  // A sent line has no seen date: nothing is left to cut and DateVue stays empty.
  if (fin - pointVirgule > 1) {
    debut = pointVirgule + 1;
    alerte.DateVue = Net(debut, ChercheOctet(debut, fin, ';', lisible));
  }
  return true;
}

} // namespace

bool AnalyseLigneAlerte(TUneAlerte& alerte, std::string_view ligne) {
  alerte.DateTexte = ligne.substr(0, 19);
  if (!TexteVersDateHeure(alerte.DateTexte, alerte.DateEnvoi)) {
    return false;
  }
  return AnalyseSuite(alerte, ligne);
}

bool AnalyseLigneAlerte(TUneAlerte& alerte, std::string_view ligne, const TUneAlerte& precedente) {
  if (precedente.DateTexte.size() != 19 ||
      !MemesOctets(ligne.substr(0, 19), precedente.DateTexte)) {
    return AnalyseLigneAlerte(alerte, ligne);
  }
  // The same bytes: the earlier entry's text is shared, so that whoever compares the two sees
  // at once that they are equal.
  alerte.DateTexte = precedente.DateTexte;
  alerte.DateEnvoi = precedente.DateEnvoi;
  return AnalyseSuite(alerte, ligne);
}
