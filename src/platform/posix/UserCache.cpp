#include "platform/UserCache.h"

#include "platform/SystemError.h"
#include "platform/posix/Descripteur.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::int32_t Echec(int erreur) {
  const std::int32_t code = ErrorFromErrno(erreur);
  SetLastError(code);
  return code;
}

std::int32_t Refus() {
  SetLastError(kErrorAccessDenied);
  return kErrorAccessDenied;
}

// Makes the folder for the user alone when it is missing (with `cree`); one that exists must be
// a directory of the user's own, which is then made private. A link is refused: it could lead
// anywhere.
std::int32_t DossierPrive(const std::string& chemin, bool cree) {
  if (cree && ::mkdir(chemin.c_str(), 0700) != 0 && errno != EEXIST) {
    return Echec(errno);
  }
  Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ELOOP || errno == ENOTDIR ? Refus() : Echec(errno);
  }
  struct stat etat {};
  if (::fstat(fd.get(), &etat) != 0) {
    return Echec(errno);
  }
  if (!S_ISDIR(etat.st_mode) || etat.st_uid != ::geteuid()) {
    return Refus();
  }
  if (cree && (etat.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    return Echec(errno);
  }
  return kErrorSuccess;
}

} // namespace

std::int32_t UserCacheFolder(std::string& path, bool create) {
  // The rule of the XDG base directories: a relative XDG_CACHE_HOME is ignored.
  std::string racine;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    racine = xdg;
  } else {
    const char* maison = std::getenv("HOME");
    if (maison == nullptr || maison[0] != '/') {
      return Echec(ENOENT);
    }
    racine = std::string(maison);
    if (!racine.ends_with('/')) {
      racine += '/';
    }
    racine += ".cache";
  }
  while (racine.size() > 1 && racine.ends_with('/')) {
    racine.pop_back();
  }
  // The cache root is shared by every program of the user: made when missing, left as it is.
  if (create && ::mkdir(racine.c_str(), 0700) != 0 && errno != EEXIST) {
    return Echec(errno);
  }
  const std::string dossier = racine + "/alertes";
  if (const std::int32_t code = DossierPrive(dossier, create); code != kErrorSuccess) {
    return code;
  }
  path = dossier + "/";
  return kErrorSuccess;
}

std::int32_t AbsolutePath(const std::string& path, std::string& absolute) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolu(::realpath(path.c_str(), nullptr),
                                                           &std::free);
  if (resolu) {
    absolute = resolu.get();
    return kErrorSuccess;
  }
  if (path.front() == '/') {
    absolute = path;
    return kErrorSuccess;
  }
  const std::unique_ptr<char, decltype(&std::free)> courant(::getcwd(nullptr, 0), &std::free);
  if (!courant) {
    return Echec(errno);
  }
  absolute = std::string(courant.get()) + "/" + path;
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
  Descripteur fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ELOOP ? Refus() : Echec(errno);
  }
  // Checked on the file that was opened, so that no other can take its place meanwhile.
  struct stat etat {};
  if (::fstat(fd.get(), &etat) != 0) {
    return Echec(errno);
  }
  if (!S_ISREG(etat.st_mode) || etat.st_uid != ::geteuid() || (etat.st_mode & 077) != 0) {
    return Refus();
  }
  FSize = static_cast<std::uint64_t>(etat.st_size);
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
      return Echec(errno);
    }
  }
  return kErrorSuccess;
}

std::int32_t ReadPrivateFile(const std::string& path, FileBuffer& buffer) {
  buffer.clear();
  PrivateFileReader lecteur;
  if (const std::int32_t code = lecteur.Open(path); code != kErrorSuccess) {
    return code;
  }
  try {
    buffer.resize(static_cast<std::size_t>(lecteur.Size()));
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return kErrorNotEnoughMemory;
  }
  const std::int32_t code = lecteur.Read(buffer.data(), buffer.size());
  if (code != kErrorSuccess) {
    buffer.clear();
  }
  return code;
}

} // namespace platform
