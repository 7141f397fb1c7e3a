/*
 * Writes test trace files of alerts sent to stations and of the confirmations that they were seen.
 * GenereTraces checks the parameters, refuses a directory that already holds Alertes*.log unless
 * Ecrase is set, builds the station list, and draws sorted send times over the months covered.
 * Each send gives a line for about 95% of the stations, and with probability PartVues a later
 * confirmation line. Events are sorted by write time, cut to Lignes, and split into one file per
 * month, with the last file named Alertes.log. Every random draw comes from the seeded TAleatoire,
 * and bilan counts lines, rejects, confirmations, bytes and files.
 */
#include "GenerateurTraces.h"

#include "platform/Ansi.h"
#include "platform/FileSearch.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// xoshiro256**: small, fast and the same on every platform (the standard distributions are not).
class TAleatoire {
public:
  // Each step adds a fixed constant to the running seed and mixes the sum with shifts and
  // multiplications, so one 64-bit seed fills all four state words.
  explicit TAleatoire(std::uint64_t graine) {
    for (auto& mot : FEtat) {
      graine += 0x9E3779B97F4A7C15ULL;
      std::uint64_t z = graine;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      mot = z ^ (z >> 31);
    }
  }
  std::uint64_t Suivant() {
    // The output is taken from the second word before the state is stirred, so the next call sees
    // a new state.
    const std::uint64_t resultat = Rotation(FEtat[1] * 5, 7) * 9;
    const std::uint64_t t = FEtat[1] << 17;
    FEtat[2] ^= FEtat[0];
    FEtat[3] ^= FEtat[1];
    FEtat[1] ^= FEtat[2];
    FEtat[0] ^= FEtat[3];
    FEtat[2] ^= t;
    FEtat[3] = Rotation(FEtat[3], 45);
    return resultat;
  }
  /// Uniform in [0, 1).
  double Reel() { return static_cast<double>(Suivant() >> 11) * 0x1.0p-53; }
  /// Uniform in [0, n).
  std::int64_t Entier(std::int64_t n) {
    // The [0,1) draw is scaled by n and truncated, so the result stays below n. An n of zero or
    // less gives 0 without drawing, which leaves the later draws unchanged.
    return n <= 0 ? 0 : static_cast<std::int64_t>(Reel() * static_cast<double>(n));
  }

private:
  // k must lie in 1..63, because a shift by 64 is undefined. The calls use 7 and 45.
  static std::uint64_t Rotation(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> FEtat{};
};

// Dates are counted in seconds from 1 January 1970.
std::int64_t JoursDepuis1970(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
  // Years are counted from March, so the leap day ends the counted year. For 1 January 1970: a is
  // 1969, ere 4, anneeEre 369, jourAnnee 306 and jourEre 135080, and 4 × 146097 + 135080 − 719468
  // gives 0.
  const std::int64_t a = mois <= 2 ? annee - 1 : annee;
  const std::int64_t ere = (a >= 0 ? a : a - 399) / 400;
  const std::int64_t anneeEre = a - ere * 400;
  const std::int64_t jourAnnee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
  const std::int64_t jourEre = anneeEre * 365 + anneeEre / 4 - anneeEre / 100 + jourAnnee;
  return ere * 146097 + jourEre - 719468;
}

struct TDate {
  std::int64_t Annee, Mois, Jour, Heure, Minute, Seconde;
};

TDate VersDate(std::int64_t secondes) {
  // Reverses JoursDepuis1970. For 86399: the shifted day is 719468, era 4, jourEre 135080,
  // anneeEre 369 and mp 10, which gives 1 January 1970. The remainder 86399 gives 23:59:59.
  std::int64_t jours = secondes / 86400;
  const std::int64_t reste = secondes % 86400;
  jours += 719468;
  const std::int64_t ere = jours / 146097;
  const std::int64_t jourEre = jours - ere * 146097;
  const std::int64_t anneeEre =
      (jourEre - jourEre / 1460 + jourEre / 36524 - jourEre / 146096) / 365;
  const std::int64_t jourAnnee = jourEre - (365 * anneeEre + anneeEre / 4 - anneeEre / 100);
  const std::int64_t mp = (5 * jourAnnee + 2) / 153;
  const std::int64_t jour = jourAnnee - (153 * mp + 2) / 5 + 1;
  const std::int64_t mois = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t annee = anneeEre + ere * 400 + (mois <= 2 ? 1 : 0);
  return {annee, mois, jour, reste / 3600, reste % 3600 / 60, reste % 60};
}

void AjouteDate(std::string& ligne, std::int64_t secondes) {
  const TDate d = VersDate(secondes);
  char texte[32];
  // The fields are day/month/year and then the time, all zero padded, which makes 19 characters.
  std::snprintf(texte, sizeof texte, "%02d/%02d/%04d %02d:%02d:%02d", static_cast<int>(d.Jour),
                static_cast<int>(d.Mois), static_cast<int>(d.Annee), static_cast<int>(d.Heure),
                static_cast<int>(d.Minute), static_cast<int>(d.Seconde));
  ligne += texte;
}

struct TStation {
  std::string Nom;
  std::string Adresse;
  std::string Utilisateurs;
};

constexpr std::array<std::string_view, 12> kServices = {
    "COMPTA", "ACCUEIL", "RH",  "DIRECTION", "LOGISTIQUE", "ATELIER",
    "INFO",   "PAIE",    "MAG", "QUALITE",   "RÉCEPTION",  "SECRETARIAT"};
constexpr std::array<std::string_view, 16> kPrenoms = {
    "jean", "marie", "pierre", "sophie", "hélène", "luc",  "claire", "jérôme",
    "anne", "paul",  "julie",  "franck", "zoé",    "marc", "agnès",  "thomas"};
constexpr std::array<std::string_view, 16> kNoms = {
    "dupont", "martin", "bernard", "lefèvre", "moreau",  "girard",    "roux",     "fournier",
    "morel",  "petit",  "durand",  "leroy",   "garnier", "chevalier", "françois", "lambert"};

std::string Utilisateur(TAleatoire& alea) {
  std::string texte = "DOMAINE\\";
  const std::string_view prenom = kPrenoms[alea.Entier(kPrenoms.size())];
  const std::string_view nom = kNoms[alea.Entier(kNoms.size())];
  // Most logins are the initial and the name; a few are the whole first name.
  if (alea.Entier(4) == 0) {
    texte += prenom;
    texte += '.';
  } else {
    texte += prenom.substr(0, 1);
  }
  texte += nom;
  return platform::Ansi(texte);
}

// Stations of a large network named by number, with short logins.
std::vector<TStation> StationsCourtes(std::int32_t nombre) {
  std::vector<TStation> stations;
  for (std::int32_t i = 0; i < nombre; ++i) {
    char nom[16];
    // Names wrap after 10000 stations. Each third octet holds 250 addresses, from .2 to .251, so i
    // = 251 gives 10.0.2.3. No random draw is made here.
    std::snprintf(nom, sizeof nom, "P%04d", static_cast<int>(i % 10000));
    char adresse[24];
    std::snprintf(adresse, sizeof adresse, "10.0.%d.%d", 1 + i / 250, 2 + i % 250);
    char utilisateurs[24];
    std::snprintf(utilisateurs, sizeof utilisateurs, "D\\u%04d", static_cast<int>(i % 10000));
    stations.push_back({nom, adresse, utilisateurs});
  }
  return stations;
}

std::vector<TStation> Stations(std::int32_t nombre, TAleatoire& alea) {
  std::vector<TStation> stations;
  // Each service is counted on its own, so its names are numbered from 01. The third INFO station
  // is PC-INFO-03.
  std::array<int, kServices.size()> numeros{};
  for (std::int32_t i = 0; i < nombre; ++i) {
    const std::size_t service = static_cast<std::size_t>(alea.Entier(kServices.size()));
    char nom[64];
    std::snprintf(nom, sizeof nom, "PC-%.*s-%02d", static_cast<int>(kServices[service].size()),
                  kServices[service].data(), ++numeros[service]);
    char adresse[32];
    std::snprintf(adresse, sizeof adresse, "192.168.%d.%d", 1 + i / 250, 2 + i % 250);
    std::string utilisateurs = Utilisateur(alea);
    // About one station in six lists a second user, joined by a comma.
    if (alea.Entier(6) == 0) {
      utilisateurs += ", " + Utilisateur(alea);
    }
    stations.push_back({platform::Ansi(nom), adresse, std::move(utilisateurs)});
  }
  return stations;
}

// One line to write: when it is written, for which alert and station, and whether it is the
// confirmation that the alert was seen.
struct TEvenement {
  std::int64_t Ecrit;
  std::int64_t Envoi;
  std::int32_t Station;
  bool Vue;
};

void AjouteLigne(std::string& texte, const TEvenement& e, const TStation& station) {
  // The layout is send date, name, address in brackets, then users. A confirmation adds its write
  // date after a second semicolon.
  AjouteDate(texte, e.Envoi);
  texte += "  ";
  texte += station.Nom;
  texte += " [";
  texte += station.Adresse;
  texte += "] ; ";
  texte += station.Utilisateurs;
  if (e.Vue) {
    texte += " ; ";
    AjouteDate(texte, e.Ecrit);
  }
  texte += "\r\n";
}

std::int64_t DebutMois(std::int64_t annee, std::int64_t mois, std::int64_t decalage) {
  // Counting months from year 0 lets an offset cross years. November 2023 with offset 3 gives
  // index 24289, which is February 2024.
  const std::int64_t index = annee * 12 + (mois - 1) + decalage;
  return JoursDepuis1970(index / 12, index % 12 + 1, 1) * 86400;
}

std::string NomFichier(const TParametresTraces& p, std::int32_t fichier) {
  // The last file has no month in its name. Earlier files are named after their month, counted as
  // in DebutMois.
  if (fichier == p.Fichiers - 1) {
    return "Alertes.log";
  }
  const std::int64_t index = std::int64_t{p.AnneeDebut} * 12 + (p.MoisDebut - 1) + fichier;
  char nom[48];
  std::snprintf(nom, sizeof nom, "Alertes-%04d-%02d.log", static_cast<int>(index / 12),
                static_cast<int>(index % 12 + 1));
  return nom;
}

// The system's French text for a failure of the standard library.
std::string TexteErreur(const std::error_code& code) {
  return platform::AnsiToUtf8(platform::SystemMessage(platform::ErrorFromStd(code)));
}

std::string TexteErreurC(int numero) {
  // A zero errno is reported as EIO, so the message always names a failure.
  return TexteErreur(std::error_code(numero != 0 ? numero : EIO, std::generic_category()));
}

// The first trace file of the directory, as the history would read it; empty when none.
std::string PremiereTrace(const std::string& repertoire) {
  std::error_code code;
  // If the directory cannot be opened, for instance because it does not exist yet, the loop ends
  // with an empty result. The check then passes, and the directory is created afterwards.
  for (std::filesystem::directory_iterator it(repertoire, code), fin; !code && it != fin;
       it.increment(code)) {
    const std::string nom = it->path().filename().string();
    // The first match in directory order is returned. An entry that is a directory is skipped.
    if (platform::MatchesPattern("Alertes*.log", nom) && !it->is_directory(code)) {
      return nom;
    }
  }
  return {};
}

} // namespace

bool GenereTraces(const TParametresTraces& p, TBilanTraces& bilan, std::string& erreur) {
  bilan = {};
  // PartVues is a probability. Stations must be at least 1, because later code divides by it.
  if (p.Stations < 1 || p.Fichiers < 1 || p.PartVues < 0 || p.PartVues > 1 || p.Alertes < 0 ||
      p.Lignes < 0 || p.MoisDebut < 1 || p.MoisDebut > 12) {
    erreur = "paramètres hors limites";
    return false;
  }
  // Real traces are never overwritten by mistake.
  if (!p.Ecrase) {
    const std::string trace = PremiereTrace(p.Repertoire);
    if (!trace.empty()) {
      erreur = p.Repertoire + " contient déjà des traces (" + trace +
               ") : rien n'est écrit ; --ecrase les remplace";
      return false;
    }
  }
  std::error_code code;
  std::filesystem::create_directories(p.Repertoire, code);
  if (code) {
    erreur = "impossible de créer " + p.Repertoire + " : " + TexteErreur(code);
    return false;
  }

  TAleatoire alea(p.Graine);
  const std::vector<TStation> stations =
      p.Courtes ? StationsCourtes(p.Stations) : Stations(p.Stations, alea);
  constexpr double kPartAtteinte = 0.95; // some computers are off when an alert goes out
  // Each file with rejects holds three of them: the header, the cut line and the bad date. They
  // count toward Lignes, so the valid lines are what remains.
  const std::int64_t rejetsParFichier = p.Rejets ? 3 : 0;
  const std::int64_t valides =
      p.Lignes > 0 ? std::max<std::int64_t>(0, p.Lignes - rejetsParFichier * p.Fichiers) : 0;
  std::int64_t alertes = p.Alertes;
  // A line count overrides Alertes. Each alert is expected to give Stations × 0.95 × (1 +
  // PartVues) lines, and 5% more alerts plus two overshoot the count before the cut. For example,
  // 10000 lines with 100 stations and PartVues 0.5 gives 10000 / 142.5 × 1.05 = 73.7, so 75 alerts
  // and about 10687 expected lines.
  if (p.Lignes > 0) {
    const double parAlerte = p.Stations * kPartAtteinte * (1 + p.PartVues);
    alertes = static_cast<std::int64_t>(static_cast<double>(valides) / parAlerte * 1.05) + 2;
  }

  const std::int64_t debut = DebutMois(p.AnneeDebut, p.MoisDebut, 0);
  const std::int64_t fin = DebutMois(p.AnneeDebut, p.MoisDebut, p.Fichiers);
  std::vector<std::int64_t> envois(static_cast<std::size_t>(alertes));
  // Alerts go out during office hours, 07:30 to 18:30.
  const std::int64_t jours = (fin - debut) / 86400;
  for (auto& envoi : envois) {
    // Days are drawn over the whole span, weekends included.
    envoi = debut + alea.Entier(jours) * 86400 + 27000 + alea.Entier(11 * 3600);
  }
  std::sort(envois.begin(), envois.end());
  // Two alerts never share a second: the history groups lines by their send date.
  for (std::size_t i = 1; i < envois.size(); ++i) {
    // A tie can ripple: three sends in the same second become t, t + 1 and t + 2.
    envois[i] = std::max(envois[i], envois[i - 1] + 1);
  }

  std::vector<TEvenement> evenements;
  std::vector<std::int32_t> ordre(stations.size());
  std::iota(ordre.begin(), ordre.end(), 0);
  const double delaiMin = std::log(5.0);
  const double delaiMax = std::log(4 * 3600.0);
  for (const std::int64_t envoi : envois) {
    // The server goes through the computers in no set order.
    for (std::size_t i = ordre.size(); i > 1; --i) {
      std::swap(ordre[i - 1], ordre[static_cast<std::size_t>(alea.Entier(i))]);
    }
    for (const std::int32_t station : ordre) {
      // About 5% of the stations miss each alert and get no line.
      if (alea.Reel() >= kPartAtteinte) {
        continue;
      }
      evenements.push_back({envoi, envoi, station, false});
      if (alea.Reel() < p.PartVues) {
        // The delay is log-uniform between 5 seconds and 4 hours, so short delays are far more
        // common than long ones.
        const auto delai =
            static_cast<std::int64_t>(std::exp(delaiMin + alea.Reel() * (delaiMax - delaiMin)));
        evenements.push_back({envoi + delai, envoi, station, true});
      }
    }
  }
  // Lines are written when things happen: a confirmation comes after sends of later alerts.
  std::stable_sort(evenements.begin(), evenements.end(),
                   [](const TEvenement& a, const TEvenement& b) { return a.Ecrit < b.Ecrit; });
  // Because the events are sorted first, the cut drops the latest ones. The stable sort keeps
  // events from the same second in the order they were made.
  if (p.Lignes > 0 && static_cast<std::int64_t>(evenements.size()) > valides) {
    evenements.resize(static_cast<std::size_t>(valides));
  }

  std::size_t suivant = 0;
  for (std::int32_t fichier = 0; fichier < p.Fichiers; ++fichier) {
    const bool dernier = fichier == p.Fichiers - 1;
    const std::int64_t finFichier = DebutMois(p.AnneeDebut, p.MoisDebut, fichier + 1);
    std::size_t fin = suivant;
    // A confirmation written after its month ends goes into the next file. The last file takes
    // everything that is left.
    while (fin < evenements.size() && (dernier || evenements[fin].Ecrit < finFichier)) {
      ++fin;
    }
    // Without rejects, an empty month gets no file. With rejects, every file is written.
    if (fin == suivant && !p.Rejets) {
      continue;
    }
    const std::string chemin =
        (std::filesystem::path(p.Repertoire) / NomFichier(p, fichier)).string();
    std::FILE* sortie = std::fopen(chemin.c_str(), "wb");
    if (sortie == nullptr) {
      erreur = "impossible d'écrire " + chemin + " : " + TexteErreurC(errno);
      return false;
    }
    std::string texte;
    if (p.Rejets) {
      texte += platform::Ansi("# Journal des alertes envoyées et lues\r\n");
      ++bilan.Rejets;
      ++bilan.Lignes;
    }
    const std::size_t milieu = suivant + (fin - suivant) / 2;
    // The loop runs to fin inclusive, so the bad pair is still written when the range is empty and
    // milieu equals fin.
    for (std::size_t i = suivant; i <= fin; ++i) {
      if (p.Rejets && i == milieu) {
        // A line cut while written, then a send date that no calendar has.
        std::string ligne;
        const TEvenement exemple{debut, debut, static_cast<std::int32_t>(i % stations.size()),
                                 false};
        AjouteLigne(ligne, exemple, stations[exemple.Station]);
        // Keeps the line up to the bracket plus three characters of the address, cutting the line
        // mid-field.
        texte.append(ligne, 0, ligne.find('[') + 4);
        texte += "\r\n";
        AjouteLigne(ligne.erase(), exemple, stations[exemple.Station]);
        // The send date becomes the 31st of April.
        ligne.replace(0, 5, "31/04");
        texte += ligne;
        bilan.Rejets += 2;
        bilan.Lignes += 2;
      }
      if (i == fin) {
        break;
      }
      AjouteLigne(texte, evenements[i], stations[evenements[i].Station]);
      ++bilan.Lignes;
      bilan.Vues += evenements[i].Vue ? 1 : 0;
      // Flushing past 1 MiB bounds the buffer. A failed write is caught by ferror after the last
      // write.
      if (texte.size() > (1 << 20)) {
        std::fwrite(texte.data(), 1, texte.size(), sortie);
        bilan.Octets += static_cast<std::int64_t>(texte.size());
        texte.clear();
      }
    }
    std::fwrite(texte.data(), 1, texte.size(), sortie);
    bilan.Octets += static_cast<std::int64_t>(texte.size());
    const bool ecrit = std::ferror(sortie) == 0;
    // errno is saved before fclose can change it. If only fclose fails, fclose's errno is
    // reported.
    const int numero = errno; // of the write that failed, if one did
    if (std::fclose(sortie) != 0 || !ecrit) {
      erreur = "impossible d'écrire " + chemin + " : " + TexteErreurC(ecrit ? errno : numero);
      return false;
    }
    ++bilan.Fichiers;
    // The next file starts at the first event not yet written.
    suivant = fin;
  }
  return true;
}
