#include "platform/Files.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/internal/FileReading.h"
#include "platform/posix/Descripteur.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::int32_t Echec(std::int32_t code, FileBuffer& buffer) {
  buffer.clear();
  SetLastError(code);
  return code;
}

FileState EtatDe(const struct stat& etat) {
  FileState state;
  state.Volume = static_cast<std::uint64_t>(etat.st_dev);
  state.Index = static_cast<std::uint64_t>(etat.st_ino);
  state.Size = static_cast<std::uint64_t>(etat.st_size);
  state.WriteTime =
      static_cast<std::int64_t>(etat.st_mtim.tv_sec) * 1000000000 + etat.st_mtim.tv_nsec;
  return state;
}

// Writes every byte, through short writes and interruptions; the errno of a failure, or 0.
int EcritTout(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t ecrits = ::write(fd, bytes.data(), bytes.size());
    if (ecrits > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(ecrits));
    } else if (ecrits < 0 && errno != EINTR) {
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
  struct stat etat {};
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  if (::stat(path.c_str(), &etat) != 0) {
    const std::int32_t code = ErrorFromErrno(errno);
    SetLastError(code);
    return code;
  }
  if (!S_ISREG(etat.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return kErrorAccessDenied;
  }
  state = EtatDe(etat);
  return kErrorSuccess;
}

std::int32_t ReadFileFrom(const std::string& path, std::uint64_t offset, FileBuffer& buffer,
                          FileState& state) {
  buffer.clear();
  // A name cut by a NUL would open another file.
  if (path.find('\0') != std::string::npos) {
    return Echec(kErrorInvalidName, buffer);
  }
  // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused below.
  Descripteur fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return Echec(ErrorFromErrno(errno), buffer);
  }
  struct stat etat {};
  if (::fstat(fd.get(), &etat) != 0) {
    return Echec(ErrorFromErrno(errno), buffer);
  }
  if (!S_ISREG(etat.st_mode)) {
    return Echec(kErrorAccessDenied, buffer);
  }
  state = EtatDe(etat);
  if (offset > 0 && ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return Echec(ErrorFromErrno(errno), buffer);
  }
  const std::int32_t code =
      ReadToEnd(buffer, offset, state, [&](char* ou, std::size_t nombre, std::size_t& lus) {
        for (;;) {
          const ssize_t n = ::read(fd.get(), ou, nombre);
          if (n >= 0) {
            lus = static_cast<std::size_t>(n);
            return kErrorSuccess;
          }
          if (errno != EINTR) {
            return ErrorFromErrno(errno);
          }
        }
      });
  return code == kErrorSuccess ? code : Echec(code, buffer);
}

std::int32_t WriteTemporaryFile(std::string_view prefix, std::string_view suffix,
                                std::string_view bytes, std::string& path) {
  const char* dossier = std::getenv("TMPDIR");
  std::string modele = dossier && *dossier ? dossier : "/tmp";
  if (!modele.ends_with('/')) {
    modele += '/';
  }
  modele += AnsiToUtf8(prefix) + "XXXXXX" + AnsiToUtf8(suffix);
  const std::string suffixe = AnsiToUtf8(suffix);
  Descripteur fd(::mkostemps(modele.data(), static_cast<int>(suffixe.size()), O_CLOEXEC));
  if (fd.get() < 0) {
    return ErrorFromErrno(errno);
  }
  int erreur = EcritTout(fd.get(), bytes);
  if (erreur == 0 && ::close(fd.release()) != 0) {
    erreur = errno;
  }
  if (erreur != 0) {
    ::unlink(modele.c_str());
    return ErrorFromErrno(erreur);
  }
  path = modele;
  return kErrorSuccess;
}

std::int32_t WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string& chemin = path;
  const std::size_t barre = chemin.rfind('/');
  const std::string repertoire = barre == std::string::npos ? "." : chemin.substr(0, barre + 1);
  const std::string nom = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
  std::string modele = repertoire + (barre == std::string::npos ? "/." : ".") + nom + ".XXXXXX";
  Descripteur fd(::mkostemp(modele.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return ErrorFromErrno(errno);
  }
  int erreur = EcritTout(fd.get(), bytes);
  // Readable by the collector that reads the directory, as a file created in the usual way.
  if (erreur == 0 && ::fchmod(fd.get(), 0644) != 0) {
    erreur = errno;
  }
  if (erreur == 0 && ::fsync(fd.get()) != 0) {
    erreur = errno;
  }
  if (erreur == 0 && ::close(fd.release()) != 0) {
    erreur = errno;
  }
  if (erreur == 0 && ::rename(modele.c_str(), chemin.c_str()) != 0) {
    erreur = errno;
  }
  if (erreur != 0) {
    ::unlink(modele.c_str());
    return ErrorFromErrno(erreur);
  }
  return kErrorSuccess;
}

} // namespace platform
