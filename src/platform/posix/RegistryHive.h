#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The registry export formats that hold one root of the registry in a text file, as
// administrators write them: "REGEDIT4" and "Windows Registry Editor Version 5.00".
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\SOFTWARE\Société]
//   "Nom"="texte avec \\ et \""
//   @="valeur par défaut"
//   "Compte"=dword:0000002a
//   "Octets"=hex:01,02,ff
//   "Chemin"=hex(2):25,00,00,00
//   "Ancienne"=-
//   ; a comment
//
//   [-HKEY_CURRENT_USER\SOFTWARE\Ancienne]
//
// A file is in the ANSI code page or in UTF-8, with or without a byte-order mark, or in UTF-16LE
// with one. The hive in memory is the registry as the system holds it: names and comments in
// UTF-8, and the data of the text types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) in UTF-16LE. The
// hex lists of those types are UTF-16LE in a version 5 file and ANSI bytes in a REGEDIT4 file.
// A hive is written back in the format and encoding that it was read in, so that nothing of an
// administrator's file is lost. Comment lines are kept with the section or value they precede.
//
// Deletion lines are read as an import reads them, in the order of the file: "[-KEY]" removes
// the key and all below it, "Name"=- (or @=-) removes a value of the current key. The hive keeps
// them and writes them back: a value's deletion in its place among the key's values, a key's
// deletion before every section, where it can remove nothing that the hive holds.

enum class RegistryFileFormat { Regedit4, Version5 };

enum class RegistryFileEncoding {
  Ansi,       ///< the ANSI code page, no byte-order mark
  Utf8,       ///< UTF-8 without byte-order mark
  Utf8Bom,    ///< UTF-8 with byte-order mark
  Utf16LeBom, ///< UTF-16LE with byte-order mark
};

struct RegistryValueNode {
  std::string name; // empty for the default value
  std::uint32_t type = 0;
  std::string data;
  std::vector<std::string> comments; // whole lines, ";" included
  bool deleted = false; ///< a "Name"=- line: no value, only the deletion kept for the file
};

struct RegistryKeyNode {
  std::string name;
  std::vector<RegistryValueNode> values;
  std::vector<RegistryKeyNode> subkeys;
  std::vector<std::string> comments;

  RegistryKeyNode* FindSubkey(std::string_view subkeyName);
  /// The value of that name; deletion lines are passed over.
  RegistryValueNode* FindValue(std::string_view valueName);
};

/// A "[-KEY]" line of the file, with the value lines that follow it: they name no key, so an
/// import passes them over, and the hive only keeps them for the file.
struct RegistryKeyDeletion {
  std::string path; // below the root, names as written; empty for the root, which stays
  std::vector<RegistryValueNode> values;
  std::vector<std::string> comments;
};

struct RegistryHive {
  RegistryKeyNode root; // named after the predefined key, e.g. "HKEY_CURRENT_USER"
  std::vector<RegistryKeyDeletion> deletedKeys;
  std::vector<std::string> trailingComments;
  // A new hive is a REGEDIT4 file in the ANSI code page with LF line ends.
  RegistryFileFormat format = RegistryFileFormat::Regedit4;
  RegistryFileEncoding encoding = RegistryFileEncoding::Ansi;
  bool crlf = false; // lines end with CR LF
};

/// True for the types whose data is text: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ.
bool IsRegistryTextType(std::uint32_t type);

/// The data of a value as the ANSI entry points give it: text types converted from UTF-16LE
/// (a character that the code page lacks becomes "?"), the others as they are.
std::string RegistryDataToAnsi(std::uint32_t type, std::string_view data);

/// The data of a value as the hive holds it, from the ANSI bytes that a caller stores.
std::string RegistryDataFromAnsi(std::uint32_t type, std::string_view ansi);

/// True when two key or value names (UTF-8) are equal without regard to the case of the letters
/// that the ANSI code page has.
bool SameRegistryName(std::string_view a, std::string_view b);

/// Reads a hive file (its bytes as they stand) whose sections must all lie under rootName.
/// Returns 0, or kErrorRegistryCorrupt when the bytes are not a well-formed hive (hive is then
/// unspecified). With no byte-order mark, a file that is well-formed UTF-8 and holds other
/// characters than ASCII is UTF-8; a version 5 file in plain ASCII too; any other is in the
/// ANSI code page.
std::int32_t ParseRegistryHive(std::string_view bytes, std::string_view rootName,
                               RegistryHive& hive);

/// The bytes of a hive file, in the hive's format and encoding: the key deletions first, then a
/// section for every key below the root (and for the root when it has values), depth first, each
/// followed by its values.
/// Text that an ANSI file would read back otherwise (bytes that happen to be well-formed UTF-8)
/// is written in UTF-8.
std::string FormatRegistryHive(const RegistryHive& hive);

} // namespace platform
