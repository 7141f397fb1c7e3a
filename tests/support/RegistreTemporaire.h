#pragma once

#include "platform/Registry.h"
#include "support/Portable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
// clang-format off
// Winsock first: it must come before the rest of the system headers.
#include <winsock2.h>
#include <windows.h>
// clang-format on
#endif

// A registry of the test's own for the life of the object, so that tests never meet the
// user's own values: on POSIX the hive files go to a fresh temporary directory (through the
// XDG variables); on Windows both roots are redirected, for this process, to fresh keys under
// HKEY_CURRENT_USER\Software\alertes-tests, deleted at the end.
class RegistreTemporaire {
public:
  RegistreTemporaire() : FRacine(portable::CreeRepertoireTemporaire()) {
#ifdef _WIN32
    FBac = "Software\\alertes-tests\\" + FRacine.filename().string();
    Redirige();
#else
    FAncienHome = portable::Variable("XDG_CONFIG_HOME");
    FAnciensDirs = portable::Variable("XDG_CONFIG_DIRS");
    portable::DefinitVariable("XDG_CONFIG_HOME", (FRacine / "home").string());
    portable::DefinitVariable("XDG_CONFIG_DIRS", (FRacine / "etc").string() + ":/nulle/part");
#endif
  }
  ~RegistreTemporaire() {
#ifdef _WIN32
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    // Only this test's keys: tests that run at the same time have theirs beside them. The
    // parent goes with the last of them.
    ::RegDeleteTreeA(HKEY_CURRENT_USER, FBac.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\alertes-tests");
#else
    portable::DefinitVariable("XDG_CONFIG_HOME", FAncienHome);
    portable::DefinitVariable("XDG_CONFIG_DIRS", FAnciensDirs);
#endif
    std::error_code ignoree;
    std::filesystem::permissions(FRacine / "etc", std::filesystem::perms::owner_all, ignoree);
    std::filesystem::remove_all(FRacine, ignoree);
  }
  RegistreTemporaire(const RegistreTemporaire&) = delete;
  RegistreTemporaire& operator=(const RegistreTemporaire&) = delete;

  std::filesystem::path Racine() const {
    return FRacine;
  }

  /// Removes every key and value of both roots.
  void Vide() {
#ifdef _WIN32
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    ::RegDeleteTreeA(HKEY_CURRENT_USER, FBac.c_str());
    Redirige();
#else
    std::error_code ignoree;
    std::filesystem::remove(RucheUtilisateur(), ignoree);
    std::filesystem::remove(RucheMachine(), ignoree);
#endif
  }

  /// Gives a string value to a key of the machine-wide root, as an administrator would: on
  /// POSIX by writing the hive file by hand, on Windows through the registry.
  void EcritMachine(std::string_view cle, std::string_view nom, const std::string& valeur) {
#ifdef _WIN32
    platform::RegistryKey ouverte = 0;
    if (platform::CreateRegistryKey(platform::kHkeyLocalMachine, cle, 0, platform::kKeyAllAccess,
                                    &ouverte) != 0) {
      std::abort();
    }
    platform::SetRegistryValue(ouverte, nom, platform::kRegSz, valeur.c_str(),
                               static_cast<std::uint32_t>(valeur.size() + 1));
    platform::CloseRegistryKey(ouverte);
#else
    Ecrit(RucheMachine(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(cle) + "]\n\"" +
                              std::string(nom) + "\"=\"" + valeur + "\"\n");
#endif
  }

  // The hive files (POSIX only).
  std::filesystem::path RucheUtilisateur() const {
    return FRacine / "home" / "alertes" / "HKEY_CURRENT_USER.reg";
  }
  std::filesystem::path RucheMachine() const {
    return FRacine / "etc" / "alertes" / "HKEY_LOCAL_MACHINE.reg";
  }

  static void Ecrit(const std::filesystem::path& fichier, const std::string& texte) {
    std::filesystem::create_directories(fichier.parent_path());
    std::ofstream(fichier, std::ios::binary) << texte;
  }
  static std::string Lit(const std::filesystem::path& fichier) {
    std::ifstream entree(fichier, std::ios::binary);
    return {std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>()};
  }

private:
#ifdef _WIN32
  void Redirige() {
    // The system reads the computer name from the machine's keys: the name is copied there.
    char ordinateur[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD taille = sizeof ordinateur;
    ::GetComputerNameA(ordinateur, &taille);
    for (const auto& [racine, nom] :
         {std::pair{HKEY_CURRENT_USER, "\\HKCU"}, std::pair{HKEY_LOCAL_MACHINE, "\\HKLM"}}) {
      HKEY cle = nullptr;
      if (::RegCreateKeyExA(HKEY_CURRENT_USER, (FBac + nom).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &cle, nullptr) != ERROR_SUCCESS) {
        std::abort();
      }
      if (racine == HKEY_LOCAL_MACHINE) {
        for (const char* sousCle : {"ComputerName", "ActiveComputerName"}) {
          const std::string chemin =
              std::string("System\\CurrentControlSet\\Control\\ComputerName\\") + sousCle;
          ::RegSetKeyValueA(cle, chemin.c_str(), "ComputerName", REG_SZ, ordinateur, taille + 1);
        }
      }
      if (::RegOverridePredefKey(racine, cle) != ERROR_SUCCESS) {
        std::abort();
      }
      ::RegCloseKey(cle);
    }
  }
  std::string FBac;
#endif
  std::filesystem::path FRacine;
  std::optional<std::string> FAncienHome;
  std::optional<std::string> FAnciensDirs;
};
