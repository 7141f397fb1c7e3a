/*
 * Carries registry calls through the system's wide entry points, with RegistryKey values standing
 * for HKEY handles. Key and value names are widened on the way in. Values of a text type are
 * converted between the registry's UTF-16 and the program's one-byte text, so the sizes reported
 * to callers count those bytes. Values of other types pass through as raw bytes.
 */
#include "platform/Registry.h"

#include "platform/win32/WideText.h"

#include <cstring>
#include <windows.h>

namespace platform {
namespace {

HKEY Hkey(RegistryKey key) {
  return reinterpret_cast<HKEY>(key);
}

std::int32_t Code(LONG code) {
  return static_cast<std::int32_t>(code);
}

// The types whose data is text: in the registry as UTF-16, in the program as Windows-1252, one
// byte a UTF-16 unit, so that the sizes are halved and doubled.
bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                             RegistryKey* result) {
  HKEY opened = nullptr;
  const LONG code = ::RegOpenKeyExW(Hkey(root), Wide(subKey).c_str(), 0, access, &opened);
  // On failure the caller's key is set to 0 rather than left as it was; CreateRegistryKey does the
  // same, and it writes the disposition only on success.
  if (result != nullptr) {
    *result = code == ERROR_SUCCESS ? reinterpret_cast<RegistryKey>(opened) : 0;
  }
  return Code(code);
}

std::int32_t CreateRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t options,
                               std::uint32_t access, RegistryKey* result,
                               std::uint32_t* disposition) {
  HKEY opened = nullptr;
  DWORD action = 0;
  const LONG code = ::RegCreateKeyExW(Hkey(root), Wide(subKey).c_str(), 0, nullptr, options, access,
                                      nullptr, &opened, &action);
  if (result != nullptr) {
    *result = code == ERROR_SUCCESS ? reinterpret_cast<RegistryKey>(opened) : 0;
  }
  if (disposition != nullptr && code == ERROR_SUCCESS) {
    *disposition = action;
  }
  return Code(code);
}

std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t* type,
                                void* data, std::uint32_t* size) {
  const std::wstring name = Wide(valueName);
  DWORD kind = 0;
  DWORD wideSize = 0;
  // A first query with no buffer yields only the type and the stored size in bytes, which decide
  // how the data is read.
  LONG code = ::RegQueryValueExW(Hkey(key), name.c_str(), nullptr, &kind, nullptr, &wideSize);
  if (code != ERROR_SUCCESS) {
    return Code(code);
  }
  if (type != nullptr) {
    *type = kind;
  }
  if (!IsText(kind)) {
    DWORD length = size != nullptr ? *size : 0;
    code = ::RegQueryValueExW(Hkey(key), name.c_str(), nullptr, nullptr, static_cast<BYTE*>(data),
                              size != nullptr ? &length : nullptr);
    if (size != nullptr) {
      *size = length;
    }
    return Code(code);
  }
  // The byte count is rounded up to whole UTF-16 units: 7 bytes give 4 units, and 8 bytes also
  // give 4.
  std::wstring wideText((wideSize + 1) / sizeof(wchar_t), L'\0');
  DWORD length = static_cast<DWORD>(wideText.size() * sizeof(wchar_t));
  code = ::RegQueryValueExW(Hkey(key), name.c_str(), nullptr, nullptr,
                            reinterpret_cast<BYTE*>(wideText.data()), &length);
  if (code != ERROR_SUCCESS) {
    return Code(code);
  }
  const std::string text = Narrow(std::wstring_view(wideText.data(), length / sizeof(wchar_t)));
  const auto needed = static_cast<std::uint32_t>(text.size());
  // A caller's buffer that is too small gets the needed size and ERROR_MORE_DATA, with nothing
  // copied; a null data with a size asks for that size alone.
  if (data != nullptr && size != nullptr && *size < needed) {
    *size = needed;
    return Code(ERROR_MORE_DATA);
  }
  if (data != nullptr && size != nullptr) {
    std::memcpy(data, text.data(), text.size());
  }
  if (size != nullptr) {
    *size = needed;
  }
  return Code(ERROR_SUCCESS);
}

std::int32_t SetRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t type,
                              const void* data, std::uint32_t size) {
  const std::wstring name = Wide(valueName);
  if (!IsText(type)) {
    return Code(
        ::RegSetValueExW(Hkey(key), name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
  }
  // Null data stands for empty text; the byte count given to the system is twice the unit count,
  // so 5 characters are stored as 10 bytes.
  const std::wstring wideText =
      Wide(std::string_view(static_cast<const char*>(data), data != nullptr ? size : 0));
  return Code(::RegSetValueExW(Hkey(key), name.c_str(), 0, type,
                               reinterpret_cast<const BYTE*>(wideText.data()),
                               static_cast<DWORD>(wideText.size() * sizeof(wchar_t))));
}

std::int32_t CloseRegistryKey(RegistryKey key) {
  // The predefined roots are never closed, and closing one reports success.
  if (key == kHkeyCurrentUser || key == kHkeyLocalMachine) {
    return 0;
  }
  return Code(::RegCloseKey(Hkey(key)));
}

std::string RegistryHivePath(RegistryKey) {
  // There is no hive path on this platform, so the result is always empty.
  return {};
}

} // namespace platform
