#include "platform/Registry.h"

#include "platform/win32/Large.h"

#include <cstring>
#include <windows.h>

namespace platform {
namespace {

HKEY Cle(RegistryKey key) {
  return reinterpret_cast<HKEY>(key);
}

std::int32_t Code(LONG code) {
  return static_cast<std::int32_t>(code);
}

// The types whose data is text: in the registry as UTF-16, in the program as Windows-1252, one
// byte a UTF-16 unit, so that the sizes are halved and doubled.
bool EstTexte(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                             RegistryKey* result) {
  HKEY cle = nullptr;
  const LONG code = ::RegOpenKeyExW(Cle(root), Large(subKey).c_str(), 0, access, &cle);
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
  const LONG code = ::RegCreateKeyExW(Cle(root), Large(subKey).c_str(), 0, nullptr, options, access,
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
  const std::wstring nom = Large(valueName);
  DWORD genre = 0;
  DWORD tailleLarge = 0;
  LONG code = ::RegQueryValueExW(Cle(key), nom.c_str(), nullptr, &genre, nullptr, &tailleLarge);
  if (code != ERROR_SUCCESS) {
    return Code(code);
  }
  if (type != nullptr) {
    *type = genre;
  }
  if (!EstTexte(genre)) {
    DWORD taille = size != nullptr ? *size : 0;
    code = ::RegQueryValueExW(Cle(key), nom.c_str(), nullptr, nullptr, static_cast<BYTE*>(data),
                              size != nullptr ? &taille : nullptr);
    if (size != nullptr) {
      *size = taille;
    }
    return Code(code);
  }
  std::wstring large((tailleLarge + 1) / sizeof(wchar_t), L'\0');
  DWORD taille = static_cast<DWORD>(large.size() * sizeof(wchar_t));
  code = ::RegQueryValueExW(Cle(key), nom.c_str(), nullptr, nullptr,
                            reinterpret_cast<BYTE*>(large.data()), &taille);
  if (code != ERROR_SUCCESS) {
    return Code(code);
  }
  const std::string texte = Etroit(std::wstring_view(large.data(), taille / sizeof(wchar_t)));
  const auto besoin = static_cast<std::uint32_t>(texte.size());
  if (data != nullptr && size != nullptr && *size < besoin) {
    *size = besoin;
    return Code(ERROR_MORE_DATA);
  }
  if (data != nullptr && size != nullptr) {
    std::memcpy(data, texte.data(), texte.size());
  }
  if (size != nullptr) {
    *size = besoin;
  }
  return Code(ERROR_SUCCESS);
}

std::int32_t SetRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t type,
                              const void* data, std::uint32_t size) {
  const std::wstring nom = Large(valueName);
  if (!EstTexte(type)) {
    return Code(
        ::RegSetValueExW(Cle(key), nom.c_str(), 0, type, static_cast<const BYTE*>(data), size));
  }
  const std::wstring large =
      Large(std::string_view(static_cast<const char*>(data), data != nullptr ? size : 0));
  return Code(::RegSetValueExW(Cle(key), nom.c_str(), 0, type,
                               reinterpret_cast<const BYTE*>(large.data()),
                               static_cast<DWORD>(large.size() * sizeof(wchar_t))));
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
