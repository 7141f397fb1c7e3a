/*
 * POSIX versions of the file routines. Reads open the file through OpenAt, which takes the state
 * from the open descriptor and places it at the offset, then hand ReadSome to the shared ReadToEnd
 * or ReadInPieces; a failure empties the buffer and sets the last error through Failure. Writes go
 * to a new unique file beside the target, which is synced, closed and renamed over it, so a reader
 * sees the old content or the new; Descriptor closes each file on every path.
 */
#include "platform/Files.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/internal/FileReading.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Every read failure ends here: the buffer is emptied and the code becomes the last error too.
std::int32_t Failure(std::int32_t code, FileBuffer& buffer) {
  buffer.clear();
  SetLastError(code);
  return code;
}

FileState StateOf(const struct stat& status) {
  FileState state;
  state.Volume = static_cast<std::uint64_t>(status.st_dev);
  state.Index = static_cast<std::uint64_t>(status.st_ino);
  state.Size = static_cast<std::uint64_t>(status.st_size);
  // Nanoseconds since the epoch; example: 2 s and 500 ns give 2000000500.
  state.WriteTime =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return state;
}

// Writes every byte, through short writes and interruptions; the errno of a failure, or 0.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t writtenCount = ::write(fd, bytes.data(), bytes.size());
    if (writtenCount > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(writtenCount));
    } else if (writtenCount < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

} // namespace

std::string SystemPath(std::string_view ansiPath) {
  return AnsiToUtf8(ansiPath);
}

std::int32_t GetFileState(const std::string& path, FileState& state) {
  struct stat status {};
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  if (::stat(path.c_str(), &status) != 0) {
    const std::int32_t code = ErrorFromErrno(errno);
    SetLastError(code);
    return code;
  }
  // Only regular files have a state here; a directory, device or pipe is refused as access denied.
  if (!S_ISREG(status.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return kErrorAccessDenied;
  }
  state = StateOf(status);
  return kErrorSuccess;
}

namespace {

// Opens a regular file for reading from `offset`, with its state read from the opened file.
std::int32_t OpenAt(const std::string& path, std::uint64_t offset, Descriptor& fd,
                    FileState& state) {
  // A name cut by a NUL would open another file.
  if (path.find('\0') != std::string::npos) {
    return kErrorInvalidName;
  }
  // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused below.
  fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return ErrorFromErrno(errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return ErrorFromErrno(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return kErrorAccessDenied;
  }
  state = StateOf(status);
  // The state is read before seeking, so its size is the whole file's, not what lies after the
  // offset.
  if (offset > 0 && ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return ErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

// One read(2), again when a signal interrupts it.
std::int32_t ReadSome(int fd, char* destination, std::size_t count, std::size_t& readCount) {
  for (;;) {
    const ssize_t n = ::read(fd, destination, count);
    // 0 means the end of the file, which ReadToEnd and ReadInPieces take as the sign to stop.
    if (n >= 0) {
      readCount = static_cast<std::size_t>(n);
      return kErrorSuccess;
    }
    if (errno != EINTR) {
      return ErrorFromErrno(errno);
    }
  }
}

} // namespace

std::int32_t ReadFileFrom(const std::string& path, std::uint64_t offset, FileBuffer& buffer,
                          FileState& state) {
  buffer.clear();
  Descriptor fd;
  std::int32_t code = OpenAt(path, offset, fd, state);
  if (code == kErrorSuccess) {
    code = ReadToEnd(buffer, offset, state,
                     [&](char* destination, std::size_t count, std::size_t& readCount) {
                       return ReadSome(fd.get(), destination, count, readCount);
                     });
  }
  // A failed open skips the read; either failure goes through Failure, so the buffer is left
  // empty.
  return code == kErrorSuccess ? code : Failure(code, buffer);
}

std::int32_t ReadFileInPieces(const std::string& path, std::uint64_t offset, std::size_t piece,
                              FileBuffer& buffer, FileState& state,
                              const std::function<std::size_t(std::string_view, bool)>& take) {
  buffer.clear();
  Descriptor fd;
  std::int32_t code = OpenAt(path, offset, fd, state);
  if (code == kErrorSuccess) {
    code = ReadInPieces(buffer, offset, piece, state, take,
                        [&](char* destination, std::size_t count, std::size_t& readCount) {
                          return ReadSome(fd.get(), destination, count, readCount);
                        });
  }
  return code == kErrorSuccess ? code : Failure(code, buffer);
}

std::int32_t WriteTemporaryFile(std::string_view prefix, std::string_view suffix,
                                std::string_view bytes, std::string& path) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = folder && *folder ? folder : "/tmp";
  if (!pattern.ends_with('/')) {
    pattern += '/';
  }
  pattern += AnsiToUtf8(prefix) + "XXXXXX" + AnsiToUtf8(suffix);
  const std::string fullSuffix = AnsiToUtf8(suffix);
  // mkostemps keeps the suffix after the six X, so its length in UTF-8 bytes is passed; example:
  // prefix "a" and suffix ".txt" give "/tmp/aXXXXXX.txt" with 4 suffix bytes.
  Descriptor fd(::mkostemps(pattern.data(), static_cast<int>(fullSuffix.size()), O_CLOEXEC));
  if (fd.get() < 0) {
    return ErrorFromErrno(errno);
  }
  int errorCode = WriteAll(fd.get(), bytes);
  // close can report a write error, so it is checked too; on any failure the temporary file is
  // removed.
  if (errorCode == 0 && ::close(fd.release()) != 0) {
    errorCode = errno;
  }
  if (errorCode != 0) {
    ::unlink(pattern.c_str());
    return ErrorFromErrno(errorCode);
  }
  path = pattern;
  return kErrorSuccess;
}

namespace {

// Creates a new file named by the pattern, whose last six "X" become a part that no file of the
// directory has, and opens it for writing. The owner's file is made by mkostemp; a file for
// other readers is created with 0666 as any program creates one, so that the umask and the
// folder's default rights decide who reads it.
int CreateUniqueFile(std::string& pattern, FileReaders readers) {
  if (readers == FileReaders::OwnerOnly) {
    return ::mkostemp(pattern.data(), O_CLOEXEC);
  }
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  // Indices run from 0 to 61: sizeof kLetters counts the string's NUL, hence the 2 taken away.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  const std::size_t start = pattern.size() - 6;
  // Up to 100 names are tried; only a clash with an existing file (EEXIST) leads to another, any
  // other failure returns at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = start; i < pattern.size(); ++i) {
      pattern[i] = kLetters[pick(source)];
    }
    const int fd = ::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

} // namespace

std::int32_t WriteFileAtomically(const std::string& path, std::string_view bytes,
                                 FileReaders readers) {
  return WriteFileAtomically(path, std::span<const std::string_view>(&bytes, 1), readers);
}

std::int32_t WriteFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                                 FileReaders readers) {
  const std::string& filePath = path;
  const std::size_t bar = filePath.rfind('/');
  const std::string directory = bar == std::string::npos ? "." : filePath.substr(0, bar + 1);
  const std::string name = bar == std::string::npos ? filePath : filePath.substr(bar + 1);
  // Example: "/var/c/data.bin" gives "/var/c/.data.bin.XXXXXX", and "data.bin" gives
  // "./.data.bin.XXXXXX", so the temporary lies in the target's directory and rename can replace
  // it in one step.
  std::string pattern = directory + (bar == std::string::npos ? "/." : ".") + name + ".XXXXXX";
  Descriptor fd(CreateUniqueFile(pattern, readers));
  if (fd.get() < 0) {
    return ErrorFromErrno(errno);
  }
  int errorCode = 0;
  for (std::size_t i = 0; i < pieces.size() && errorCode == 0; ++i) {
    errorCode = WriteAll(fd.get(), pieces[i]);
  }
  // fsync comes before rename so the new content is on disk before the name points at it.
  if (errorCode == 0 && ::fsync(fd.get()) != 0) {
    errorCode = errno;
  }
  if (errorCode == 0 && ::close(fd.release()) != 0) {
    errorCode = errno;
  }
  // Until rename succeeds, the old file stays untouched.
  if (errorCode == 0 && ::rename(pattern.c_str(), filePath.c_str()) != 0) {
    errorCode = errno;
  }
  // Any failure removes the temporary file and leaves the target as it was.
  if (errorCode != 0) {
    ::unlink(pattern.c_str());
    return ErrorFromErrno(errorCode);
  }
  return kErrorSuccess;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // A path that cannot be made absolute comes back as given; otherwise "." and ".." parts are
  // resolved by text alone, without following links.
  return error ? path : absolute.lexically_normal().string();
}

} // namespace platform
