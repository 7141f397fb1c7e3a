/*
 * Writes a self-contained French HTML report from a TRapportAlertes. EcritPageRapport writes the
 * head and styles, then five sections in page order (summary, months, curves, stations, alerts),
 * then the sorting script. Charts are inline SVG built from shared helpers: the TCadre frame, the
 * horizontal grid, and the functions that pick axis steps. Tables are made with Entete and
 * CelluleNombre, whose data-cle and data-v attributes are what the script and other readers use.
 * The exported formatters give French text, with fine and no-break spaces and a decimal comma, and
 * every text from the traces goes through TexteHtml or TexteHtmlUtf8 before it is written.
 */
#include "app/PageRapport.h"

#include "app/Sortie.h"
#include "platform/Ansi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr const char* kEspaceFine = "\xE2\x80\xAF"; // narrow no-break space
constexpr const char* kEspaceInsecable = "\xC2\xA0";
constexpr const char* kTiret = "\xE2\x80\x94"; // em dash: no figure

constexpr const char* kNomsMois[] = {"janvier",   "février", "mars",     "avril",
                                     "mai",       "juin",    "juillet",  "août",
                                     "septembre", "octobre", "novembre", "décembre"};

// The page's styles: screen first, then what printing changes. No chart, row or headline is
// cut between two pages. On screen the browser lays out a section only when it comes into view:
// with thousands of alerts the page shows four times sooner; such a section clips what passes
// its edges, so the texts of the traces wrap anywhere in their cells and a table still too wide
// scrolls.
constexpr const char* kStyles = R"(
:root { --encre: #1b1f24; --pale: #5b6470; --trait: #d0d5db; --fond: #f4f6f8;
        --serie1: #1f5fa8; --serie2: #c2571a; }
* { box-sizing: border-box; }
body { font: 15px/1.45 "DejaVu Sans", "Segoe UI", Arial, sans-serif; color: var(--encre);
       margin: 0 auto; max-width: 1000px; padding: 1.5em; }
h1 { font-size: 1.7em; margin: 0 0 .2em; }
h2 { font-size: 1.3em; margin: 1.8em 0 .6em; border-bottom: 2px solid var(--trait); }
h3 { font-size: 1.05em; margin: 1.4em 0 .4em; }
p.sous-titre { color: var(--pale); margin: 0 0 1em; }
dl.chiffres { display: grid; grid-template-columns: repeat(auto-fill, minmax(180px, 1fr));
              gap: .6em; margin: 0; }
dl.chiffres div { background: var(--fond); border-radius: 6px; padding: .6em .8em; }
dl.chiffres dt { color: var(--pale); font-size: .85em; }
dl.chiffres dd { margin: 0; font-size: 1.35em; font-weight: bold; }
dl.chiffres div.large { grid-column: span 2; }
dl.chiffres div.large dd { font-size: 1.1em; }
figure { margin: 1em 0; }
figcaption { color: var(--pale); font-size: .9em; }
svg { width: 100%; height: auto; max-width: 760px; display: block; }
svg text { font: 11px "DejaVu Sans", Arial, sans-serif; fill: var(--encre); }
svg .grille { stroke: var(--trait); stroke-width: 1; }
svg .axe { stroke: var(--pale); stroke-width: 1; }
svg .barre { fill: var(--serie1); }
svg .serie1 { stroke: var(--serie1); fill: none; stroke-width: 2.5; }
svg .serie2 { stroke: var(--serie2); fill: none; stroke-width: 2.5; stroke-dasharray: 6 4; }
svg .point1 { fill: var(--serie1); }
table { border-collapse: collapse; width: 100%; margin: .5em 0 1em; font-size: .9em; }
caption { text-align: left; color: var(--pale); padding: .3em 0; }
th, td { padding: .3em .6em; border-bottom: 1px solid var(--trait); text-align: left;
         vertical-align: top; }
th { background: var(--fond); }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.t { overflow-wrap: anywhere; min-width: 4.5em; }
td.d { min-width: 8em; }
th button { font: inherit; font-weight: bold; border: 0; background: none; padding: 0;
            cursor: pointer; color: inherit; text-align: inherit; }
th[aria-sort=ascending] button::after { content: " \25B2"; }
th[aria-sort=descending] button::after { content: " \25BC"; }
p.note { color: var(--pale); font-size: .9em; }
@media screen {
  section { content-visibility: auto; contain-intrinsic-size: auto 1200px; overflow-x: auto; }
}
@media print {
  body { max-width: none; padding: 0; font-size: 11pt; }
  @page { size: A4; margin: 15mm; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  h2, h3 { break-after: avoid; }
  figure, svg, tr, dl.chiffres div, caption { break-inside: avoid; }
  thead { display: table-header-group; }
  /* The header that each page repeats is drawn without its buttons' contents: the text then
     stands in the cell itself. */
  th button { display: contents; }
  th[aria-sort] button::after { content: ""; }
}
)";

// Sorting by a click on a column heading; the tables read the same without it. A cell's
// data-v, when present, is what it sorts by; otherwise its text, read as a date of the traces,
// a French number or plain text.
constexpr const char* kScript = R"(
(function () {
  function cle(cellule) {
    var v = cellule.getAttribute('data-v');
    var t = v !== null ? v : cellule.textContent;
    var d = /^(\d\d)\/(\d\d)\/(\d{4}) (\d\d):(\d\d):(\d\d)$/.exec(t);
    if (d) { return d[3] + d[2] + d[1] + d[4] + d[5] + d[6]; }
    var n = t.replace(/[\s\u202f\u00a0%]/g, '').replace(',', '.');
    return n !== '' && isFinite(n) ? parseFloat(n) : t;
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.triable'), function (table) {
    var entetes = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(entetes, function (entete, colonne) {
      var bouton = document.createElement('button');
      bouton.type = 'button';
      while (entete.firstChild) { bouton.appendChild(entete.firstChild); }
      entete.appendChild(bouton);
      bouton.addEventListener('click', function () {
        var croissant = entete.getAttribute('aria-sort') !== 'ascending';
        Array.prototype.forEach.call(entetes, function (e) { e.removeAttribute('aria-sort'); });
        entete.setAttribute('aria-sort', croissant ? 'ascending' : 'descending');
        var corps = table.tBodies[0];
        var lignes = Array.prototype.slice.call(corps.rows);
        lignes.sort(function (a, b) {
          var x = cle(a.cells[colonne]), y = cle(b.cells[colonne]);
          var r = typeof x === 'number' && typeof y === 'number' ? x - y
                : String(x).localeCompare(String(y), 'fr');
          return croissant ? r : -r;
        });
        lignes.forEach(function (l) { corps.appendChild(l); });
      });
    });
  });
})();
)";

// How many stations each of the "never" and "rarely" tables shows at most: the page stays
// small whatever the number of stations; `alertes stations` gives them all.
constexpr std::size_t kStationsParTable = 50;

// Used for SVG coordinates, which need a dot. The value keeps one decimal, and ".0" is dropped:
// 12.0 gives "12", 12.34 gives "12.3" and 0.0 gives "0".
std::string Nombre(double valeur) {
  char tampon[32];
  std::snprintf(tampon, sizeof tampon, "%.1f", valeur);
  std::string texte = tampon;
  if (texte.size() > 2 && texte.ends_with(".0")) {
    texte.resize(texte.size() - 2);
  }
  return texte;
}

// m.Mois must be 1 to 12 because it indexes kNombsMois from 0; a Mois of 3 gives "mars" followed
// by the year.
std::string MoisTexte(const TMoisRapport& m) {
  return std::string(kNomsMois[m.Mois - 1]) + " " + std::to_string(m.Annee);
}

// Zero-padded month and four-digit year, short enough to fit under a chart column.
std::string MoisCourt(const TMoisRapport& m) {
  char tampon[16];
  std::snprintf(tampon, sizeof tampon, "%02d/%04d", m.Mois, m.Annee);
  return tampon;
}

// DateCivile turns a day count into a civil date, and the result is written as "dd/mm/yyyy".
std::string JourTexte(std::int64_t jours) {
  const TDateCivile date = DateCivile(jours);
  char tampon[32];
  std::snprintf(tampon, sizeof tampon, "%02lld/%02lld/%04lld", static_cast<long long>(date.Jour),
                static_cast<long long>(date.Mois), static_cast<long long>(date.Annee));
  return tampon;
}

// A decimal number with the French decimal comma.
std::string Decimal(double valeur) {
  std::string texte = Nombre(valeur);
  std::replace(texte.begin(), texte.end(), '.', ',');
  return texte;
}

// A short duration for an axis: "30 s", "5 min", "1,5 h", "1 j".
std::string DureeAxe(std::int64_t secondes) {
  // The unit is the largest one the duration reaches: 45 gives "45 s", 90 gives "1,5 min" and 5400
  // gives "1,5 h".
  if (secondes < 60) {
    return std::to_string(secondes) + kEspaceInsecable + "s";
  }
  if (secondes < 3600) {
    return Decimal(static_cast<double>(secondes) / 60) + kEspaceInsecable + "min";
  }
  if (secondes < 86400) {
    return Decimal(static_cast<double>(secondes) / 3600) + kEspaceInsecable + "h";
  }
  return Decimal(static_cast<double>(secondes) / 86400) + kEspaceInsecable + "j";
}

// With no delay the data-v is empty, so CelluleNombre omits the attribute and the script sorts by
// the dash text.
std::string DonneeDelai(const std::optional<std::int64_t>& delai) {
  return delai ? std::to_string(*delai) : std::string();
}

// The drawing area of every chart, in the units of its view box.
struct TCadre {
  // The margins leave room for the labels: Gauche for the value labels and Bas for the month
  // labels or the legend. With the defaults the plot spans x 62 to 704 and y 14 to 204.
  double Largeur = 720, Hauteur = 250;
  double Gauche = 62, Droite = 16, Haut = 14, Bas = 46;
  double X0() const { return Gauche; }
  double X1() const { return Largeur - Droite; }
  // SVG y grows downward, so a larger value gets a smaller y, and Y0 is greater than Y1.
  double Y0() const { return Hauteur - Bas; } // the bottom of the plot
  double Y1() const { return Haut; }
};

// The title and desc ids are what aria-labelledby points to, so the id must be unique in the page.
// titre and description are written as given, so callers pass text that is already escaped.
void OuvreSvg(std::ostream& out, const std::string& id, const std::string& titre,
              const std::string& description, const TCadre& cadre) {
  out << "<svg id=\"" << id << "\" viewBox=\"0 0 " << cadre.Largeur << ' ' << cadre.Hauteur
      << "\" role=\"img\" aria-labelledby=\"" << id << "-titre " << id
      << "-desc\" xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"" << id << "-titre\">" << titre
      << "</title>\n<desc id=\"" << id << "-desc\">" << description << "</desc>\n";
}

// Horizontal grid lines with their labels at the given values of an axis from 0 to maximum.
void GrilleY(std::ostream& out, const TCadre& cadre, double maximum,
             const std::vector<std::pair<double, std::string>>& graduations) {
  for (const auto& [valeur, texte] : graduations) {
    // Example with maximum 100 and value 25: 204 - 190 × 0.25 = 156.5. Every caller passes a
    // maximum above zero, because the divisions here and in the bars depend on it.
    const double y = cadre.Y0() - (cadre.Y0() - cadre.Y1()) * valeur / maximum;
    out << "<line class=\"grille\" x1=\"" << cadre.X0() << "\" x2=\"" << cadre.X1() << "\" y1=\""
        << Nombre(y) << "\" y2=\"" << Nombre(y) << "\"/><text x=\"" << cadre.X0() - 6 << "\" y=\""
        << Nombre(y + 4) << "\" text-anchor=\"end\">" << texte << "</text>\n";
  }
  // The axis is drawn after the grid, so it lies over the zero grid line.
  out << "<line class=\"axe\" x1=\"" << cadre.X0() << "\" x2=\"" << cadre.X1() << "\" y1=\""
      << cadre.Y0() << "\" y2=\"" << cadre.Y0() << "\"/>\n";
}

// Round steps for an axis of counts, and for one of durations.
double PasNombres(double maximum) {
  // Multiplying by 2, 2.5 and 2 in turn gives 1, 2, 5, 10, 20, 50 and so on, stopping at the first
  // step that cuts the axis into at most five parts. For a maximum of 37 the steps are 1, 2, 5,
  // then 10 (3.7 parts), which is returned.
  double pas = 1;
  while (maximum / pas > 5) {
    for (double facteur : {2.0, 2.5, 2.0}) { // 1, 2, 5, 10, 20, 50...
      pas *= facteur;
      if (maximum / pas <= 5) {
        break;
      }
    }
  }
  return pas;
}

// Picks the smallest listed step for which five steps reach the maximum: 1000 s gives 300, because
// 600 is too short and 1500 is enough. Above five weeks the step is rounded up to whole weeks: 5
// 000 000 s gives two weeks.
std::int64_t PasDurees(std::int64_t maximum) {
  constexpr std::int64_t kPas[] = {15,   30,   60,    120,   300,   600,   900,    1800,
                                   3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
  for (std::int64_t pas : kPas) {
    if (maximum <= 5 * pas) {
      return pas;
    }
  }
  return (maximum / 5 / 604800 + 1) * 604800;
}

// The month labels under the bars or points; one in every few when they would overlap.
void EtiquettesMois(std::ostream& out, const TCadre& cadre, const std::vector<TMoisRapport>& mois,
                    double largeurColonne) {
  // Labels are kept at least about 52 units apart. With 24 months a column is 26.75 wide, so every
  // second month is labelled; with 6 months every month is.
  const std::size_t tous = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil(52 / std::max(largeurColonne, 1.0))));
  for (std::size_t i = 0; i < mois.size(); i += tous) {
    const double x = cadre.X0() + largeurColonne * (static_cast<double>(i) + 0.5);
    out << "<text x=\"" << Nombre(x) << "\" y=\"" << cadre.Y0() + 16 << "\" text-anchor=\"middle\">"
        << MoisCourt(mois[i]) << "</text>\n";
  }
}

// A chart with one value per month: bars, or a line with its points (a month without a value
// breaks the line).
void GraphiqueMensuel(std::ostream& out, const std::string& id, const std::string& titre,
                      const std::string& description, const std::vector<TMoisRapport>& mois,
                      const std::vector<std::optional<double>>& valeurs, bool barres,
                      double maximum,
                      const std::vector<std::pair<double, std::string>>& graduations) {
  const TCadre cadre;
  OuvreSvg(out, id, titre, description, cadre);
  GrilleY(out, cadre, maximum, graduations);
  // Each month gets an equal column. The max with 1 avoids dividing by zero when mois is empty.
  const double colonne =
      (cadre.X1() - cadre.X0()) / static_cast<double>(std::max<std::size_t>(1, mois.size()));
  const auto y = [&](double v) { return cadre.Y0() - (cadre.Y0() - cadre.Y1()) * v / maximum; };
  std::string trace;
  for (std::size_t i = 0; i < mois.size(); ++i) {
    const double centre = cadre.X0() + colonne * (static_cast<double>(i) + 0.5);
    // A missing value writes out the line segment so far and starts a new one, so the line breaks
    // at the gap; in bar mode the month simply has no bar.
    if (!valeurs[i]) {
      if (!trace.empty()) {
        out << "<polyline class=\"serie1\" points=\"" << trace << "\"/>\n";
        trace.clear();
      }
      continue;
    }
    const double v = *valeurs[i];
    if (barres) {
      // A bar takes 70% of its column, centred, and is never narrower than one unit.
      const double largeur = std::max(1.0, colonne * 0.7);
      out << "<rect class=\"barre\" x=\"" << Nombre(centre - largeur / 2) << "\" y=\""
          << Nombre(y(v)) << "\" width=\"" << Nombre(largeur) << "\" height=\""
          << Nombre(cadre.Y0() - y(v)) << "\"/>\n";
    } else {
      // Points build up into the current polyline, while each circle is written at once, so a
      // month alone between two gaps still shows as a dot.
      trace += (trace.empty() ? "" : " ") + Nombre(centre) + "," + Nombre(y(v));
      out << "<circle class=\"point1\" cx=\"" << Nombre(centre) << "\" cy=\"" << Nombre(y(v))
          << "\" r=\"3\"/>\n";
    }
  }
  // Writes the last segment, which no gap ended.
  if (!trace.empty()) {
    out << "<polyline class=\"serie1\" points=\"" << trace << "\"/>\n";
  }
  EtiquettesMois(out, cadre, mois, colonne);
  out << "</svg>\n";
}

// Ticks at 0, 25, 50, 75 and 100 for axes whose maximum is 100.
std::vector<std::pair<double, std::string>> GraduationsPourcent() {
  std::vector<std::pair<double, std::string>> g;
  for (int p = 0; p <= 100; p += 25) {
    g.emplace_back(p, std::to_string(p) + kEspaceInsecable + "%");
  }
  return g;
}

// Where a time since sending falls on the logarithmic axis from one minute to one day.
double XLog(const TCadre& cadre, std::int64_t secondes) {
  // Base-1440 logarithm of the time in minutes: 60 s falls on X0, 86400 s on X1, and 3600 s at
  // about 0.56 of the width. A time under a minute would fall left of the frame.
  const double part = std::log(static_cast<double>(secondes) / 60.0) / std::log(1440.0);
  return cadre.X0() + (cadre.X1() - cadre.X0()) * part;
}

void Courbe(std::ostream& out, const TCadre& cadre, const char* classe,
            const std::array<std::int64_t, kNombreInstants>& parts) {
  out << "<polyline class=\"" << classe << "\" points=\"";
  for (std::size_t i = 0; i < kNombreInstants; ++i) {
    // parts are in hundredths of a percent: 10000 reaches the top Y1 and 5000 the middle.
    const double y =
        cadre.Y0() - (cadre.Y0() - cadre.Y1()) * static_cast<double>(parts[i]) / 10000.0;
    out << (i ? " " : "") << Nombre(XLog(cadre, kInstantsCourbe[i])) << ',' << Nombre(y);
  }
  out << "\"/>\n";
}

void Legende(std::ostream& out, const TCadre& cadre, double x, const char* classe,
             const std::string& texte) {
  // The legend sits in the bottom margin, 10 units above the edge: a 28-unit sample of the line
  // style, then its text.
  const double y = cadre.Hauteur - 10;
  out << "<line class=\"" << classe << "\" x1=\"" << x << "\" x2=\"" << x + 28 << "\" y1=\""
      << y - 4 << "\" y2=\"" << y - 4 << "\"/><text x=\"" << x + 34 << "\" y=\"" << y << "\">"
      << texte << "</text>\n";
}

// One header cell; cle names the figure for whoever reads the page's data (the JSON key of
// `stations` where there is one).
void Entete(std::ostream& out, const char* texte, const char* cle, bool nombre) {
  // In tables of class triable, the script later moves this cell's content into a button.
  out << "<th scope=\"col\"" << (nombre ? " class=\"n\"" : "") << " data-cle=\"" << cle << "\">"
      << texte << "</th>";
}

// donnee is given when the shown text would not sort by value. "1 h 05 min" would sort as text,
// while its data-v in seconds sorts as a number. Without donnee the script reads the text, taking
// out spaces and '%' and turning the comma into a dot.
void CelluleNombre(std::ostream& out, const std::string& texte, const std::string& donnee = {}) {
  out << "<td class=\"n\"";
  if (!donnee.empty()) {
    out << " data-v=\"" << donnee << '"';
  }
  out << '>' << texte << "</td>";
}

// lignes point into the report's stations, which must outlive this call. Rows are written in the
// order given. Every text from the traces is escaped through TexteHtml.
void TableStations(std::ostream& out, const char* id, const char* legende,
                   const std::vector<const TStatistiquesStation*>& lignes) {
  out << "<table id=\"" << id << "\" class=\"triable\">\n<caption>" << legende
      << "</caption>\n<thead><tr>";
  Entete(out, "Station", "station", false);
  Entete(out, "Reçues", "recues", true);
  Entete(out, "Vues", "vues", true);
  Entete(out, "Part vue", "part_vues", true);
  Entete(out, "Délai médian", "delai_median_s", true);
  Entete(out, "Délai p90", "delai_p90_s", true);
  Entete(out, "Dernière alerte", "derniere_alerte", false);
  Entete(out, "Dernière vue", "derniere_vue", false);
  Entete(out, "IP", "ip", false);
  Entete(out, "Utilisateurs", "utilisateurs", false);
  out << "</tr></thead>\n<tbody>\n";
  for (const TStatistiquesStation* s : lignes) {
    out << "<tr><td class=\"t\">" << TexteHtml(s->Station) << "</td>";
    CelluleNombre(out, EntierFrancais(s->Recues));
    CelluleNombre(out, EntierFrancais(s->Vues));
    CelluleNombre(out, PartFrancaise(s->Vues, s->Recues));
    CelluleNombre(out, DelaiFrancais(s->DelaiMedian), DonneeDelai(s->DelaiMedian));
    CelluleNombre(out, DelaiFrancais(s->DelaiP90), DonneeDelai(s->DelaiP90));
    // A station never seen gets a dash instead of an empty cell.
    out << "<td>" << TexteHtml(s->DerniereAlerte) << "</td><td class=\"t d\">"
        << (s->DerniereVue.empty() ? kTiret : TexteHtml(s->DerniereVue))
        << "</td><td class=\"t\">" << TexteHtml(s->AdresseIP) << "</td><td class=\"t\">"
        << TexteHtml(s->Utilisateurs) << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

void Chiffre(std::ostream& out, const char* cle, const char* libelle, const std::string& texte,
             const std::string& donnee) {
  // The period is a longer text than a figure: it takes two boxes.
  out << (std::string_view(cle) == "periode" ? "<div class=\"large\">" : "<div>") << "<dt>"
      << libelle << "</dt><dd data-cle=\"" << cle << "\" data-v=\"" << donnee << "\">" << texte
      << "</dd></div>\n";
}

// The period runs from the first to the last alert, which takes Alertes to be oldest first;
// EcritAlertes reverses them to list the most recent first.
void EcritResume(std::ostream& out, const TRapportAlertes& r, const TPeriode& periode) {
  std::string texte;
  if (!r.Alertes.empty()) {
    texte = "du " + TexteHtml(r.Alertes.front().DateTexte) + " au " +
            TexteHtml(r.Alertes.back().DateTexte);
  } else {
    texte = kTiret;
  }
  out << "<section id=\"resume\">\n<h2>En bref</h2>\n<dl class=\"chiffres\">\n";
  Chiffre(out, "periode", "Période", texte, "");
  Chiffre(out, "alertes", "Alertes envoyées",
          EntierFrancais(static_cast<std::int64_t>(r.Alertes.size())),
          std::to_string(r.Alertes.size()));
  Chiffre(out, "stations", "Stations", EntierFrancais(static_cast<std::int64_t>(r.Stations.size())),
          std::to_string(r.Stations.size()));
  Chiffre(out, "part_lignes_vues", "Lignes vues", PartFrancaise(r.LignesVues, r.Lignes),
          std::to_string(r.LignesVues) + "/" + std::to_string(r.Lignes));
  Chiffre(out, "delai_median_s", "Délai médian de lecture", DelaiFrancais(r.DelaiMedian),
          DonneeDelai(r.DelaiMedian));
  Chiffre(out, "delai_p90_s", "Délai de lecture, 90e centile", DelaiFrancais(r.DelaiP90),
          DonneeDelai(r.DelaiP90));
  out << "</dl>\n<p class=\"note\">" << EntierFrancais(r.LignesVues) << " lignes vues sur "
      << EntierFrancais(r.Lignes)
      << " (une ligne par station et utilisateurs dans chaque alerte, comme dans la fenêtre). "
         "Le délai de lecture va de l'envoi d'une alerte à la première date de vue d'une "
         "station";
  // The bounds are added only when the period was limited. With only JusquA set, the sentence
  // reads "Alertes envoyées jusqu'au dd/mm/yyyy inclus".
  if (periode.Depuis || periode.JusquA) {
    out << ". Alertes envoyées "
        << (periode.Depuis ? "depuis le " + JourTexte(*periode.Depuis) : "")
        << (periode.Depuis && periode.JusquA ? " et " : "")
        << (periode.JusquA ? "jusqu'au " + JourTexte(*periode.JusquA) : "") << " inclus";
  }
  out << ".</p>\n</section>\n";
}

void EcritMois(std::ostream& out, const TRapportAlertes& r) {
  out << "<section id=\"evolution\">\n<h2>Mois par mois</h2>\n";
  if (r.Mois.empty()) {
    out << "<p>Aucune alerte dans la période.</p>\n</section>\n";
    return;
  }
  std::vector<std::optional<double>> alertes, parts, delais;
  // maxAlertes starts at 1 and maxDelai at 60, so no axis has zero height and the delay axis spans
  // at least a minute even when every delay is shorter or missing.
  std::int64_t maxAlertes = 1, maxDelai = 60;
  std::string resumeAlertes, resumeParts, resumeDelais;
  for (const TMoisRapport& m : r.Mois) {
    alertes.emplace_back(static_cast<double>(m.Alertes));
    maxAlertes = std::max(maxAlertes, m.Alertes);
    // A month without lines gets no share, so its point is left out and the line breaks rather
    // than dropping to 0%.
    parts.emplace_back(m.Lignes > 0
                           ? std::optional<double>(100.0 * static_cast<double>(m.LignesVues) /
                                                   static_cast<double>(m.Lignes))
                           : std::nullopt);
    delais.emplace_back(m.DelaiMedian ? std::optional<double>(static_cast<double>(*m.DelaiMedian))
                                      : std::nullopt);
    if (m.DelaiMedian) {
      maxDelai = std::max(maxDelai, *m.DelaiMedian);
    }
    // These running texts become each chart's desc, so a screen reader hears the figures the bars
    // show.
    const std::string nom = MoisTexte(m);
    resumeAlertes += (resumeAlertes.empty() ? "" : ", ") + nom + " : " + EntierFrancais(m.Alertes);
    resumeParts +=
        (resumeParts.empty() ? "" : ", ") + nom + " : " + PartFrancaise(m.LignesVues, m.Lignes);
    resumeDelais += (resumeDelais.empty() ? "" : ", ") + nom + " : " + DelaiFrancais(m.DelaiMedian);
  }
  const double pas = PasNombres(static_cast<double>(maxAlertes));
  // The axis top is rounded up to a whole step: 37 alerts with a step of 10 give 40.
  const double maxAxe = std::ceil(static_cast<double>(maxAlertes) / pas) * pas;
  std::vector<std::pair<double, std::string>> graduations;
  // The half-step margin keeps the top tick even when repeated floating additions overshoot it
  // slightly.
  for (double v = 0; v <= maxAxe + pas / 2; v += pas) {
    graduations.emplace_back(v, EntierFrancais(std::llround(v)));
  }
  out << "<figure>\n";
  GraphiqueMensuel(out, "graphique-alertes", "Alertes envoyées par mois",
                   "Alertes envoyées par mois. " + resumeAlertes + ".", r.Mois, alertes, true,
                   maxAxe, graduations);
  out << "<figcaption>Alertes envoyées par mois.</figcaption>\n</figure>\n<figure>\n";
  GraphiqueMensuel(out, "graphique-parts", "Part des lignes vues par mois",
                   "Part des lignes vues par mois. " + resumeParts + ".", r.Mois, parts, false, 100,
                   GraduationsPourcent());
  out << "<figcaption>Part des lignes vues, par mois d'envoi.</figcaption>\n</figure>\n"
         "<figure>\n";
  const std::int64_t pasDelai = PasDurees(maxDelai);
  // Integer ceiling to a whole step: 1000 s with a step of 300 gives 1200, with ticks at 0, 5 min,
  // 10 min, 15 min and 20 min.
  const std::int64_t maxDelaiAxe = (maxDelai + pasDelai - 1) / pasDelai * pasDelai;
  std::vector<std::pair<double, std::string>> graduationsDelai;
  for (std::int64_t v = 0; v <= maxDelaiAxe; v += pasDelai) {
    graduationsDelai.emplace_back(static_cast<double>(v), DureeAxe(v));
  }
  GraphiqueMensuel(out, "graphique-delais", "Délai médian de lecture par mois",
                   "Délai médian de lecture par mois. " + resumeDelais + ".", r.Mois, delais, false,
                   static_cast<double>(maxDelaiAxe), graduationsDelai);
  out << "<figcaption>Délai médian entre l'envoi et la première lecture par une station, par "
         "mois d'envoi.</figcaption>\n</figure>\n";

  out << "<table id=\"mois\" class=\"triable\">\n<caption>Chiffres de chaque mois</caption>\n"
         "<thead><tr>";
  Entete(out, "Mois", "mois", false);
  Entete(out, "Alertes", "alertes", true);
  Entete(out, "Lignes", "lignes", true);
  Entete(out, "Lignes vues", "lignes_vues", true);
  Entete(out, "Part vue", "part", true);
  Entete(out, "Délai médian", "delai_median_s", true);
  out << "</tr></thead>\n<tbody>\n";
  for (const TMoisRapport& m : r.Mois) {
    char cle[16];
    // The zero-padded year-month key sorts as a string in time order, which the month names would
    // not do.
    std::snprintf(cle, sizeof cle, "%04d-%02d", m.Annee, m.Mois);
    out << "<tr><td data-v=\"" << cle << "\">" << MoisTexte(m) << "</td>";
    CelluleNombre(out, EntierFrancais(m.Alertes));
    CelluleNombre(out, EntierFrancais(m.Lignes));
    CelluleNombre(out, EntierFrancais(m.LignesVues));
    CelluleNombre(out, PartFrancaise(m.LignesVues, m.Lignes));
    CelluleNombre(out, DelaiFrancais(m.DelaiMedian), DonneeDelai(m.DelaiMedian));
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

void EcritCourbes(std::ostream& out, const TRapportAlertes& r) {
  out << "<section id=\"rapidite\">\n<h2>En combien de temps les alertes sont vues</h2>\n";
  if (r.Alertes.empty()) {
    out << "<p>Aucune alerte dans la période.</p>\n</section>\n";
    return;
  }
  const std::string derniere = TexteHtml(r.Alertes.back().DateTexte);
  std::string resume;
  // These four points of the curve make up the spoken summary; the curve arrays must therefore
  // hold at least 22 instants.
  for (std::size_t i : {std::size_t{0}, std::size_t{4}, std::size_t{11}, std::size_t{21}}) {
    resume += (resume.empty() ? "" : ", ") + DureeAxe(kInstantsCourbe[i]) + " : " +
              PourcentFrancais(r.CourbeMediane[i]) +
              " (dernière alerte : " + PourcentFrancais(r.CourbeDerniere[i]) + ")";
  }
  // A taller frame with a deeper bottom margin fits both the time labels and the legend under the
  // plot: Y0 becomes 208, the labels sit at 224 and the legend at 260.
  TCadre cadre;
  cadre.Hauteur = 270;
  cadre.Bas = 62;
  out << "<figure>\n";
  OuvreSvg(out, "graphique-courbes",
           "Part des stations qui ont vu l'alerte, selon le temps "
           "écoulé depuis l'envoi",
           "Part des stations d'une alerte qui l'ont vue, en fonction du temps depuis l'envoi "
           "(échelle logarithmique, d'une minute à un jour) : médiane des alertes de la "
           "période, et dernière alerte, du " +
               derniere + ". " + resume + ".",
           cadre);
  GrilleY(out, cadre, 100, GraduationsPourcent());
  // Vertical grid lines at 1 min, 5 min, 15 min, 1 h, 4 h and 1 day, placed on the same
  // logarithmic scale as the curves.
  for (std::int64_t t : {60, 300, 900, 3600, 14400, 86400}) {
    const double x = XLog(cadre, t);
    out << "<line class=\"grille\" x1=\"" << Nombre(x) << "\" x2=\"" << Nombre(x) << "\" y1=\""
        << cadre.Y1() << "\" y2=\"" << cadre.Y0() << "\"/><text x=\"" << Nombre(x) << "\" y=\""
        << cadre.Y0() + 16 << "\" text-anchor=\"middle\">" << DureeAxe(t) << "</text>\n";
  }
  Courbe(out, cadre, "serie1", r.CourbeMediane);
  Courbe(out, cadre, "serie2", r.CourbeDerniere);
  Legende(out, cadre, cadre.X0(), "serie1", "Médiane des alertes de la période");
  Legende(out, cadre, cadre.X0() + 300, "serie2", "Dernière alerte (" + derniere + ")");
  out << "</svg>\n<figcaption>Pour chaque alerte, la part de ses stations qui l'ont vue au bout "
         "d'un temps donné ; échelle logarithmique du temps.</figcaption>\n</figure>\n";

  // This table is not triable, so its rows stay in time order. The third heading is written by
  // hand because it contains the escaped date of the last alert.
  out << "<table id=\"courbe\">\n<caption>Part des stations qui ont vu l'alerte</caption>\n"
         "<thead><tr>";
  Entete(out, "Temps depuis l'envoi", "secondes", false);
  Entete(out, "Médiane des alertes", "mediane", true);
  out << "<th scope=\"col\" class=\"n\" data-cle=\"derniere\">Dernière alerte (" << derniere
      << ")</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < kNombreInstants; ++i) {
    out << "<tr><td data-v=\"" << kInstantsCourbe[i] << "\">" << DureeAxe(kInstantsCourbe[i])
        << "</td>";
    CelluleNombre(out, PourcentFrancais(r.CourbeMediane[i]));
    CelluleNombre(out, PourcentFrancais(r.CourbeDerniere[i]));
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

void EcritStations(std::ostream& out, const TRapportAlertes& r) {
  out << "<section id=\"stations\">\n<h2>Stations</h2>\n";
  if (r.Stations.empty()) {
    out << "<p>Aucune station dans la période.</p>\n</section>\n";
    return;
  }
  // Twelve buckets: exactly 0%, ten buckets of ten points each, then exactly 100%. r.Tranches is
  // indexed in the same order.
  static const char* const kTranches[kNombreTranches] = {
      "0 %",     "0-10 %",  "10-20 %", "20-30 %", "30-40 %",  "40-50 %",
      "50-60 %", "60-70 %", "70-80 %", "80-90 %", "90-100 %", "100 %"};
  const auto libelle = [](std::size_t t) {
    std::string texte = kTranches[t];
    // The plain space before '%' is replaced by a no-break space, so a label never wraps away from
    // its sign.
    texte.replace(texte.size() - 2, 1, kEspaceInsecable);
    return texte;
  };
  // Starting at 1 keeps the axis non-zero when every bucket is empty.
  std::int64_t maximum = 1;
  std::string resume;
  for (std::size_t t = 0; t < kNombreTranches; ++t) {
    maximum = std::max(maximum, r.Tranches[t]);
    resume += (resume.empty() ? "" : ", ") + libelle(t) + " : " + EntierFrancais(r.Tranches[t]);
  }
  const double pas = PasNombres(static_cast<double>(maximum));
  const double maxAxe = std::ceil(static_cast<double>(maximum) / pas) * pas;
  TCadre cadre;
  out << "<figure>\n";
  OuvreSvg(out, "graphique-repartition", "Stations selon la part des alertes qu'elles voient",
           "Nombre de stations par part des alertes reçues qu'elles ont vues. " + resume + ".",
           cadre);
  std::vector<std::pair<double, std::string>> graduations;
  for (double v = 0; v <= maxAxe + pas / 2; v += pas) {
    graduations.emplace_back(v, EntierFrancais(std::llround(v)));
  }
  GrilleY(out, cadre, maxAxe, graduations);
  // Twelve equal columns, each bar 70% of its column and centred; heights are scaled to maxAxe, as
  // the grid is.
  const double colonne = (cadre.X1() - cadre.X0()) / kNombreTranches;
  for (std::size_t t = 0; t < kNombreTranches; ++t) {
    const double centre = cadre.X0() + colonne * (static_cast<double>(t) + 0.5);
    const double hauteur = (cadre.Y0() - cadre.Y1()) * static_cast<double>(r.Tranches[t]) / maxAxe;
    out << "<rect class=\"barre\" x=\"" << Nombre(centre - colonne * 0.35) << "\" y=\""
        << Nombre(cadre.Y0() - hauteur) << "\" width=\"" << Nombre(colonne * 0.7) << "\" height=\""
        << Nombre(hauteur) << "\"/><text x=\"" << Nombre(centre) << "\" y=\"" << cadre.Y0() + 16
        << "\" text-anchor=\"middle\">" << libelle(t) << "</text>\n";
  }
  out << "</svg>\n<figcaption>Nombre de stations selon la part des alertes reçues qu'elles ont "
         "vues.</figcaption>\n</figure>\n";
  out << "<table id=\"repartition\">\n<caption>Stations par part des alertes vues</caption>\n"
         "<thead><tr>";
  Entete(out, "Part des alertes vues", "tranche", false);
  Entete(out, "Stations", "stations", true);
  out << "</tr></thead>\n<tbody>\n";
  for (std::size_t t = 0; t < kNombreTranches; ++t) {
    out << "<tr><td>" << libelle(t) << "</td>";
    CelluleNombre(out, EntierFrancais(r.Tranches[t]));
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n";

  // The stations come least seen first: those that never see, then those that rarely do.
  std::vector<const TStatistiquesStation*> jamais, rarement;
  std::size_t totalJamais = 0, totalRarement = 0;
  for (const TStatistiquesStation& s : r.Stations) {
    if (s.Vues == 0) {
      ++totalJamais;
      if (jamais.size() < kStationsParTable) {
        jamais.push_back(&s);
      }
    } else if (s.Vues * 2 < s.Recues) {
      ++totalRarement;
      if (rarement.size() < kStationsParTable) {
        rarement.push_back(&s);
      }
    }
  }
  // The note appears only when a list was cut, for example "Les 50 premières sur 130".
  const auto suite = [&](std::size_t montrees, std::size_t total) {
    if (montrees < total) {
      out << "<p class=\"note\">Les " << montrees << " premières sur "
          << EntierFrancais(static_cast<std::int64_t>(total))
          << " ; <code>alertes stations</code> les donne toutes.</p>\n";
    }
  };
  out << "<h3>Stations qui ne voient jamais les alertes</h3>\n";
  if (jamais.empty()) {
    out << "<p>Aucune : chaque station a vu au moins une de ses alertes.</p>\n";
  } else {
    TableStations(out, "jamais", "Aucune alerte vue, les plus nombreuses alertes reçues en tête",
                  jamais);
    suite(jamais.size(), totalJamais);
  }
  out << "<h3>Stations qui voient rarement les alertes</h3>\n";
  if (rarement.empty()) {
    out << "<p>Aucune station ne voit moins de la moitié de ses alertes sans les manquer "
           "toutes.</p>\n";
  } else {
    TableStations(out, "rarement",
                  "Moins de la moitié des alertes reçues vues, les moins vues en tête", rarement);
    suite(rarement.size(), totalRarement);
  }
  out << "</section>\n";
}

void EcritAlertes(std::ostream& out, const TRapportAlertes& r) {
  out << "<section id=\"alertes\">\n<h2>Alertes</h2>\n";
  if (r.Alertes.empty()) {
    out << "<p>Aucune alerte dans la période.</p>\n</section>\n";
    return;
  }
  out << "<table id=\"liste-alertes\" class=\"triable\">\n<caption>Les alertes de la période, "
         "la plus récente en tête</caption>\n<thead><tr>";
  Entete(out, "Date d'envoi", "date", false);
  Entete(out, "Lignes", "lignes", true);
  Entete(out, "Lignes vues", "lignes_vues", true);
  Entete(out, "Part vue", "part", true);
  out << "</tr></thead>\n<tbody>\n";
  // Reverse order puts the most recent alert first, as the caption says.
  for (auto it = r.Alertes.rbegin(); it != r.Alertes.rend(); ++it) {
    out << "<tr><td>" << TexteHtml(it->DateTexte) << "</td>";
    CelluleNombre(out, EntierFrancais(it->Lignes));
    CelluleNombre(out, EntierFrancais(it->LignesVues));
    CelluleNombre(out, PartFrancaise(it->LignesVues, it->Lignes));
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

} // namespace

// Trace texts go through TexteTerminal before escaping; the directory in the header goes straight
// to TexteHtmlUtf8.
std::string TexteHtml(std::string_view ansi) {
  return TexteHtmlUtf8(TexteTerminal(ansi));
}

std::string TexteHtmlUtf8(std::string_view utf8) {
  std::string html;
  html.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t point = 0;
    // Decodes one character at a time. A byte that does not decode is replaced and skipped by
    // itself, so decoding picks up again at the next byte.
    const std::size_t longueur = platform::DecodeUtf8(utf8, i, point);
    if (longueur == 0) {
      html += "\xEF\xBF\xBD"; // a byte that is not UTF-8: the replacement character
      ++i;
      continue;
    }
    const std::string_view caractere = utf8.substr(i, longueur);
    i += longueur;
    // C0 and C1 control characters, newline and tab included, become '?', so a trace text stays on
    // one line in the page.
    if (point < 0x20 || (point >= 0x7F && point < 0xA0)) {
      html += '?';
      continue;
    }
    // Escaping these five characters lets the text sit both in element content and in attributes
    // quoted with either quote; every other character is copied as its original bytes.
    switch (point) {
    case '&':
      html += "&amp;";
      break;
    case '<':
      html += "&lt;";
      break;
    case '>':
      html += "&gt;";
      break;
    case '"':
      html += "&quot;";
      break;
    case '\'':
      html += "&#39;";
      break;
    default:
      html += caractere;
    }
  }
  return html;
}

// Digits are grouped by three from the right, with the sign set aside so it is never grouped:
// 1234567 gives "1 234 567", with a fine space before the digits at indexes 1 and 4 of the seven.
std::string EntierFrancais(std::int64_t nombre) {
  std::string chiffres = std::to_string(nombre);
  std::string texte;
  if (chiffres.front() == '-') {
    texte = "-";
    chiffres.erase(0, 1);
  }
  for (std::size_t i = 0; i < chiffres.size(); ++i) {
    if (i > 0 && (chiffres.size() - i) % 3 == 0) {
      texte += kEspaceFine;
    }
    texte += chiffres[i];
  }
  return texte;
}

std::string PourcentFrancais(std::int64_t centiemes) {
  // Rounds hundredths of a percent half up to tenths: 1234 gives 123, shown as "12,3 %"; 1235
  // gives 124, shown as "12,4 %"; 10000 gives "100,0 %".
  const std::int64_t dixiemes = (centiemes + 5) / 10;
  return EntierFrancais(dixiemes / 10) + "," + std::to_string(dixiemes % 10) + kEspaceInsecable +
         "%";
}

// A zero or negative total has no share and shows a dash. For example, 1 out of 3 gives 10000 / 3
// = 3333, shown as "33,3 %".
std::string PartFrancaise(std::int64_t parts, std::int64_t total) {
  if (total <= 0) {
    return kTiret;
  }
  // In hundredths of a percent, rounded down here and to the tenth by PourcentFrancais.
  return PourcentFrancais(parts * 10000 / total);
}

std::string DelaiFrancais(const std::optional<std::int64_t>& secondes) {
  if (!secondes) {
    return kTiret;
  }
  const std::int64_t s = *secondes;
  char tampon[64];
  // Two units at most, the smaller one truncated and padded: 45 gives "45 s", 125 gives "2 min 05
  // s", 3725 gives "1 h 02 min" and 90061 gives "1 j 01 h". The days are grouped by
  // EntierFrancais.
  if (s < 60) {
    std::snprintf(tampon, sizeof tampon, "%lld%ss", static_cast<long long>(s), kEspaceInsecable);
  } else if (s < 3600) {
    std::snprintf(tampon, sizeof tampon, "%lld%smin%s%02lld%ss", static_cast<long long>(s / 60),
                  kEspaceInsecable, kEspaceInsecable, static_cast<long long>(s % 60),
                  kEspaceInsecable);
  } else if (s < 86400) {
    std::snprintf(tampon, sizeof tampon, "%lld%sh%s%02lld%smin", static_cast<long long>(s / 3600),
                  kEspaceInsecable, kEspaceInsecable, static_cast<long long>(s / 60 % 60),
                  kEspaceInsecable);
  } else {
    std::snprintf(tampon, sizeof tampon, "%s%sj%s%02lld%sh", EntierFrancais(s / 86400).c_str(),
                  kEspaceInsecable, kEspaceInsecable, static_cast<long long>(s / 3600 % 24),
                  kEspaceInsecable);
  }
  return tampon;
}

void EcritPageRapport(std::ostream& out, const TRapportAlertes& rapport,
                      const TOrigineRapport& origine, const TPeriode& periode) {
  // The sections are written in page order. The script comes last in the body, so when it runs and
  // looks up the triable tables, they are already in the document.
  out << "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         // Nothing outside the file is ever fetched, whatever the traces hold.
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
         "<link rel=\"icon\" href=\"data:,\">\n<title>Rapport des alertes</title>\n<style>"
      << kStyles << "</style>\n</head>\n<body>\n<header>\n<h1>Rapport des alertes</h1>\n"
      << "<p class=\"sous-titre\">Traces du répertoire <span class=\"chemin\" "
         "id=\"repertoire\">"
      << TexteHtmlUtf8(origine.Repertoire) << "</span>, rapport fait le <time id=\"genere\">"
      << TexteHtml(origine.Date) << "</time> sur l'ordinateur <span id=\"ordinateur\">"
      << TexteHtml(origine.Ordinateur) << "</span></p>\n"
      << "</header>\n<main>\n";
  EcritResume(out, rapport, periode);
  EcritMois(out, rapport);
  EcritCourbes(out, rapport);
  EcritStations(out, rapport);
  EcritAlertes(out, rapport);
  out << "</main>\n<footer>\n<p class=\"note\">Les chiffres sont ceux de <code>alertes "
         "liste</code> et <code>alertes stations</code> sur le même répertoire et la même "
         "période.</p>\n</footer>\n<script>"
      << kScript << "</script>\n</body>\n</html>\n";
}
