#pragma once

// What the tests ask of the system beyond the program's own platform layer (a temporary
// directory, environment variables, named pipes), one way on each platform, so that one test
// source serves both.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>

#ifdef _WIN32
#include <stdlib.h>
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace portable {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

/// A new, empty directory under the temporary directory; aborts when none can be made.
inline std::string CreeRepertoireTemporaire() {
  std::random_device alea;
  for (int essai = 0; essai < 100; ++essai) {
    const auto chemin = std::filesystem::temp_directory_path() /
                        ("alertes-" + std::to_string(alea()) + std::to_string(essai));
    std::error_code erreur;
    if (std::filesystem::create_directory(chemin, erreur)) {
      return chemin.string();
    }
  }
  std::abort();
}

inline std::optional<std::string> Variable(const char* nom) {
  if (const char* valeur = std::getenv(nom)) {
    return std::string(valeur);
  }
  return std::nullopt;
}

/// Sets the variable for the process, or removes it (std::nullopt). On Windows the system's
/// environment block changes too, as ExpandEnvironmentStrings reads it.
inline void DefinitVariable(const char* nom, const std::optional<std::string>& valeur) {
#ifdef _WIN32
  // An empty value removes the variable: Windows keeps no empty variable.
  _putenv_s(nom, valeur ? valeur->c_str() : "");
#else
  if (valeur) {
    ::setenv(nom, valeur->c_str(), 1);
  } else {
    ::unsetenv(nom);
  }
#endif
}

/// True for the POSIX super-user, whom access rights do not stop.
inline bool EstSuperUtilisateur() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

/// Makes a named pipe at the path; false where the file system has none (Windows).
inline bool CreeTube(const std::string& chemin) {
#ifdef _WIN32
  (void)chemin;
  return false;
#else
  return ::mkfifo(chemin.c_str(), 0600) == 0;
#endif
}

/// Keeps a file open for writing, as the alert side keeps the trace that it writes, while
/// letting others read and write it too: the program must still read it. On Windows an open
/// that shares reading only would be refused; POSIX has no such lock.
class FichierEnEcriture {
public:
  FichierEnEcriture(const std::string& chemin, const std::string& octets) {
#ifdef _WIN32
    FHandle = ::CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD ecrits = 0;
    if (FHandle == INVALID_HANDLE_VALUE ||
        !::WriteFile(FHandle, octets.data(), static_cast<DWORD>(octets.size()), &ecrits, nullptr)) {
      std::abort();
    }
#else
    FFlux.open(chemin, std::ios::binary);
    FFlux << octets << std::flush;
#endif
  }
  ~FichierEnEcriture() {
#ifdef _WIN32
    ::CloseHandle(FHandle);
#endif
  }
  FichierEnEcriture(const FichierEnEcriture&) = delete;
  FichierEnEcriture& operator=(const FichierEnEcriture&) = delete;

private:
#ifdef _WIN32
  HANDLE FHandle;
#else
  std::ofstream FFlux;
#endif
};

/// While it lives, the trace file at the path stays listed in its directory but cannot be opened
/// for reading: on Windows it is held open for writing by a program that lets no one else open
/// it (made empty when missing). POSIX has no such lock: the file is moved aside and a link to
/// nothing takes its name. Afterwards the file is back as it was, the same file.
class FichierIllisible {
public:
  explicit FichierIllisible(std::string chemin) : FChemin(std::move(chemin)) {
#ifdef _WIN32
    FHandle = ::CreateFileA(FChemin.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) {
      std::abort();
    }
#else
    FDeplace = std::filesystem::exists(FChemin);
    if (FDeplace) {
      std::filesystem::rename(FChemin, FChemin + ".de-cote");
    }
    std::filesystem::create_symlink(FChemin + ".absent", FChemin);
#endif
  }
  ~FichierIllisible() {
#ifdef _WIN32
    ::CloseHandle(FHandle);
#else
    std::error_code ignore;
    std::filesystem::remove(FChemin, ignore);
    if (FDeplace) {
      std::filesystem::rename(FChemin + ".de-cote", FChemin, ignore);
    }
#endif
  }
  FichierIllisible(const FichierIllisible&) = delete;
  FichierIllisible& operator=(const FichierIllisible&) = delete;

private:
  std::string FChemin;
#ifdef _WIN32
  HANDLE FHandle;
#else
  bool FDeplace = false;
#endif
};

} // namespace portable
