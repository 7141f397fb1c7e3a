// Feeds arbitrary bytes to the hive reader: it must answer without a fault, and a hive it
// accepts must come back unchanged through a write and a second read, in the encoding it was
// read in and in each Unicode encoding.
#include "platform/SystemError.h"
#include "platform/posix/RegistryHive.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void RelitALIdentique(const platform::RegistryHive& ruche) {
  const std::string ecrite = platform::FormatRegistryHive(ruche);
  platform::RegistryHive relue;
  if (platform::ParseRegistryHive(ecrite, "HKEY_CURRENT_USER", relue) != platform::kErrorSuccess ||
      platform::FormatRegistryHive(relue) != ecrite) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view texte(reinterpret_cast<const char*>(data), size);
  platform::RegistryHive ruche;
  if (platform::ParseRegistryHive(texte, "HKEY_CURRENT_USER", ruche) != platform::kErrorSuccess) {
    return 0;
  }
  RelitALIdentique(ruche);
  for (const auto encodage :
       {platform::RegistryFileEncoding::Utf8, platform::RegistryFileEncoding::Utf8Bom,
        platform::RegistryFileEncoding::Utf16LeBom}) {
    ruche.encoding = encodage;
    RelitALIdentique(ruche);
  }
  return 0;
}
