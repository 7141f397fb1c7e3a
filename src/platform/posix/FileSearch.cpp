/*
 * POSIX version of the file search: FindFirst splits the pattern into a directory and a name
 * pattern, reads the whole directory at once, keeps the matching entries with a directory or
 * normal attribute, sorts them and returns the first. The rest wait in a FileSearchState owned by
 * the SearchHandle; FindNext hands them out in order and FindClose drops the state.
 */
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
  // Every matching entry, sorted by its code-page name.
  std::vector<FindData> Items;
  // Index of the next item FindNext returns; FindFirst already delivered item 0.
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
class Directory {
public:
  explicit Directory(DIR* dir) : FDir(dir) {}
  ~Directory() {
    if (FDir != nullptr) {
      ::closedir(FDir);
    }
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return FDir; }

private:
  DIR* FDir;
};

// Maps an errno of opendir or readdir to the search's codes: a missing path or a non-directory
// component becomes kErrorPathNotFound, a refusal kErrorAccessDenied.
std::int32_t OpenErrorCode(int e) {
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

bool IsDirectory(DIR* dir, const dirent& entry) {
#ifdef _DIRENT_HAVE_D_TYPE
  // The entry's own type answers without a stat call, except for a link or an unknown type.
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
    return entry.d_type == DT_DIR;
  }
#endif
  // Links are followed, as the file they lead to is what would be read.
  struct stat status {};
  return ::fstatat(::dirfd(dir), entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

SearchHandle FindFirst(const std::string& pattern, FindData& data) {
  // "name" alone searches the current directory, "/name" the root.
  const std::size_t cut = pattern.rfind(kPathSeparator);
  const std::string_view namePattern(pattern);
  const std::string_view directory = cut == std::string::npos ? std::string_view(".")
                                     : cut == 0               ? namePattern.substr(0, 1)
                                                              : namePattern.substr(0, cut);
  const std::string_view name =
      cut == std::string::npos ? namePattern : namePattern.substr(cut + 1);

  Directory dir(::opendir(std::string(directory).c_str()));
  if (dir.get() == nullptr) {
    SetLastError(OpenErrorCode(errno));
    return {};
  }
  auto status = std::make_unique<FileSearchState>();
  for (;;) {
    // readdir returns null both at the end and on failure, so errno is cleared first and only a
    // changed errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        SetLastError(OpenErrorCode(errno));
        return {};
      }
      break;
    }
    std::string ansi = Utf8ToAnsi(entry->d_name);
    if (!MatchesPattern(name, ansi)) {
      continue;
    }
    const std::uint32_t attributes =
        IsDirectory(dir.get(), *entry) ? kFileAttributeDirectory : kFileAttributeNormal;
    status->Items.push_back({attributes, std::move(ansi), entry->d_name});
  }
  // No match at all is reported as kErrorFileNotFound with an empty handle.
  if (status->Items.empty()) {
    SetLastError(kErrorFileNotFound);
    return {};
  }
  // std::string compares its bytes as unsigned codes. Two names can read the same in the code
  // page; the system's own bytes then decide.
  std::sort(status->Items.begin(), status->Items.end(), [](const FindData& a, const FindData& b) {
    return a.FileName != b.FileName ? a.FileName < b.FileName : a.SystemName < b.SystemName;
  });
  // The first item goes out now, so Next starts at 1 and the last error is cleared.
  data = status->Items[0];
  status->Next = 1;
  SetLastError(kErrorSuccess);
  return SearchHandle(std::move(status));
}

bool FindNext(SearchHandle& handle, FindData& data) {
  FileSearchState* status = handle.get();
  if (status == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // After the last item every call fails with kErrorNoMoreFiles; the handle keeps its state until
  // FindClose.
  if (status->Next >= status->Items.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  data = status->Items[status->Next++];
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
