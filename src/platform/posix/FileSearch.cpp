#include "platform/FileSearch.h"

#include "platform/Ansi.h"
#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/posix/ErrnoCodes.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace platform {

// The items of one enumeration, all read when it starts so that they can be delivered in order.
struct FileSearchState {
  std::vector<FindData> Items;
  std::size_t Next = 0;
};

SearchHandle::SearchHandle() = default;
SearchHandle::SearchHandle(std::unique_ptr<FileSearchState> state) : FState(std::move(state)) {}
SearchHandle::SearchHandle(SearchHandle&&) noexcept = default;
SearchHandle& SearchHandle::operator=(SearchHandle&&) noexcept = default;
SearchHandle::~SearchHandle() = default;
void SearchHandle::reset() {
  FState.reset();
}

namespace {

// Closes the directory stream when the scan ends.
class Repertoire {
public:
  explicit Repertoire(DIR* dir) : FDir(dir) {}
  ~Repertoire() {
    if (FDir != nullptr) {
      ::closedir(FDir);
    }
  }
  Repertoire(const Repertoire&) = delete;
  Repertoire& operator=(const Repertoire&) = delete;
  DIR* get() const { return FDir; }

private:
  DIR* FDir;
};

std::int32_t CodeOuverture(int e) {
  switch (e) {
  case ENOENT:
  case ENOTDIR:
    return kErrorPathNotFound;
  case EACCES:
  case EPERM:
    return kErrorAccessDenied;
  default:
    return ErrorFromErrno(e);
  }
}

bool EstRepertoire(DIR* dir, const dirent& entree) {
#ifdef _DIRENT_HAVE_D_TYPE
  if (entree.d_type != DT_UNKNOWN && entree.d_type != DT_LNK) {
    return entree.d_type == DT_DIR;
  }
#endif
  // Links are followed, as the file they lead to is what would be read.
  struct stat etat {};
  return ::fstatat(::dirfd(dir), entree.d_name, &etat, 0) == 0 && S_ISDIR(etat.st_mode);
}

} // namespace

SearchHandle FindFirst(const std::string& pattern, FindData& data) {
  // "name" alone searches the current directory, "/name" the root.
  const std::size_t coupure = pattern.rfind(kPathSeparator);
  const std::string_view motif(pattern);
  const std::string_view repertoire = coupure == std::string::npos ? std::string_view(".")
                                      : coupure == 0               ? motif.substr(0, 1)
                                                                   : motif.substr(0, coupure);
  const std::string_view nom = coupure == std::string::npos ? motif : motif.substr(coupure + 1);

  Repertoire dir(::opendir(std::string(repertoire).c_str()));
  if (dir.get() == nullptr) {
    SetLastError(CodeOuverture(errno));
    return {};
  }
  auto etat = std::make_unique<FileSearchState>();
  for (;;) {
    errno = 0;
    const dirent* entree = ::readdir(dir.get());
    if (entree == nullptr) {
      if (errno != 0) {
        SetLastError(CodeOuverture(errno));
        return {};
      }
      break;
    }
    std::string ansi = Utf8ToAnsi(entree->d_name);
    if (!MatchesPattern(nom, ansi)) {
      continue;
    }
    const std::uint32_t attributs =
        EstRepertoire(dir.get(), *entree) ? kFileAttributeDirectory : kFileAttributeNormal;
    etat->Items.push_back({attributs, std::move(ansi), entree->d_name});
  }
  if (etat->Items.empty()) {
    SetLastError(kErrorFileNotFound);
    return {};
  }
  // std::string compares its bytes as unsigned codes. Two names can read the same in the code
  // page; the system's own bytes then decide.
  std::sort(etat->Items.begin(), etat->Items.end(), [](const FindData& a, const FindData& b) {
    return a.FileName != b.FileName ? a.FileName < b.FileName : a.SystemName < b.SystemName;
  });
  data = etat->Items[0];
  etat->Next = 1;
  SetLastError(kErrorSuccess);
  return SearchHandle(std::move(etat));
}

bool FindNext(SearchHandle& handle, FindData& data) {
  FileSearchState* etat = handle.get();
  if (etat == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (etat->Next >= etat->Items.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  data = etat->Items[etat->Next++];
  return true;
}

bool FindClose(SearchHandle& handle) {
  if (!handle) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  handle.reset();
  return true;
}

} // namespace platform
