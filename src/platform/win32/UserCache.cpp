#include "platform/UserCache.h"

#include "platform/SystemError.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace platform {
namespace {

std::atomic<bool> gRemote{false};

// Whether the file lies on a volume of this machine: not a network path, nor a drive letter
// that stands for a network share.
bool LocalFileSystem(HANDLE handle) {
  if (gRemote.load(std::memory_order_relaxed)) {
    return false;
  }
  std::wstring name(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(
      handle, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
  if (length == 0 || length >= name.size()) {
    return false;
  }
  name.resize(length);
  if (name.starts_with(L"\\\\?\\UNC\\") || !name.starts_with(L"\\\\?\\") || name.size() < 7 ||
      name[5] != L':') {
    return false;
  }
  const std::wstring root = name.substr(4, 3);
  return ::GetDriveTypeW(root.c_str()) != DRIVE_REMOTE;
}

// An absolute path: a drive and a backslash, or a network path.
bool IsAbsolute(std::wstring_view folderPath) {
  return (folderPath.size() >= 3 && folderPath[1] == L':' &&
          (folderPath[2] == L'\\' || folderPath[2] == L'/')) ||
         folderPath.starts_with(L"\\\\");
}

} // namespace

// The user's local application data, not the roaming profile: the cache belongs to the machine
// that read the traces. The folder takes the permissions of the user's profile.
std::int32_t UserCacheFolder(std::string& path, bool create, CacheFolderRefusal* refusal) {
  if (refusal != nullptr) {
    *refusal = CacheFolderRefusal::None;
  }
  std::wstring root(32768, L'\0');
  DWORD length =
      ::GetEnvironmentVariableW(L"LOCALAPPDATA", root.data(), static_cast<DWORD>(root.size()));
  if (length > 0 && length < root.size() && IsAbsolute(std::wstring_view(root.data(), length))) {
    root.resize(length);
  } else {
    wchar_t folder[MAX_PATH] = {};
    const HRESULT result = ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder);
    if (FAILED(result)) {
      SetLastError(kErrorPathNotFound);
      return kErrorPathNotFound;
    }
    root = folder;
  }
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) {
    root.pop_back();
  }
  // The root is the system's; made when missing, as on POSIX, for a profile not yet complete.
  if (create) {
    ::CreateDirectoryW(root.c_str(), nullptr);
  }
  const std::wstring folder = root + L"\\alertes";
  if (create && !::CreateDirectoryW(folder.c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError();
  }
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return LastError();
  }
  // A link or a junction could lead anywhere.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (refusal != nullptr) {
      *refusal = CacheFolderRefusal::NotOwnFolder;
    }
    path = Narrow(folder) + "\\";
    SetLastError(kErrorAccessDenied);
    return kErrorAccessDenied;
  }
  path = NarrowPath(folder) + "\\";
  return kErrorSuccess;
}

std::int32_t AbsolutePath(const std::string& path, std::string& absolute) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const std::wstring wide = WidePath(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return LastError();
  }
  std::wstring result(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, result.data(), nullptr);
  if (written == 0 || written >= length) {
    return written == 0 ? LastError() : kErrorFilenameTooLong;
  }
  result.resize(written);
  absolute = NarrowPath(result);
  return kErrorSuccess;
}

PrivateFileReader::~PrivateFileReader() {
  if (FHandle != -1) {
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
  }
}

// The folder is the user's own; the file is opened as any other, sharing reading only.
std::int32_t PrivateFileReader::Open(const std::string& path) {
  if (FHandle != -1) {
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = -1;
  }
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    SetLastError(kErrorAccessDenied);
    return kErrorAccessDenied;
  }
  FSize = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  FLocal = LocalFileSystem(handle);
  FHandle = reinterpret_cast<std::intptr_t>(handle);
  return kErrorSuccess;
}

std::int32_t PrivateFileReader::Read(char* where, std::size_t count) {
  if (FHandle == -1) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  while (count > 0) {
    DWORD readCount = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(FHandle), where, asked, &readCount, nullptr)) {
      return LastError();
    }
    if (readCount == 0) {
      SetLastError(kErrorHandleEof);
      return kErrorHandleEof;
    }
    where += readCount;
    count -= readCount;
  }
  return kErrorSuccess;
}

std::int32_t PrivateFileReader::Skip(std::uint64_t count) {
  if (FHandle == -1) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  if (count > static_cast<std::uint64_t>(INT64_MAX)) {
    SetLastError(kErrorInvalidParameter);
    return kErrorInvalidParameter;
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(count);
  if (!::SetFilePointerEx(reinterpret_cast<HANDLE>(FHandle), distance, nullptr, FILE_CURRENT)) {
    return LastError();
  }
  return kErrorSuccess;
}

// On this system the caller reads the bytes, as it always did.
std::shared_ptr<char> PrivateFileReader::MapCopy(std::uint64_t, std::size_t, std::size_t) {
  return {};
}

// A write killed halfway leaves its temporary file, named as WriteFileAtomically names them:
// those of the same file are removed first. One that a write in progress holds open cannot be.
std::int32_t WritePrivateFile(const std::string& path, std::span<const std::string_view> pieces) {
  const std::wstring wide = WidePath(path);
  const std::size_t bar = wide.find_last_of(L"\\/");
  const std::wstring folder = bar == std::wstring::npos ? L"" : wide.substr(0, bar + 1);
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((wide + L".*.tmp").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        ::DeleteFileW((folder + found.cFileName).c_str());
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  return WriteFileAtomically(path, pieces, FileReaders::OwnerOnly);
}

void TreatFileSystemsAsRemote(bool remote) {
  gRemote = remote;
}

} // namespace platform
