#include "platform/Environment.h"

#include "platform/Ansi.h"
#include "platform/AsciiCase.h"
#include "platform/SystemError.h"
#include "platform/posix/ErrnoCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// Variable names are matched without regard to case, as on Windows; an exact match wins.
std::optional<std::string> ValeurVariable(std::string_view nomAnsi) {
  if (nomAnsi.empty() || nomAnsi.find('=') != std::string_view::npos ||
      nomAnsi.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string nom = AnsiToUtf8(nomAnsi);
  if (const char* valeur = std::getenv(nom.c_str())) {
    return Utf8ToAnsi(valeur);
  }
  for (char** entree = environ; entree != nullptr && *entree != nullptr; ++entree) {
    const std::string_view texte(*entree);
    const std::size_t egal = texte.find('=');
    if (egal != std::string_view::npos && SameAsciiCaseless(texte.substr(0, egal), nom)) {
      return Utf8ToAnsi(texte.substr(egal + 1));
    }
  }
  return std::nullopt;
}

} // namespace

std::string SystemTextToAnsi(std::string_view text) {
  return Utf8ToAnsi(text);
}

// Linux keeps the arguments of the process, each ended by a NUL, in /proc/self/cmdline.
bool SetCommandLineFromSystem() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file || all.empty()) {
    SetCommandLine(0, nullptr);
    return false;
  }
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = std::min(all.find('\0', start), all.size());
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  SetCommandLine(static_cast<int>(arguments.size()), argv.data());
  return true;
}

std::uint32_t ExpandEnvironment(std::string_view source, char* buffer, std::uint32_t bufferSize) {
  if (buffer == nullptr && bufferSize > 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string resultat;
  std::size_t i = 0;
  while (i < source.size()) {
    const std::size_t debut = source.find('%', i);
    if (debut == std::string_view::npos) {
      resultat.append(source.substr(i));
      break;
    }
    resultat.append(source.substr(i, debut - i));
    const std::size_t fin = source.find('%', debut + 1);
    if (fin == std::string_view::npos) {
      resultat.append(source.substr(debut));
      break;
    }
    if (const auto valeur = ValeurVariable(source.substr(debut + 1, fin - debut - 1))) {
      resultat.append(*valeur);
      i = fin + 1;
    } else {
      // An unknown name is kept with its opening "%"; its closing one may open the next name.
      resultat.append(source.substr(debut, fin - debut));
      i = fin;
    }
  }
  // The result stops at an embedded NUL, as a C text would.
  resultat.resize(std::strlen(resultat.c_str()));
  if (resultat.size() >= std::numeric_limits<std::uint32_t>::max()) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
  const auto taille = static_cast<std::uint32_t>(resultat.size() + 1);
  if (taille > bufferSize) {
    if (bufferSize > 0) {
      buffer[0] = '\0';
    }
    return taille;
  }
  std::memcpy(buffer, resultat.c_str(), taille);
  return taille;
}

bool ComputerName(char* buffer, std::uint32_t& size) {
  char hote[256] = {};
  if (gethostname(hote, sizeof hote - 1) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  const std::string nom = ComputerNameFromHostName(hote);
  const auto besoin = static_cast<std::uint32_t>(nom.size() + 1);
  if (buffer == nullptr || besoin > size) {
    size = besoin;
    SetLastError(kErrorBufferOverflow);
    return false;
  }
  std::memcpy(buffer, nom.c_str(), besoin);
  size = besoin - 1;
  return true;
}

} // namespace platform
