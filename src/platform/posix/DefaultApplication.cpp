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
  std::string filePath = path;
  if (filePath.empty() || filePath.find('\0') != std::string::npos) {
    return kErrorInvalidName;
  }
  // An absolute path: xdg-open never takes it for an option or a URL.
  if (filePath.front() != '/') {
    std::vector<char> currentDirectory(4096);
    while (::getcwd(currentDirectory.data(), currentDirectory.size()) == nullptr) {
      if (errno != ERANGE) {
        return ErrorFromErrno(errno);
      }
      currentDirectory.resize(currentDirectory.size() * 2);
    }
    filePath = std::string(currentDirectory.data()) + "/" + filePath;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), filePath.data(), nullptr};
  pid_t pid = -1;
  const int errorCode = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (errorCode != 0) {
    return ErrorFromErrno(errorCode);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return ErrorFromErrno(errno);
    }
  }
  // xdg-open says 3 when no program opens the file, 4 when the one it chose failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kErrorSuccess : kErrorNoAssociation;
}

} // namespace platform
