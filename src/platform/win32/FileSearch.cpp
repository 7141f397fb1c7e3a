#include "platform/FileSearch.h"

#include "platform/SystemError.h"
#include "platform/win32/Large.h"

#include <utility>
#include <windows.h>

namespace platform {

// An open enumeration of the system; closed with the state.
struct FileSearchState {
  HANDLE Handle = INVALID_HANDLE_VALUE;

  ~FileSearchState() {
    if (Handle != INVALID_HANDLE_VALUE) {
      ::FindClose(Handle);
    }
  }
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

void Remplit(const WIN32_FIND_DATAW& trouve, FindData& data) {
  data.Attributes = trouve.dwFileAttributes;
  data.FileName = Etroit(trouve.cFileName);
  data.SystemName = data.FileName;
}

} // namespace

SearchHandle FindFirst(const std::string& pattern, FindData& data) {
  WIN32_FIND_DATAW trouve{};
  const HANDLE handle = ::FindFirstFileW(Large(pattern).c_str(), &trouve);
  if (handle == INVALID_HANDLE_VALUE) {
    return SearchHandle();
  }
  auto etat = std::make_unique<FileSearchState>();
  etat->Handle = handle;
  Remplit(trouve, data);
  return SearchHandle(std::move(etat));
}

bool FindNext(SearchHandle& handle, FindData& data) {
  if (!handle) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  WIN32_FIND_DATAW trouve{};
  if (!::FindNextFileW(handle.get()->Handle, &trouve)) {
    return false;
  }
  Remplit(trouve, data);
  return true;
}

bool FindClose(SearchHandle& handle) {
  if (!handle) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  const HANDLE systeme = std::exchange(handle.get()->Handle, INVALID_HANDLE_VALUE);
  handle.reset();
  return ::FindClose(systeme) != 0;
}

} // namespace platform
