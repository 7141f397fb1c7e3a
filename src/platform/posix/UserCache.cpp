#include "platform/UserCache.h"

#include "platform/SystemError.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::int32_t Failure(int errorNumber) {
  const std::int32_t code = ErrorFromErrno(errorNumber);
  SetLastError(code);
  return code;
}

std::int32_t Refusal() {
  SetLastError(kErrorAccessDenied);
  return kErrorAccessDenied;
}

// Makes the folder for the user alone when it is missing (with `create`); one that exists must be
// a directory of the user's own, which is then made private. A link is refused: it could lead
// anywhere.
std::int32_t PrivateFolder(const std::string& folderPath, bool create) {
  if (create && ::mkdir(folderPath.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure(errno);
  }
  Descriptor fd(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ELOOP || errno == ENOTDIR ? Refusal() : Failure(errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return Failure(errno);
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
    return Refusal();
  }
  if (create && (status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    return Failure(errno);
  }
  return kErrorSuccess;
}

} // namespace

std::int32_t UserCacheFolder(std::string& path, bool create) {
  // The rule of the XDG base directories: a relative XDG_CACHE_HOME is ignored.
  std::string root;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    root = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      return Failure(ENOENT);
    }
    root = std::string(home);
    if (!root.ends_with('/')) {
      root += '/';
    }
    root += ".cache";
  }
  while (root.size() > 1 && root.ends_with('/')) {
    root.pop_back();
  }
  // The cache root is shared by every program of the user: made when missing, left as it is.
  if (create && ::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure(errno);
  }
  const std::string folder = root + "/alertes";
  if (const std::int32_t code = PrivateFolder(folder, create); code != kErrorSuccess) {
    return code;
  }
  path = folder + "/";
  return kErrorSuccess;
}

std::int32_t AbsolutePath(const std::string& path, std::string& absolute) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (resolved) {
    absolute = resolved.get();
    return kErrorSuccess;
  }
  if (path.front() == '/') {
    absolute = path;
    return kErrorSuccess;
  }
  const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
  if (!current) {
    return Failure(errno);
  }
  absolute = std::string(current.get()) + "/" + path;
  return kErrorSuccess;
}

PrivateFileReader::~PrivateFileReader() {
  if (FHandle >= 0) {
    ::close(static_cast<int>(FHandle));
  }
}

std::int32_t PrivateFileReader::Open(const std::string& path) {
  if (FHandle >= 0) {
    ::close(static_cast<int>(FHandle));
    FHandle = -1;
  }
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ELOOP ? Refusal() : Failure(errno);
  }
  // Checked on the file that was opened, so that no other can take its place meanwhile.
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return Failure(errno);
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    return Refusal();
  }
  FSize = static_cast<std::uint64_t>(status.st_size);
  FHandle = fd.release();
  return kErrorSuccess;
}

std::int32_t PrivateFileReader::Read(char* where, std::size_t count) {
  if (FHandle < 0) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  while (count > 0) {
    const ssize_t n = ::read(static_cast<int>(FHandle), where, count);
    if (n > 0) {
      where += n;
      count -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      SetLastError(kErrorHandleEof);
      return kErrorHandleEof;
    } else if (errno != EINTR) {
      return Failure(errno);
    }
  }
  return kErrorSuccess;
}

std::int32_t PrivateFileReader::Skip(std::uint64_t count) {
  if (FHandle < 0) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  if (count > static_cast<std::uint64_t>(INT64_MAX)) {
    return Failure(EINVAL);
  }
  if (::lseek(static_cast<int>(FHandle), static_cast<off_t>(count), SEEK_CUR) < 0) {
    return Failure(errno);
  }
  return kErrorSuccess;
}

std::shared_ptr<char> PrivateFileReader::MapCopy(std::uint64_t offset, std::size_t count,
                                                 std::size_t room) {
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (FHandle < 0 || count == 0 || offset > FSize || count > FSize - offset || pageSize <= 0 ||
      room > SIZE_MAX / 4 || count > SIZE_MAX / 4) {
    return {};
  }
  const auto page = static_cast<std::size_t>(pageSize);
  const std::uint64_t start = offset / page * page;
  const auto before = static_cast<std::size_t>(offset - start);
  const auto Round = [page](std::size_t n) { return (n + page - 1) / page * page; };
  const std::size_t fromFile = Round(before + count);
  const std::size_t whole = Round(before + count + room);
  // Private, so that a write changes this process's copy of a page, never the file. The file
  // is mapped over the whole length, at the place that the system finds best for a file; the
  // part beyond the file's pages, never read from it, is then replaced by memory of its own.
  void* area = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE,
                      static_cast<int>(FHandle), static_cast<off_t>(start));
  if (area == MAP_FAILED) {
    return {};
  }
  if (whole > fromFile &&
      ::mmap(static_cast<char*>(area) + fromFile, whole - fromFile, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
    ::munmap(area, whole);
    return {};
  }
  try {
    return std::shared_ptr<char>(static_cast<char*>(area) + before,
                                 [area, whole](char*) { ::munmap(area, whole); });
  } catch (const std::bad_alloc&) {
    ::munmap(area, whole);
    return {};
  }
}

} // namespace platform
