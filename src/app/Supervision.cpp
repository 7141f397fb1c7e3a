/*
 * Shared pieces of the monitoring-plugin checks: reading and writing the -w and -c ranges, the -t
 * limit and durations, turning a measured value into a status, and building the one output line
 * with its performance data. Texts bound for that line go through AjouteTexteLigne or
 * TexteSupervision, so that no "|" or line break lands outside the performance part.
 * MaintenantLocal gives the local time on the traces' day scale, and tests can fix it with
 * FixeMaintenantLocal. TLimiteDureeSupervision runs a watcher thread that ends the process if the
 * check outlives its limit.
 */
#include "app/Supervision.h"

#include "app/Options.h"
#include "app/Sortie.h"
#include "platform/Console.h"
#include "trace/AnalyseLigneAlerte.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <utility>

namespace {

// A plain decimal number, nothing around it: an optional minus, digits, an optional point
// followed by digits.
bool LitDecimal(std::string_view texte, double& valeur) {
  // Only "-" is skipped, so "+5" is refused; a lone "-" or a leading "." leaves no digits and is
  // refused too.
  std::size_t i = texte.starts_with('-') ? 1 : 0;
  const std::size_t debutChiffres = i;
  while (i < texte.size() && texte[i] >= '0' && texte[i] <= '9') {
    ++i;
  }
  if (i == debutChiffres) {
    return false;
  }
  if (i < texte.size() && texte[i] == '.') {
    const std::size_t apresPoint = ++i;
    while (i < texte.size() && texte[i] >= '0' && texte[i] <= '9') {
      ++i;
    }
    // A point needs digits after it: "5." is refused, "5.0" is accepted.
    if (i == apresPoint) {
      return false;
    }
  }
  if (i != texte.size()) {
    return false;
  }
  // The shape is checked first, so from_chars only converts; a digit string too large for a double
  // fails with an out-of-range error and is refused.
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return erreur == std::errc() && fin == texte.data() + texte.size() && std::isfinite(valeur);
}

// A bound for the performance data: the shortest plain decimal that reads back as the same
// number.
std::string TexteBorne(double valeur) {
  char tampon[400];
  const auto [fin, erreur] =
      std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::fixed);
  return erreur == std::errc() ? std::string(tampon, fin) : std::string();
}

// Copies a message into a plugin's line: "|" as "/", line breaks as blanks, control
// characters as "?".
void AjouteTexteLigne(std::string& ligne, std::string_view message) {
  for (const char c : message) {
    const auto octet = static_cast<unsigned char>(c);
    // Tested in this order, so CR and LF become blanks rather than "?"; bytes from 128 up pass
    // unchanged.
    ligne += c == '|' ? '/' : c == '\r' || c == '\n' ? ' ' : octet < 32 || octet == 127 ? '?' : c;
  }
}

// A fixed "now" for the tests; none means the system's clock.
std::optional<double> gMaintenantFixe;

// The rank of a status in the order of urgency.
int Urgence(int etat) {
  // A status outside the four plugin codes ranks the same as OK.
  switch (etat) {
  case EtatCritique:
    return 3;
  case EtatAvertissement:
    return 2;
  case EtatInconnu:
    return 1;
  default:
    return 0;
  }
}

} // namespace

int PireEtat(int a, int b) {
  // On a tie the first argument wins; PireEtat(EtatInconnu, EtatAvertissement) gives WARNING,
  // which ranks 2 against 1.
  return Urgence(a) >= Urgence(b) ? a : b;
}

std::optional<TPlage> LitPlage(std::string_view texte) {
  TPlage plage;
  if (texte.starts_with('@')) {
    plage.Interieur = true;
    texte.remove_prefix(1);
  }
  const std::size_t deuxPoints = texte.find(':');
  // Without a colon the whole text is the end and Debut keeps 0, so "10" reads as 0 to 10.
  std::string_view debut, fin = texte;
  if (deuxPoints != std::string_view::npos) {
    debut = texte.substr(0, deuxPoints);
    fin = texte.substr(deuxPoints + 1);
    if (debut == "~") {
      plage.Debut = -std::numeric_limits<double>::infinity();
    } else if (!LitDecimal(debut, plage.Debut)) {
      return std::nullopt;
    }
  }
  // An empty end after a colon means plus infinity ("10:", "~:"); an empty start (":5") or an
  // empty text fails in LitDecimal.
  if (fin.empty() && deuxPoints != std::string_view::npos) {
    plage.Fin = std::numeric_limits<double>::infinity();
  } else if (!LitDecimal(fin, plage.Fin)) {
    return std::nullopt;
  }
  if (plage.Debut > plage.Fin) {
    return std::nullopt;
  }
  return plage;
}

std::string MessageSeuilInvalide(std::string_view nom, std::string_view valeur) {
  return "seuil invalide pour " + std::string(nom) + " : « " + std::string(valeur) +
         " » (plage [@]début:fin de nombres décimaux, par exemple 10, 80:, 5:20, @5:20, ~:20)";
}

std::string TextePlage(const TPlage& plage) {
  std::string texte = plage.Interieur ? "@" : "";
  // A start of 0 is left out: {0,10} gives "10", {-inf,20} gives "~:20", {5,20} gives "5:20".
  if (std::isinf(plage.Debut)) {
    texte += "~:";
  } else if (plage.Debut != 0) {
    texte += TexteBorne(plage.Debut) + ":";
  }
  if (!std::isinf(plage.Fin)) {
    texte += TexteBorne(plage.Fin);
  } else if (!std::isinf(plage.Debut) && plage.Debut == 0) {
    texte += "0:";
  }
  return texte;
}

bool TPlage::Alerte(double valeur) const {
  // Both bounds count as inside: for 0:10, the value 10 gives no alert and 10.5 does; with "@",
  // the value 10 alerts.
  const bool dedans = valeur >= Debut && valeur <= Fin;
  return Interieur ? dedans : !dedans;
}

int EtatSeuils(double valeur, const std::optional<TPlage>& avertissement,
               const std::optional<TPlage>& critique) {
  // Critical is tested first, so a value that both thresholds alert on is CRITICAL.
  if (critique && critique->Alerte(valeur)) {
    return EtatCritique;
  }
  if (avertissement && avertissement->Alerte(valeur)) {
    return EtatAvertissement;
  }
  return EtatOk;
}

bool LitDelaiTotal(std::string_view texte, std::int32_t& secondes) {
  // 2147483647 / 1000 = 2147483, so the limit in milliseconds still fits in int32.
  constexpr std::int32_t kMaximum = std::numeric_limits<std::int32_t>::max() / 1000;
  std::int32_t lu = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), lu);
  // from_chars accepts no "+" and no leading blank; 0, negative numbers and trailing text are
  // refused.
  if (erreur != std::errc() || fin != texte.data() + texte.size() || lu < 1 || lu > kMaximum) {
    return false;
  }
  secondes = lu;
  return true;
}

std::string NomCommunSupervision(const std::string& nom) {
  static constexpr std::pair<std::string_view, std::string_view> kSynonymes[] = {
      {"--warning", "-w"}, {"--critical", "-c"}, {"--timeout", "-t"},  {"--help", "-h"},
      {"--version", "-V"}, {"--verbose", "-v"},  {"--hostname", "-H"}, {"--port", "-p"},
  };
  for (const auto& [long_, court] : kSynonymes) {
    if (nom == long_) {
      return std::string(court);
    }
  }
  return nom;
}

bool LitDuree(std::string_view texte, std::int64_t& secondes) {
  if (texte.size() < 2) {
    return false;
  }
  std::int64_t unite = 0;
  switch (texte.back()) {
  case 's':
    unite = 1;
    break;
  case 'm':
    unite = 60;
    break;
  case 'h':
    unite = 3600;
    break;
  case 'j':
    unite = 86400;
    break;
  default:
    return false;
  }
  std::int64_t nombre = 0;
  // The bound shrinks as the unit grows, so every accepted value is at most 100 000 days (8 640
  // 000 000 s) and nombre * unite cannot overflow.
  if (!LitNombre<std::int64_t>(texte.substr(0, texte.size() - 1), 0,
                               std::int64_t{100000} * 86400 / unite, nombre)) {
    return false;
  }
  secondes = nombre * unite;
  return true;
}

std::string TexteDuree(std::int64_t secondes) {
  static constexpr std::pair<std::int64_t, const char*> kUnites[] = {
      {86400, "j"}, {3600, "h"}, {60, "min"}, {1, "s"}};
  std::string texte;
  int parties = 0;
  // Each unit takes its share and passes the rest on; zero parts are skipped and writing stops
  // after two: 90061 gives "1 j 1 h", and 3601 gives "1 h 1 s".
  for (const auto& [duree, nom] : kUnites) {
    const std::int64_t n = secondes / duree;
    secondes %= duree;
    if (n > 0 && parties < 2) {
      if (!texte.empty()) {
        texte += ' ';
      }
      texte += std::to_string(n);
      texte += ' ';
      texte += nom;
      ++parties;
    }
  }
  // Zero and negative durations produce no part.
  return texte.empty() ? "0 s" : texte;
}

double MaintenantLocal() {
  if (gMaintenantFixe) {
    return *gMaintenantFixe;
  }
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &maintenant);
#else
  localtime_r(&maintenant, &local);
#endif
  // Written as the traces write their dates and read back by the same reader.
  char texte[32];
  // The text carries whole seconds only, so the result holds no fraction of a second.
  std::strftime(texte, sizeof texte, "%d/%m/%Y %H:%M:%S", &local);
  double dateHeure = 0;
  TexteVersDateHeure(texte, dateHeure);
  return dateHeure;
}

void FixeMaintenantLocal(std::optional<double> dateHeure) {
  gMaintenantFixe = dateHeure;
}

std::string TexteSupervision(std::string_view ansi) {
  std::string texte(ansi);
  for (char& c : texte) {
    // Replaced before TexteTerminal, which would turn line breaks into "?" and would keep "|".
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (c == '|') {
      c = '/';
    }
  }
  return TexteTerminal(texte);
}

std::string LigneDetailSupervision(std::string_view message) {
  std::string ligne;
  AjouteTexteLigne(ligne, message);
  return ligne;
}

std::string TexteSecondes(double secondes) {
  char tampon[32];
  std::snprintf(tampon, sizeof tampon, "%.6f", secondes);
  return tampon;
}

std::string LigneSupervision(std::string_view service, int etat, std::string_view message,
                             const std::vector<TPerformance>& performances) {
  static constexpr const char* kMots[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  // A status outside 0 to 3 is written as UNKNOWN.
  std::string ligne = std::string(service) + " " +
                      kMots[etat >= EtatOk && etat <= EtatInconnu ? etat : EtatInconnu] + " - ";
  // Texts of the command line (a file's name) reach the message too: whatever comes in, one
  // line, and the performance data start at the only "|".
  AjouteTexteLigne(ligne, message);
  for (std::size_t i = 0; i < performances.size(); ++i) {
    const TPerformance& p = performances[i];
    // The first value opens the performance part with " | ", and later ones follow a blank: "SVC
    // OK - m | a=1;;;; b=2;;;;".
    ligne += i == 0 ? " | " : " ";
    ligne += p.Etiquette + "=" + p.Valeur + p.Unite + ";" + p.Avertissement + ";" + p.Critique +
             ";" + p.Minimum + ";" + p.Maximum;
  }
  return ligne;
}

TLimiteDureeSupervision::TLimiteDureeSupervision(std::string_view service, std::int32_t secondes) {
  // Built before the thread starts, so at the limit the watcher only writes bytes that are already
  // there.
  std::string ligne =
      LigneSupervision(service, EtatInconnu,
                       "pas de résultat au bout de " + std::to_string(secondes) + " s (-t)") +
      "\n";
  // The thread uses FVerrou, FFin, FTermine and FResultat, which are declared before FSurveillance
  // and so exist before it starts.
  FSurveillance = std::thread([this, ligne = std::move(ligne), secondes] {
    std::unique_lock verrou(FVerrou);
    // The predicate covers spurious wakeups and a notify sent before the wait; true means the
    // destructor ran first, and the thread returns without ending the process.
    if (FFin.wait_for(verrou, std::chrono::seconds(secondes), [this] { return FTermine; })) {
      return;
    }
    if (FResultat >= 0) {
      // std::_Exit runs no destructors or atexit handlers and flushes no stdio, so whatever the
      // check is still doing is dropped.
      std::_Exit(FResultat);
    }
    // Written past the stream of the check, which may be halfway through its own line.
    platform::WriteStandardStream(platform::StandardStream::Output, ligne);
    std::_Exit(EtatInconnu);
  });
}

void TLimiteDureeSupervision::Resultat(int etat) {
  const std::lock_guard verrou(FVerrou);
  FResultat = etat;
}

TLimiteDureeSupervision::~TLimiteDureeSupervision() {
  {
    std::lock_guard verrou(FVerrou);
    // Set under the lock before the notify, so the watcher cannot miss it between its check and
    // its wait.
    FTermine = true;
  }
  FFin.notify_one();
  // Joined so that the thread never outlives the members it uses.
  FSurveillance.join();
}
