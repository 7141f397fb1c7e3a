#include "platform/Files.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/posix/Descripteur.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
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

} // namespace

std::string SystemPath(std::string_view ansiPath) {
  return AnsiToUtf8(ansiPath);
}

std::int32_t ReadWholeFile(const std::string& path, FileBuffer& buffer) {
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
  try {
    // One byte more than the size announced, so that the end of the file is seen in the same
    // read when it did not grow meanwhile.
    std::size_t lu = 0;
    buffer.resize(static_cast<std::size_t>(etat.st_size) + 1);
    for (;;) {
      if (lu == buffer.size()) {
        buffer.resize(buffer.size() + buffer.size() / 2 + 4096);
      }
      const ssize_t n = ::read(fd.get(), buffer.data() + lu, buffer.size() - lu);
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return Echec(ErrorFromErrno(errno), buffer);
      }
      if (n == 0) {
        break;
      }
      lu += static_cast<std::size_t>(n);
    }
    buffer.resize(lu);
  } catch (const std::bad_alloc&) {
    return Echec(kErrorNotEnoughMemory, buffer);
  }
  return kErrorSuccess;
}

} // namespace platform
