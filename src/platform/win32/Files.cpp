#include "platform/Files.h"

#include "platform/SystemError.h"
#include "platform/internal/FileReading.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <new>
#include <string>
#include <windows.h>

namespace platform {
namespace {

std::int32_t Failure(std::int32_t code, FileBuffer& buffer) {
  buffer.clear();
  SetLastError(code);
  return code;
}

// Closes the file when the read ends.
class File {
public:
  explicit File(HANDLE handle) : FHandle(handle) {}
  ~File() {
    if (FHandle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(FHandle);
    }
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return FHandle; }
  /// Closes the handle held, if any, and takes this one.
  void reset(HANDLE handle) {
    if (FHandle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(FHandle);
    }
    FHandle = handle;
  }

private:
  HANDLE FHandle;
};

} // namespace

// The "A" entry points name files in the ANSI code page already.
std::string SystemPath(std::string_view ansiPath) {
  return std::string(ansiPath);
}

namespace {

// Writes every byte, by pieces that WriteFile takes; 0 or the code of the failure.
std::int32_t WriteAll(HANDLE fileHandle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD writtenCount = 0;
    const auto request = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    if (!::WriteFile(fileHandle, bytes.data(), request, &writtenCount, nullptr)) {
      return LastError();
    }
    bytes.remove_prefix(writtenCount);
  }
  return kErrorSuccess;
}

FileState StateOf(const BY_HANDLE_FILE_INFORMATION& information) {
  FileState status;
  status.Volume = information.dwVolumeSerialNumber;
  status.Index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  status.Size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  status.WriteTime =
      static_cast<std::int64_t>((std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                                information.ftLastWriteTime.dwLowDateTime);
  return status;
}

// The state of an open file; false (last error set) when it cannot be had or is no plain file.
bool OpenState(HANDLE fileHandle, FileState& status) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(fileHandle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(fileHandle, &information)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  status = StateOf(information);
  return true;
}

} // namespace

std::int32_t GetFileState(const std::string& path, FileState& state) {
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  // Opened for its attributes only, which no writer's sharing refuses.
  File fileHandle(::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (fileHandle.get() == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  if (!OpenState(fileHandle.get(), state)) {
    return LastError();
  }
  return kErrorSuccess;
}

namespace {

// Opens a plain file for reading from `offset`, with its state read from the opened file. It is
// opened sharing reading, writing and deletion: the alert server keeps writing the trace file
// that it holds open, and may rename or delete it, while it is read; only a program that shares
// no reading makes the open fail (sharing violation), and the loader then passes the file over.
std::int32_t OpenAt(const std::string& path, std::uint64_t offset, File& fileHandle,
                    FileState& state) {
  // A name cut by a NUL would open another file.
  if (path.find('\0') != std::string::npos) {
    return kErrorInvalidName;
  }
  fileHandle.reset(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (fileHandle.get() == INVALID_HANDLE_VALUE || !OpenState(fileHandle.get(), state)) {
    return LastError();
  }
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > 0 && !::SetFilePointerEx(fileHandle.get(), position, nullptr, FILE_BEGIN)) {
    return LastError();
  }
  return kErrorSuccess;
}

// One ReadFile, of at most 1 GiB.
std::int32_t ReadSome(HANDLE fileHandle, char* destination, std::size_t count,
                      std::size_t& readCount) {
  constexpr std::size_t kLargestRead = std::size_t{1} << 30;
  DWORD n = 0;
  if (!::ReadFile(fileHandle, destination, static_cast<DWORD>(std::min(count, kLargestRead)), &n,
                  nullptr)) {
    return LastError();
  }
  readCount = n;
  return kErrorSuccess;
}

} // namespace

std::int32_t ReadFileFrom(const std::string& path, std::uint64_t offset, FileBuffer& buffer,
                          FileState& state) {
  buffer.clear();
  File fileHandle(INVALID_HANDLE_VALUE);
  std::int32_t code = OpenAt(path, offset, fileHandle, state);
  if (code == kErrorSuccess) {
    code = ReadToEnd(buffer, offset, state,
                     [&](char* destination, std::size_t count, std::size_t& readCount) {
                       return ReadSome(fileHandle.get(), destination, count, readCount);
                     });
  }
  return code == kErrorSuccess ? code : Failure(code, buffer);
}

std::int32_t ReadFileInPieces(const std::string& path, std::uint64_t offset, std::size_t piece,
                              FileBuffer& buffer, FileState& state,
                              const std::function<std::size_t(std::string_view, bool)>& take) {
  buffer.clear();
  File fileHandle(INVALID_HANDLE_VALUE);
  std::int32_t code = OpenAt(path, offset, fileHandle, state);
  if (code == kErrorSuccess) {
    code = ReadInPieces(buffer, offset, piece, state, take,
                        [&](char* destination, std::size_t count, std::size_t& readCount) {
                          return ReadSome(fileHandle.get(), destination, count, readCount);
                        });
  }
  return code == kErrorSuccess ? code : Failure(code, buffer);
}

std::int32_t WriteTemporaryFile(std::string_view prefix, std::string_view suffix,
                                std::string_view bytes, std::string& path) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD textLength = ::GetTempPathW(MAX_PATH + 1, folder);
  if (textLength == 0 || textLength > MAX_PATH) {
    return textLength == 0 ? LastError() : kErrorFilenameTooLong;
  }
  // A name that no file has yet: CREATE_NEW refuses one that exists, and the next is tried.
  for (unsigned attempt = 0;; ++attempt) {
    const std::string filePath = NarrowPath(std::wstring_view(folder, textLength)) +
                                 std::string(prefix) + std::to_string(::GetCurrentProcessId()) +
                                 "-" + std::to_string(::GetTickCount64()) + "-" +
                                 std::to_string(attempt) + std::string(suffix);
    std::int32_t code = kErrorSuccess;
    {
      File fileHandle(::CreateFileW(WidePath(filePath).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (fileHandle.get() == INVALID_HANDLE_VALUE) {
        code = LastError();
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && attempt < 100) {
          continue;
        }
        return code;
      }
      code = WriteAll(fileHandle.get(), bytes);
    }
    if (code != kErrorSuccess) {
      ::DeleteFileW(WidePath(filePath).c_str());
      return code;
    }
    path = filePath;
    return kErrorSuccess;
  }
}

std::int32_t WriteFileAtomically(const std::string& path, std::string_view bytes,
                                 FileReaders readers) {
  return WriteFileAtomically(path, std::span<const std::string_view>(&bytes, 1), readers);
}

// The file takes the permissions of its folder: a user's own folder keeps it to the user.
std::int32_t WriteFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                                 FileReaders) {
  // A temporary file beside the target, then a rename over it that the system makes whole.
  const std::string temporary = path + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                                std::to_string(::GetTickCount64()) + ".tmp";
  std::int32_t code = kErrorSuccess;
  {
    File fileHandle(::CreateFileW(WidePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (fileHandle.get() == INVALID_HANDLE_VALUE) {
      return LastError();
    }
    for (std::size_t i = 0; i < pieces.size() && code == kErrorSuccess; ++i) {
      code = WriteAll(fileHandle.get(), pieces[i]);
    }
    if (code == kErrorSuccess && !::FlushFileBuffers(fileHandle.get())) {
      code = LastError();
    }
  }
  if (code == kErrorSuccess && !::MoveFileExW(WidePath(temporary).c_str(), WidePath(path).c_str(),
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = LastError();
  }
  if (code != kErrorSuccess) {
    ::DeleteFileW(WidePath(temporary).c_str());
  }
  return code;
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring widePath = WidePath(path);
  const DWORD length = ::GetFullPathNameW(widePath.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return path;
  }
  std::wstring absolute(length, L'\0');
  const DWORD written = ::GetFullPathNameW(widePath.c_str(), length, absolute.data(), nullptr);
  if (written == 0 || written >= length) {
    return path;
  }
  absolute.resize(written);
  return NarrowPath(absolute);
}

} // namespace platform
