#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The registry export format "REGEDIT4" that holds one root of the registry in a text file:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\SOFTWARE\Société]
//   "Nom"="texte avec \\ et \""
//   @="valeur par défaut"
//   "Compte"=dword:0000002a
//   "Octets"=hex:01,02,ff
//   "Chemin"=hex(2):25,00
//   ; a comment
//
// Texts are bytes in the ANSI code page and are written as they are. Comment lines are kept with
// the section or value they precede, so that an administrator's notes survive a rewrite.

struct RegistryValueNode {
  std::string name; // empty for the default value
  std::uint32_t type = 0;
  std::string data;
  std::vector<std::string> comments; // whole lines, ";" included
};

struct RegistryKeyNode {
  std::string name;
  std::vector<RegistryValueNode> values;
  std::vector<RegistryKeyNode> subkeys;
  std::vector<std::string> comments;

  RegistryKeyNode* FindSubkey(std::string_view subkeyName);
  RegistryValueNode* FindValue(std::string_view valueName);
};

struct RegistryHive {
  RegistryKeyNode root; // named after the predefined key, e.g. "HKEY_CURRENT_USER"
  std::vector<std::string> trailingComments;
};

/// True when two key or value names are equal without regard to case (ANSI code page letters).
bool SameRegistryName(std::string_view a, std::string_view b);

/// Reads a hive file whose sections must all lie under rootName. Returns 0, or
/// kErrorRegistryCorrupt when the text is not a well-formed hive (hive is then unspecified).
std::int32_t ParseRegistryHive(std::string_view text, std::string_view rootName,
                               RegistryHive& hive);

/// The text of a hive file: a section for every key below the root (and for the root when it
/// has values), depth first, each followed by its values.
std::string FormatRegistryHive(const RegistryHive& hive);

} // namespace platform
