/*
 * Redirects XDG_CONFIG_HOME and XDG_CONFIG_DIRS into a directory made by mkdtemp. The former
 * values are kept, then put back or unset on destruction before the directory is deleted. The hive
 * paths name files inside those directories, and Ecrit and Lit write and read them in binary mode.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Points the registry (and any other XDG configuration) at a fresh temporary directory for
// the life of the object, so that tests never meet the user's own hives.
class RegistreTemporaire {
public:
  RegistreTemporaire() {
    std::string modele = (std::filesystem::temp_directory_path() / "alertes-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the template is a writable string.
    FRacine = ::mkdtemp(modele.data());
    Remplace("XDG_CONFIG_HOME", FAncienHome, (FRacine / "home").string());
    Remplace("XDG_CONFIG_DIRS", FAnciensDirs, (FRacine / "etc").string() + ":/nulle/part");
  }
  ~RegistreTemporaire() {
    Restaure("XDG_CONFIG_HOME", FAncienHome);
    Restaure("XDG_CONFIG_DIRS", FAnciensDirs);
    std::error_code ignoree;
    // Owner rights are given back first so that remove_all can enter etc if a test took them away.
    // Both calls report into an ignored error_code and so do not throw.
    std::filesystem::permissions(FRacine / "etc", std::filesystem::perms::owner_all, ignoree);
    std::filesystem::remove_all(FRacine, ignoree);
  }
  RegistreTemporaire(const RegistreTemporaire&) = delete;
  RegistreTemporaire& operator=(const RegistreTemporaire&) = delete;

  std::filesystem::path Racine() const { return FRacine; }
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
  static void Remplace(const char* nom, std::optional<std::string>& ancien,
                       const std::string& valeur) {
    // ancien stays empty when the variable was unset, and Restaure then unsets it instead of
    // setting it.
    if (const char* actuel = std::getenv(nom)) {
      ancien = actuel;
    }
    ::setenv(nom, valeur.c_str(), 1);
  }
  static void Restaure(const char* nom, const std::optional<std::string>& ancien) {
    if (ancien) {
      ::setenv(nom, ancien->c_str(), 1);
    } else {
      ::unsetenv(nom);
    }
  }

  std::filesystem::path FRacine;
  std::optional<std::string> FAncienHome;
  std::optional<std::string> FAnciensDirs;
};
