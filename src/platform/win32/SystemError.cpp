#include "platform/SystemError.h"

#include "platform/win32/WideText.h"

#include <cerrno>
#include <windows.h>

namespace platform {

std::int32_t LastError() {
  return static_cast<std::int32_t>(::GetLastError());
}

void SetLastError(std::int32_t code) {
  ::SetLastError(static_cast<DWORD>(code));
}

std::int32_t ErrorFromStd(const std::error_code& code) {
  if (code.category() == std::system_category()) {
    return code.value(); // already a Windows code
  }
  // The C runtime's errno values, for the failures that writing files meets.
  switch (code.value()) {
  case 0:
    return kErrorSuccess;
  case ENOENT:
    return kErrorFileNotFound;
  case ENOTDIR:
    return kErrorPathNotFound;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
    return kErrorAccessDenied;
  case EMFILE:
  case ENFILE:
    return kErrorTooManyOpenFiles;
  case ENOMEM:
    return kErrorNotEnoughMemory;
  case ENOSPC:
    return kErrorDiskFull;
  case ENAMETOOLONG:
    return kErrorFilenameTooLong;
  case EIO:
    return kErrorWriteFault;
  case EBUSY:
    return kErrorSharingViolation;
  default:
    return kErrorInvalidParameter;
  }
}

std::string SystemMessage(std::int32_t code) {
  // A text longer than the buffer makes the call fail: the text is then empty.
  wchar_t buffer[256] = {};
  const DWORD textLength =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, buffer, 256, nullptr);
  std::string text = Narrow(std::wstring_view(buffer, textLength < 256 ? textLength : 0));
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

} // namespace platform
