#include "platform/DefaultApplication.h"

#include "platform/SystemError.h"
#include "platform/win32/WideText.h"

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace platform {

std::int32_t OpenWithDefaultApplication(const std::string& path) {
  // Some handlers of the verb are COM objects; the shell asks for a single-threaded apartment.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", WidePath(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  const std::int32_t last = LastError();
  if (SUCCEEDED(com)) {
    ::CoUninitialize();
  }
  if (result > 32) {
    return kErrorSuccess;
  }
  // The old codes of ShellExecute, below 32, are those of the system for the same failures,
  // except the missing association; 0 is a lack of memory.
  switch (result) {
  case 0:
    return kErrorNotEnoughMemory;
  case SE_ERR_NOASSOC:
  case SE_ERR_ASSOCINCOMPLETE:
    return kErrorNoAssociation;
  case SE_ERR_FNF:
  case SE_ERR_PNF:
  case SE_ERR_ACCESSDENIED:
  case SE_ERR_OOM:
    return static_cast<std::int32_t>(result);
  default:
    return last != kErrorSuccess ? last : kErrorNoAssociation;
  }
}

} // namespace platform
