#include "platform/DefaultApplication.h"

#include "platform/Files.h"
#include "platform/SystemError.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

std::int32_t OpenWithDefaultApplication(const std::string& path) {
  std::string chemin = path;
  if (chemin.empty() || chemin.find('\0') != std::string::npos) {
    return kErrorInvalidName;
  }
  // An absolute path: xdg-open never takes it for an option or a URL.
  if (chemin.front() != '/') {
    std::vector<char> courant(4096);
    while (::getcwd(courant.data(), courant.size()) == nullptr) {
      if (errno != ERANGE) {
        return ErrorFromErrno(errno);
      }
      courant.resize(courant.size() * 2);
    }
    chemin = std::string(courant.data()) + "/" + chemin;
  }
  std::string programme = "xdg-open";
  char* argv[] = {programme.data(), chemin.data(), nullptr};
  pid_t pid = -1;
  const int erreur = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (erreur != 0) {
    return ErrorFromErrno(erreur);
  }
  int statut = 0;
  while (::waitpid(pid, &statut, 0) < 0) {
    if (errno != EINTR) {
      return ErrorFromErrno(errno);
    }
  }
  // xdg-open says 3 when no program opens the file, 4 when the one it chose failed.
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0 ? kErrorSuccess : kErrorNoAssociation;
}

} // namespace platform
