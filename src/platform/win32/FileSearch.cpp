/*
 * Lists directory entries through the system's wide find calls: FindFirst opens an enumeration and
 * fills the first entry, FindNext fills each following one, and FindClose ends it. The system
 * handle lives in a FileSearchState owned by the SearchHandle, so dropping or resetting the handle
 * also closes an enumeration left open.
 */
#include "platform/FileSearch.h"

#include "platform/SystemError.h"
#include "platform/win32/WideText.h"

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

void Fill(const WIN32_FIND_DATAW& found, FindData& data) {
  data.Attributes = found.dwFileAttributes;
  data.FileName = Narrow(found.cFileName);
  data.SystemName = data.FileName;
}

} // namespace

SearchHandle FindFirst(const std::string& pattern, FindData& data) {
  WIN32_FIND_DATAW found{};
  const HANDLE handle = ::FindFirstFileW(WidePath(pattern).c_str(), &found);
  // On failure an empty handle is returned, data is left untouched, and the error is whatever
  // FindFirstFileW left.
  if (handle == INVALID_HANDLE_VALUE) {
    return SearchHandle();
  }
  auto status = std::make_unique<FileSearchState>();
  status->Handle = handle;
  Fill(found, data);
  return SearchHandle(std::move(status));
}

bool FindNext(SearchHandle& handle, FindData& data) {
  if (!handle) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  WIN32_FIND_DATAW found{};
  if (!::FindNextFileW(handle.get()->Handle, &found)) {
    return false;
  }
  Fill(found, data);
  return true;
}

bool FindClose(SearchHandle& handle) {
  if (!handle) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // The system handle is taken out first, so the state's destructor, run by reset, does not close
  // it a second time.
  const HANDLE system = std::exchange(handle.get()->Handle, INVALID_HANDLE_VALUE);
  handle.reset();
  return ::FindClose(system) != 0;
}

} // namespace platform
