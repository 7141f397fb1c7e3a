#include "settings/Registre.h"

#include "platform/SystemError.h"

#include <new>
#include <stdexcept>

namespace {

// The first read fits most values; a longer one is read again at its own size.
constexpr std::uint32_t kTaillePremiereLecture = 512;

// The view of the registry: the 64-bit one when asked for, otherwise the one that a 32-bit
// process sees by default, where the installers of the alert installation write the machine's
// value. A 64-bit build must ask for it; the 32-bit build gets it either way.
std::uint32_t Vue(bool vue64) {
  return vue64 ? platform::kKeyWow64_64Key : platform::kKeyWow64_32Key;
}

} // namespace

std::int32_t& DerniereErreurRegistre() {
  static std::int32_t code = 0;
  return code;
}

std::int32_t LitValeurChaine(platform::RegistryKey cle, std::string_view nomValeur,
                             std::string& texte) {
  texte.clear();
  char tampon[kTaillePremiereLecture];
  std::uint32_t taille = kTaillePremiereLecture;
  std::int32_t code = platform::QueryRegistryValue(cle, nomValeur, nullptr, tampon, &taille);
  if (code == platform::kErrorSuccess) {
    if (taille > 0) {
      texte.assign(tampon, taille - 1);
    }
    return code;
  }
  if (code != platform::kErrorMoreData || taille < kTaillePremiereLecture) {
    return code;
  }
  try {
    // The whole data, terminator included, goes straight into the text, which then drops its
    // last byte.
    texte.resize(taille);
  } catch (const std::bad_alloc&) {
    texte.clear();
    return code;
  } catch (const std::length_error&) {
    texte.clear();
    return code;
  }
  code = platform::QueryRegistryValue(cle, nomValeur, nullptr, texte.data(), &taille);
  // The value may have changed between the two reads: only the bytes the second read
  // returned are kept.
  if (code == platform::kErrorSuccess && taille > 0 && taille <= texte.size()) {
    texte.resize(taille - 1);
  } else {
    texte.clear();
  }
  return code;
}

bool LitChaineRegistre(platform::RegistryKey racine, std::string_view chemin,
                       std::string_view nomValeur, std::string& texte, bool vue64) {
  const std::uint32_t acces = platform::kKeyRead | Vue(vue64);
  platform::RegistryKey cle = 0;
  DerniereErreurRegistre() = platform::OpenRegistryKey(racine, chemin, acces, &cle);
  if (DerniereErreurRegistre() != platform::kErrorSuccess) {
    texte.clear();
    return false;
  }
  DerniereErreurRegistre() = LitValeurChaine(cle, nomValeur, texte);
  platform::CloseRegistryKey(cle);
  return DerniereErreurRegistre() == platform::kErrorSuccess;
}

bool EcritChaineRegistre(platform::RegistryKey racine, std::string_view chemin, bool cree,
                         std::string_view nomValeur, std::string_view texte, bool vue64) {
  DerniereErreurRegistre() = platform::kErrorSuccess;
  const std::uint32_t acces = platform::kKeyAllAccess | Vue(vue64);
  platform::RegistryKey cle = 0;
  DerniereErreurRegistre() = cree ? platform::CreateRegistryKey(racine, chemin, 0, acces, &cle)
                                  : platform::OpenRegistryKey(racine, chemin, acces, &cle);
  if (DerniereErreurRegistre() != platform::kErrorSuccess) {
    return false;
  }
  // A REG_SZ carries its terminator.
  std::string donnee(texte);
  donnee += '\0';
  DerniereErreurRegistre() = platform::SetRegistryValue(
      cle, nomValeur, platform::kRegSz, donnee.data(), static_cast<std::uint32_t>(donnee.size()));
  platform::CloseRegistryKey(cle);
  return DerniereErreurRegistre() == platform::kErrorSuccess;
}
