#include "app/Supervision.h"

#include "app/Sortie.h"
#include "platform/Console.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// A finite decimal number, nothing around it.
bool LitDecimal(std::string_view texte, double& valeur) {
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return erreur == std::errc() && fin == texte.data() + texte.size() && !texte.empty() &&
         std::isfinite(valeur);
}

// The rank of a status in the order of urgency.
int Urgence(int etat) {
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
  return Urgence(a) >= Urgence(b) ? a : b;
}

std::optional<TPlage> LitPlage(std::string_view texte) {
  TPlage plage;
  if (texte.starts_with('@')) {
    plage.Interieur = true;
    texte.remove_prefix(1);
  }
  const std::size_t deuxPoints = texte.find(':');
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

bool TPlage::Alerte(double valeur) const {
  const bool dedans = valeur >= Debut && valeur <= Fin;
  return Interieur ? dedans : !dedans;
}

int EtatSeuils(double valeur, const std::optional<TPlage>& avertissement,
               const std::optional<TPlage>& critique) {
  if (critique && critique->Alerte(valeur)) {
    return EtatCritique;
  }
  if (avertissement && avertissement->Alerte(valeur)) {
    return EtatAvertissement;
  }
  return EtatOk;
}

bool EstOptionDelaiTotal(std::string_view nom) {
  return nom == "-t" || nom == "--timeout";
}

bool LitDelaiTotal(std::string_view texte, std::int32_t& secondes) {
  constexpr std::int32_t kMaximum = std::numeric_limits<std::int32_t>::max() / 1000;
  std::int32_t lu = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), lu);
  if (erreur != std::errc() || fin != texte.data() + texte.size() || lu < 1 || lu > kMaximum) {
    return false;
  }
  secondes = lu;
  return true;
}

std::string TexteSupervision(std::string_view ansi) {
  std::string texte(ansi);
  for (char& c : texte) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (c == '|') {
      c = '/';
    }
  }
  return TexteTerminal(texte);
}

std::string TexteSecondes(double secondes) {
  char tampon[32];
  std::snprintf(tampon, sizeof tampon, "%.6f", secondes);
  return tampon;
}

std::string LigneSupervision(std::string_view service, int etat, std::string_view message,
                             const std::vector<TPerformance>& performances) {
  static constexpr const char* kMots[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  std::string ligne = std::string(service) + " " +
                      kMots[etat >= EtatOk && etat <= EtatInconnu ? etat : EtatInconnu] + " - ";
  // Texts of the command line (a file's name) reach the message too: whatever comes in, one
  // line, and the performance data start at the only "|".
  for (const char c : message) {
    const auto octet = static_cast<unsigned char>(c);
    ligne += c == '|' ? '/' : c == '\r' || c == '\n' ? ' ' : octet < 32 || octet == 127 ? '?' : c;
  }
  for (std::size_t i = 0; i < performances.size(); ++i) {
    const TPerformance& p = performances[i];
    ligne += i == 0 ? " | " : " ";
    ligne += p.Etiquette + "=" + p.Valeur + p.Unite + ";" + p.Avertissement + ";" + p.Critique +
             ";" + p.Minimum + ";" + p.Maximum;
  }
  return ligne;
}

TLimiteDureeSupervision::TLimiteDureeSupervision(std::string_view service, std::int32_t secondes) {
  std::string ligne =
      LigneSupervision(service, EtatInconnu,
                       "pas de résultat au bout de " + std::to_string(secondes) + " s (-t)") +
      "\n";
  FSurveillance = std::thread([this, ligne = std::move(ligne), secondes] {
    std::unique_lock verrou(FVerrou);
    if (FFin.wait_for(verrou, std::chrono::seconds(secondes), [this] { return FTermine; })) {
      return;
    }
    if (FResultat >= 0) {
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
    FTermine = true;
  }
  FFin.notify_one();
  FSurveillance.join();
}
