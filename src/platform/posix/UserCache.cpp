#include "platform/UserCache.h"

#include "platform/SystemError.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/ErrnoCodes.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace platform {
namespace {

std::int32_t Failure(int errorNumber) {
  const std::int32_t code = ErrorFromErrno(errorNumber);
  SetLastError(code);
  return code;
}

std::int32_t Refusal(CacheFolderRefusal* refusal = nullptr,
                     CacheFolderRefusal why = CacheFolderRefusal::NotOwnFolder) {
  if (refusal != nullptr) {
    *refusal = why;
  }
  SetLastError(kErrorAccessDenied);
  return kErrorAccessDenied;
}

std::atomic<bool> gRemote{false};

// Makes the folder for the user alone when it is missing (with `create`); one that exists must be
// a directory of the user's own that no one else may write, and is left as the user set it. A
// link is refused: it could lead anywhere.
std::int32_t PrivateFolder(const std::string& folderPath, bool create,
                           CacheFolderRefusal* refusal) {
  const bool made = create && ::mkdir(folderPath.c_str(), 0700) == 0;
  if (create && !made && errno != EEXIST) {
    return Failure(errno);
  }
  Descriptor fd(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ELOOP || errno == ENOTDIR ? Refusal(refusal, CacheFolderRefusal::NotOwnFolder)
                                              : Failure(errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return Failure(errno);
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
    return Refusal(refusal, CacheFolderRefusal::NotOwnFolder);
  }
  // Only the folder just made is given its mode, which the umask may have narrowed.
  if (made && (status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) == 0) {
    status.st_mode = (status.st_mode & ~07777) | 0700;
  }
  // Another user who may write the folder could put there a cache of their own making.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Refusal(refusal, CacheFolderRefusal::WritableByOthers);
  }
  return kErrorSuccess;
}

// Whether the file system is one of this machine's. Network file systems, and those in user
// space (which may stand for a remote one), are not: another machine that replaces a file
// there can take a mapped page away under the reader.
bool LocalFileSystem(int fd) {
  if (gRemote.load(std::memory_order_relaxed)) {
    return false;
  }
#ifdef __linux__
  struct statfs status {};
  if (::fstatfs(fd, &status) != 0) {
    return false;
  }
  switch (static_cast<std::uint32_t>(status.f_type)) {
  case 0x6969:     // NFS
  case 0xFF534D42: // CIFS
  case 0xFE534D42: // SMB2
  case 0x517B:     // SMB
  case 0x65735546: // FUSE (sshfs and the like)
  case 0x01021997: // 9P
  case 0x5346414F: // AFS (OpenAFS)
  case 0x6B414653: // AFS (kernel)
  case 0x00C36400: // Ceph
  case 0x47504653: // GPFS
  case 0x0BD00BD0: // Lustre
  case 0x564C:     // NCP
  case 0x73757245: // Coda
  case 0x013111A8: // IBRIX
    return false;
  default:
    return true;
  }
#else
  (void)fd;
  // Without a way to tell, the file is read rather than mapped.
  return false;
#endif
}

// Whether the name is that of a temporary file of a write of `name`: a dot, the name, a dot and
// six characters (as mkostemp makes them).
bool TemporaryOf(std::string_view entry, std::string_view name) {
  return entry.size() == name.size() + 8 && entry[0] == '.' &&
         entry.substr(1, name.size()) == name && entry[name.size() + 1] == '.';
}

// Removes the temporary files of earlier writes of `name` in the folder that a process killed
// while writing left: a file of the user's own that no process holds locked.
void RemoveStaleTemporaries(int folder, std::string_view name) {
  const int copy = ::dup(folder);
  if (copy < 0) {
    return;
  }
  DIR* const directory = ::fdopendir(copy);
  if (directory == nullptr) {
    ::close(copy);
    return;
  }
  std::vector<std::string> stale;
  try {
    while (const dirent* entry = ::readdir(directory)) {
      if (TemporaryOf(entry->d_name, name)) {
        stale.emplace_back(entry->d_name);
      }
    }
  } catch (const std::bad_alloc&) {
  }
  ::closedir(directory);
  for (const std::string& entry : stale) {
    Descriptor fd(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == ::geteuid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(folder, entry.c_str(), 0);
    }
  }
}

int WriteAll(int fd, std::span<const std::string_view> pieces) {
  for (std::string_view bytes : pieces) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno != EINTR) {
        // A file larger than the process may write: no room for it, as on a full disk.
        return errno == EFBIG ? ENOSPC : errno;
      }
    }
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Six characters for a name that no other file has, as mkostemp makes them.
std::string RandomSuffix() {
  static constexpr char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t value = (static_cast<std::uint64_t>(::getpid()) << 32) ^
                        static_cast<std::uint64_t>(::time(nullptr)) ^
                        (++counter * 0x9E3779B97F4A7C15ULL);
  std::string suffix(6, 'A');
  for (char& c : suffix) {
    c = kCharacters[value % 62];
    value = value / 62 + value * 0x2545F4914F6CDD1DULL;
  }
  return suffix;
}

} // namespace

std::int32_t UserCacheFolder(std::string& path, bool create, CacheFolderRefusal* refusal) {
  if (refusal != nullptr) {
    *refusal = CacheFolderRefusal::None;
  }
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
  const std::int32_t code = PrivateFolder(folder, create, refusal);
  if (code == kErrorSuccess || code == kErrorAccessDenied) {
    path = folder + "/";
  }
  return code;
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
  FLocal = LocalFileSystem(fd.get());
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
  if (FHandle < 0 || !FLocal || count == 0 || offset > FSize || count > FSize - offset ||
      pageSize <= 0 || room > SIZE_MAX / 4 || count > SIZE_MAX / 4) {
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

std::int32_t WritePrivateFile(const std::string& path, std::span<const std::string_view> pieces) {
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const std::size_t bar = path.rfind('/');
  const std::string folderPath = bar == std::string::npos ? "." : path.substr(0, bar + 1);
  const std::string name = bar == std::string::npos ? path : path.substr(bar + 1);
  Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    return Failure(errno);
  }
  RemoveStaleTemporaries(folder.get(), name);
  std::string temporary;
  int errorCode = 0;
#ifdef O_TMPFILE
  // A file without a name until it is whole: a process killed meanwhile leaves nothing. It is
  // then given a temporary name (the system cannot give a file without one the place of
  // another), and renamed over the old file at once.
  Descriptor anonymous(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (anonymous.get() >= 0) {
    // Held while the name exists, so that no other write takes it for a file left behind.
    ::flock(anonymous.get(), LOCK_EX);
    errorCode = WriteAll(anonymous.get(), pieces);
    if (errorCode != 0) {
      return Failure(errorCode);
    }
    const std::string link = "/proc/self/fd/" + std::to_string(anonymous.get());
    for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
      const std::string candidate = "." + name + "." + RandomSuffix();
      if (::linkat(AT_FDCWD, link.c_str(), folder.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        temporary = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
    // Without a way to name it (no /proc), the bytes are written again under a name.
  }
#endif
  Descriptor named;
  if (temporary.empty()) {
    std::string pattern = folderPath + (bar == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    named.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (named.get() < 0) {
      return Failure(errno);
    }
    temporary = pattern.substr(pattern.size() - name.size() - 8);
    ::flock(named.get(), LOCK_EX);
    errorCode = WriteAll(named.get(), pieces);
  }
  if (errorCode == 0 &&
      ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
    errorCode = errno;
  }
  if (errorCode != 0) {
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return Failure(errorCode);
  }
  return kErrorSuccess;
}

void TreatFileSystemsAsRemote(bool remote) {
  gRemote = remote;
}

} // namespace platform
