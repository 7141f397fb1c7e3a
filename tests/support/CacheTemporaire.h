#pragma once

#include "Portable.h"

#include <filesystem>
#include <optional>
#include <string>

// A cache folder of the test's own for the life of the object, so that no test reads or writes
// the user's own: XDG_CACHE_HOME on POSIX, LOCALAPPDATA on Windows, pointed at a fresh temporary
// directory (the "racine", which is made only when asked) and set back at the end.
class CacheTemporaire {
public:
  explicit CacheTemporaire(bool creeRacine = true)
      : FParent(portable::CreeRepertoireTemporaire()), FRacine(FParent / "cache"),
        FAncienne(portable::Variable(kVariable)) {
    if (creeRacine) {
      std::filesystem::create_directory(FRacine);
    }
    portable::DefinitVariable(kVariable, FRacine.string());
  }
  ~CacheTemporaire() {
    portable::DefinitVariable(kVariable, FAncienne);
    std::error_code ignoree;
    std::filesystem::permissions(FParent, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignoree);
    std::filesystem::remove_all(FParent, ignoree);
  }
  CacheTemporaire(const CacheTemporaire&) = delete;
  CacheTemporaire& operator=(const CacheTemporaire&) = delete;

  /// The folder that the variable names.
  const std::filesystem::path& Racine() const { return FRacine; }
  /// The program's folder in it.
  std::filesystem::path Dossier() const { return FRacine / "alertes"; }
  /// Points the variable elsewhere (a path under a file, a relative path...).
  void Redirige(const std::string& valeur) const { portable::DefinitVariable(kVariable, valeur); }

private:
  static constexpr const char* kVariable = portable::kWindows ? "LOCALAPPDATA" : "XDG_CACHE_HOME";
  std::filesystem::path FParent;
  std::filesystem::path FRacine;
  std::optional<std::string> FAncienne;
};
