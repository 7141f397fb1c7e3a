#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// What the checks of the command line share as monitoring plugins: one line "SERVICE STATE -
// message | performance data", the plugins' exit statuses, the thresholds -w and -c, and the
// overall limit -t.

// Exit statuses of a monitoring plugin.
inline constexpr int EtatOk = 0;
inline constexpr int EtatAvertissement = 1;
inline constexpr int EtatCritique = 2;
inline constexpr int EtatInconnu = 3;

/// The worse of two statuses, in the order of urgency: CRITICAL, WARNING, UNKNOWN, OK.
int PireEtat(int a, int b);

/// A threshold of a monitoring plugin: "[@]début:fin", where "10" stands for 0:10, "10:" for
/// 10 to infinity and "~:" for minus infinity. The bounds count as inside.
struct TPlage {
  double Debut = 0;
  double Fin = 0;
  bool Interieur = false; ///< "@": alert inside the range rather than outside
  /// True when the value calls for the alert of this threshold.
  bool Alerte(double valeur) const;
};

/// Reads a threshold; nothing when the text is not one (or its start lies after its end). Its
/// bounds are plain decimal numbers ("-2", "10.5"): "1e1" or "0x10" would not mean the same to
/// every reader of the performance data.
std::optional<TPlage> LitPlage(std::string_view texte);

/// Why the value of -w or -c is refused, in UTF-8.
std::string MessageSeuilInvalide(std::string_view nom, std::string_view valeur);

/// A threshold as the performance data carry it, written from its bounds: "10", "5:20", "10:",
/// "~:20", "@5:20".
std::string TextePlage(const TPlage& plage);

/// The status that a value calls for: CRITICAL when -c alerts, else WARNING when -w alerts,
/// else OK.
int EtatSeuils(double valeur, const std::optional<TPlage>& avertissement,
               const std::optional<TPlage>& critique);

/// The overall limit of a check without -t, in seconds, as the usual plugins have it.
inline constexpr std::int32_t DelaiTotalParDefaut = 10;

/// Reads the value of -t: whole seconds, from 1 to 2147483 (its milliseconds fit in 32 bits).
bool LitDelaiTotal(std::string_view texte, std::int32_t& secondes);

/// The name under which the plugins' long options count: "--warning" as "-w", "--critical",
/// "--timeout", "--help", "--version", "--verbose", "--hostname" and "--port" as their letter;
/// any other name as itself.
std::string NomCommunSupervision(const std::string& nom);

/// Reads a duration: a whole number followed by its unit, s, m, h or j ("90s", "15m", "2h",
/// "3j"), up to 100 000 days.
bool LitDuree(std::string_view texte, std::int64_t& secondes);

/// A duration for a reader, in its two largest units that are not zero: "3 j 2 h", "2 h 1 s",
/// "15 min".
std::string TexteDuree(std::int64_t secondes);

/// The local date and time now, in days since 30/12/1899 as the traces' dates are read.
double MaintenantLocal();

/// Makes MaintenantLocal give this date from now on; nothing gives the system's clock back.
void FixeMaintenantLocal(std::optional<double> dateHeure);

/// A text of a peer or of the system (Windows-1252) for the plugin's line, in UTF-8: no "|" (it
/// would start the performance data), no line break, control characters as "?".
std::string TexteSupervision(std::string_view ansi);

/// One value of the performance data: 'label'=value[unit];[warn];[crit];[min];[max].
struct TPerformance {
  std::string Etiquette;
  std::string Valeur;
  std::string Unite;
  std::string Avertissement, Critique, Minimum, Maximum;
};

/// A line after the plugin's first (the details of -vv and -vvv), UTF-8: no "|", no line break,
/// control characters as "?".
std::string LigneDetailSupervision(std::string_view message);

/// A duration in seconds for the performance data, to the microsecond: "0.012345".
std::string TexteSecondes(double secondes);

/// The plugin's one line, without its line end: "SERVICE STATE - message", then " | " and the
/// performance data when there is some. The message is UTF-8; whatever it holds, the line stays
/// one line and its "|" is the only one.
std::string LigneSupervision(std::string_view service, int etat, std::string_view message,
                             const std::vector<TPerformance>& performances = {});

/// Bounds a check whose work cannot be cut from inside (reading a trace directory over the
/// network) while it lives: when the check has not ended after secondes, the plugin's line says
/// UNKNOWN with the reason and the process ends with that status, whatever it was doing.
class TLimiteDureeSupervision {
public:
  TLimiteDureeSupervision(std::string_view service, std::int32_t secondes);
  ~TLimiteDureeSupervision();
  TLimiteDureeSupervision(const TLimiteDureeSupervision&) = delete;
  TLimiteDureeSupervision& operator=(const TLimiteDureeSupervision&) = delete;

  /// The plugin's line is out with this status: what the check still does (a write of the
  /// cache) is abandoned at the limit, and the process then ends with this status, saying
  /// nothing more.
  void Resultat(int etat);

private:
  std::mutex FVerrou;
  std::condition_variable FFin;
  bool FTermine = false;
  int FResultat = -1;
  std::thread FSurveillance;
};
