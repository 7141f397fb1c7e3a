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

  DecoupeLignes(texte, [&](std::string_view ligne) {
    if (!Dans(ligne, texte) ||
        ligne.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
      std::abort();
    }
    TUneAlerte alerte;
    if (AnalyseLigneAlerte(alerte, ligne)) {
      if (!Dans(alerte.Station, ligne) || !Dans(alerte.AdresseIP, ligne) ||
          !Dans(alerte.Utilisateurs, ligne) || !Dans(alerte.DateVue, ligne) ||
          alerte.DateTexte.size() != 19 || alerte.Utilisateurs.empty()) {
        std::abort();
      }
    }
  });
  return 0;
}
