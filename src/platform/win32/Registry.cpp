#include "platform/Registry.h"

#include <windows.h>

namespace platform {
namespace {

HKEY Cle(RegistryKey key) {
  return reinterpret_cast<HKEY>(key);
}

std::int32_t Code(LONG code) {
  return static_cast<std::int32_t>(code);
}

} // namespace

std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                             RegistryKey* result) {
  HKEY cle = nullptr;
  const std::string chemin(subKey);
  const LONG code = ::RegOpenKeyExA(Cle(root), chemin.c_str(), 0, access, &cle);
  if (result != nullptr) {
    *result = code == ERROR_SUCCESS ? reinterpret_cast<RegistryKey>(cle) : 0;
  }
  return Code(code);
}

std::int32_t CreateRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t options,
                               std::uint32_t access, RegistryKey* result,
                               std::uint32_t* disposition) {
  HKEY cle = nullptr;
  DWORD action = 0;
  const std::string chemin(subKey);
  const LONG code = ::RegCreateKeyExA(Cle(root), chemin.c_str(), 0, nullptr, options, access,
                                      nullptr, &cle, &action);
  if (result != nullptr) {
    *result = code == ERROR_SUCCESS ? reinterpret_cast<RegistryKey>(cle) : 0;
  }
  if (disposition != nullptr && code == ERROR_SUCCESS) {
    *disposition = action;
  }
  return Code(code);
}

std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t* type,
                                void* data, std::uint32_t* size) {
  const std::string nom(valueName);
  DWORD genre = 0;
  DWORD taille = size != nullptr ? *size : 0;
  const LONG code =
      ::RegQueryValueExA(Cle(key), nom.c_str(), nullptr, type != nullptr ? &genre : nullptr,
                         static_cast<BYTE*>(data), size != nullptr ? &taille : nullptr);
  if (type != nullptr) {
    *type = genre;
  }
  if (size != nullptr) {
    *size = taille;
  }
  return Code(code);
}

std::int32_t SetRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t type,
                              const void* data, std::uint32_t size) {
  const std::string nom(valueName);
  return Code(
      ::RegSetValueExA(Cle(key), nom.c_str(), 0, type, static_cast<const BYTE*>(data), size));
}

std::int32_t CloseRegistryKey(RegistryKey key) {
  if (key == kHkeyCurrentUser || key == kHkeyLocalMachine) {
    return 0;
  }
  return Code(::RegCloseKey(Cle(key)));
}

std::string RegistryHivePath(RegistryKey) {
  return {};
}

} // namespace platform
