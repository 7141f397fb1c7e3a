// Feeds arbitrary bytes to the line parser, the date reader and the line splitter. The input is
// copied into a heap block of its exact size, so that a read past the line's end is caught.
#include "trace/AnalyseLigneAlerte.h"
#include "trace/DecoupeLignes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

bool Dans(std::string_view partie, std::string_view tout) {
  return partie.empty() || (partie.data() >= tout.data() &&
                            partie.data() + partie.size() <= tout.data() + tout.size());
}

// The line cut by the field routines, one after the other, as the parser must cut it.
bool AnalyseParLesChamps(TUneAlerte& alerte, std::string_view ligne) {
  alerte.DateTexte = ligne.substr(0, 19);
  if (!TexteVersDateHeure(alerte.DateTexte, alerte.DateEnvoi)) {
    return false;
  }
  std::int64_t position = 22;
  if (!ExtraitChampNet('[', ligne, alerte.Station, position) ||
      !ExtraitChamp(']', ligne, alerte.AdresseIP, position)) {
    return false;
  }
  const auto longueur = static_cast<std::int64_t>(ligne.size());
  while (position <= longueur && (ligne[static_cast<std::size_t>(position - 1)] == ' ' ||
                                  ligne[static_cast<std::size_t>(position - 1)] == ';')) {
    ++position;
  }
  if (!ExtraitChampNet(';', ligne, alerte.Utilisateurs, position)) {
    return false;
  }
  ExtraitChampNet(';', ligne, alerte.DateVue, position);
  return true;
}

bool MemeEntree(const TUneAlerte& a, const TUneAlerte& b) {
  // The same bytes at the same places, not only equal texts.
  const auto meme = [](std::string_view x, std::string_view y) {
    return x.size() == y.size() && (x.empty() || x.data() == y.data());
  };
  return meme(a.Station, b.Station) && meme(a.AdresseIP, b.AdresseIP) &&
         meme(a.Utilisateurs, b.Utilisateurs) && meme(a.DateVue, b.DateVue) &&
         meme(a.DateTexte, b.DateTexte) && a.DateEnvoi == b.DateEnvoi;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copie = std::make_unique<char[]>(size);
  if (size > 0) {
    std::memcpy(copie.get(), data, size);
  }
  const std::string_view texte(copie.get(), size);

  double date = -1;
  if (TexteVersDateHeure(texte, date) && !(date >= 2 && date < 402134)) {
    std::abort(); // a date outside 1900..3000
  }

  // The full 19-character form has a reading of its own: the general one, reached with one more
  // leading zero on the seconds, must agree with it.
  if (size == 19 && texte[2] == '/' && texte[5] == '/' && texte[10] == ' ' && texte[13] == ':' &&
      texte[16] == ':') {
    std::string general(texte);
    general.insert(17, "0");
    double autre = -1;
    const bool valide = TexteVersDateHeure(texte, date);
    if (valide != TexteVersDateHeure(general, autre) || (valide && autre != date)) {
      std::abort();
    }
  }

  TUneAlerte precedente;
  bool trou = false;
  const std::size_t longueur = DecoupeLignes(
      texte,
      [&](std::string_view ligne) {
        if (!Dans(ligne, texte) ||
            ligne.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
          std::abort();
        }
        TUneAlerte alerte;
        TUneAlerte reference;
        const bool acceptee = AnalyseLigneAlerte(alerte, ligne);
        if (acceptee != AnalyseParLesChamps(reference, ligne) ||
            (acceptee && !MemeEntree(alerte, reference))) {
          std::abort();
        }
        // The date of the line before, taken when the line starts with its very text, changes
        // nothing.
        TUneAlerte suivante;
        if (AnalyseLigneAlerte(suivante, ligne, precedente) != acceptee) {
          std::abort();
        }
        if (acceptee) {
          // Only the date text may come from the line before, with the same bytes.
          if (suivante.DateTexte != alerte.DateTexte) {
            std::abort();
          }
          suivante.DateTexte = alerte.DateTexte;
          if (!MemeEntree(suivante, alerte)) {
            std::abort();
          }
        }
        if (acceptee) {
          precedente = alerte;
        }
        if (acceptee) {
          if (!Dans(alerte.Station, ligne) || !Dans(alerte.AdresseIP, ligne) ||
              !Dans(alerte.Utilisateurs, ligne) || !Dans(alerte.DateVue, ligne) ||
              alerte.DateTexte.size() != 19 || alerte.Utilisateurs.empty()) {
            std::abort();
          }
        }
      },
      &trou);
  // The text ends before its tail of NUL bytes; a gap is a NUL byte before another byte.
  const std::size_t dernier = texte.find_last_not_of('\0');
  const std::size_t texteAttendu = dernier == std::string_view::npos ? 0 : dernier + 1;
  const std::size_t nul = texte.find('\0');
  if (longueur != texteAttendu || trou != (nul < texteAttendu)) {
    std::abort();
  }
  return 0;
}
