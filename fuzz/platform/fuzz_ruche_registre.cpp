// Feeds arbitrary bytes to the hive reader: it must answer without a fault, and a hive it
// accepts must come back unchanged through a write and a second read.
#include "platform/RegistryHive.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view texte(reinterpret_cast<const char*>(data), size);
  platform::RegistryHive ruche;
  if (platform::ParseRegistryHive(texte, "HKEY_CURRENT_USER", ruche) != platform::kErrorSuccess) {
    return 0;
  }
  const std::string ecrite = platform::FormatRegistryHive(ruche);
  platform::RegistryHive relue;
  if (platform::ParseRegistryHive(ecrite, "HKEY_CURRENT_USER", relue) != platform::kErrorSuccess ||
      platform::FormatRegistryHive(relue) != ecrite) {
    std::abort();
  }
  return 0;
}
