#pragma once

#include "Portable.h"
#include "RepertoireTemporaire.h"

#include <filesystem>
#include <optional>
#include <string>

// A cache folder of the test's own for the life of the object, so that no test reads or writes
// the user's own: XDG_CACHE_HOME on POSIX, LOCALAPPDATA on Windows, pointed at a fresh temporary
// directory (the "racine", which is made only when asked) and set back at the end.
class CacheTemporaire {
public:
  explicit CacheTemporaire(bool creeRacine = true)
      : FRacine(std::filesystem::path(FParent.Chemin()) / "cache"),
        FAncienne(portable::Variable(kVariable)) {
    if (creeRacine) {
      std::filesystem::create_directory(FRacine);
    }
    portable::DefinitVariable(kVariable, FRacine.string());
  }
  ~CacheTemporaire() { portable::DefinitVariable(kVariable, FAncienne); }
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
  RepertoireTemporaire FParent; // removed after the variable is set back
  std::filesystem::path FRacine;
  std::optional<std::string> FAncienne;
};
