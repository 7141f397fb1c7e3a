// Feeds arbitrary bytes to the reader of the cache file, as a file cut short, altered or forged
// would reach it. The input is copied into a heap block of its exact size, so that a read past
// its end is caught. When the first byte is odd the checksum is made right first, so that the
// fuzzer gets past it to the lengths, as a forger would.
#include "trace/CacheTraces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kRepertoire = "/traces";
const TFormatCache kFormat{1, 0};

bool Dans(std::string_view partie, std::string_view tout) {
  return partie.empty() || (partie.data() >= tout.data() &&
                            partie.data() + partie.size() <= tout.data() + tout.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) {
    return 0;
  }
  const bool resigne = donnees[0] & 1;
  ++donnees;
  --taille;
  const std::unique_ptr<char[]> copie(new char[taille ? taille : 1]);
  std::memcpy(copie.get(), donnees, taille);
  if (resigne && taille >= 8) {
    TSommeControle somme;
    somme.Ajoute(std::string_view(copie.get(), taille - 8));
    const std::uint64_t valeur = somme.Valeur();
    std::memcpy(copie.get() + taille - 8, &valeur, 8);
  }
  const std::string_view octets(copie.get(), taille);
  std::vector<std::string> sections;
  if (LitEnveloppeCache(octets, kFormat, kRepertoire, sections)) {
    for (const std::string& section : sections) {
      TLecteurCache lecteur(section);
      std::uint64_t nombre = 0;
      std::string_view tableau;
      if (lecteur.Lit(nombre) && lecteur.Tableau(nombre, 12, tableau) && !Dans(tableau, section)) {
        std::abort();
      }
    }
  }
  return 0;
}
