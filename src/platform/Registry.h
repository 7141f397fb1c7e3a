#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The registry as the program uses it (RegOpenKeyEx, RegCreateKeyEx, RegQueryValueEx,
// RegSetValueEx, RegCloseKey): keys named by backslash-separated paths under a predefined root,
// names compared without regard to case, values stored as bytes with a type. Every operation
// returns a Windows error code, 0 for success.
//
// On Windows these are the system's own calls, in their wide forms: names and text data are
// converted from and to Windows-1252 (one byte a UTF-16 unit, so sizes count the same).
//
// On POSIX each root is one text file in a registry export format ("REGEDIT4" or version 5,
// see posix/RegistryHive.h), which an administrator can read and edit (see RegistryHivePath). Names
// and text data pass through the ANSI code page, as the "A" entry points do. Every change rewrites
// that file whole through a temporary file and a rename, so a crash or a full disk leaves the
// previous file; a file that does not parse is reported as kErrorRegistryCorrupt and never
// overwritten.

// A key handle is pointer-sized, as an HKEY. The predefined roots are the 32-bit values of
// their names extended by sign, as Windows defines them.
using RegistryKey = std::uintptr_t;

constexpr RegistryKey PredefinedRegistryKey(std::int32_t value) {
  return static_cast<RegistryKey>(static_cast<std::intptr_t>(value));
}

inline constexpr RegistryKey kHkeyCurrentUser =
    PredefinedRegistryKey(static_cast<std::int32_t>(0x80000001)); // HKEY_CURRENT_USER
inline constexpr RegistryKey kHkeyLocalMachine =
    PredefinedRegistryKey(static_cast<std::int32_t>(0x80000002)); // HKEY_LOCAL_MACHINE

// Access rights. A key opened without kKeyQueryValue cannot be read, without kKeySetValue
// cannot be written. The view flags choose the 64-bit or 32-bit view on Windows; the POSIX
// stand-in has one view and ignores them.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Value types.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// What CreateRegistryKey did.
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

inline constexpr std::int32_t kErrorKeyDeleted = 1018; // ERROR_KEY_DELETED

/// Opens root\subKey (an empty path opens root itself). A missing key, or a missing hive file,
/// gives kErrorFileNotFound.
std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                             RegistryKey* result);

/// Opens root\subKey, creating it and every missing parent first. options must be 0 (the keys
/// are kept). disposition, when given, receives kRegCreatedNewKey or kRegOpenedExistingKey.
std::int32_t CreateRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t options,
                               std::uint32_t access, RegistryKey* result,
                               std::uint32_t* disposition = nullptr);

/// Reads a value (an empty name is the key's default value). type and data may be null. With
/// data, *size gives the buffer's size in bytes; when the value does not fit the result is
/// kErrorMoreData and *size the size needed. On success *size is the value's size.
std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t* type,
                                void* data, std::uint32_t* size);

/// Stores size bytes as the value's data, with the given type, exactly as passed.
std::int32_t SetRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t type,
                              const void* data, std::uint32_t size);

/// Releases a key that Open/CreateRegistryKey returned; closing a root does nothing.
std::int32_t CloseRegistryKey(RegistryKey key);

/// POSIX only: the file that holds a root on this system:
/// $XDG_CONFIG_HOME/alertes/HKEY_CURRENT_USER.reg (default ~/.config) and <first directory of
/// $XDG_CONFIG_DIRS>/alertes/HKEY_LOCAL_MACHINE.reg (default /etc/xdg). Empty for any other key.
/// Read from the environment at every call.
std::string RegistryHivePath(RegistryKey root);

} // namespace platform
