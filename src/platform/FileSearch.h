#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// File enumeration in the manner of FindFirstFileA / FindNextFileA / FindClose: a pattern
// "directory/name" whose name part may hold "*" and "?", matched without regard to the case of
// ASCII letters. Names are in the ANSI code page. The items come in the byte order of their
// names, so that two runs over the same directory see the same order.
//
// The directory part of the pattern is a path as the system names it (SystemPath, or an argument
// as PathArgument gives it); the name part is matched against the names in the ANSI code page.
// A name in the ANSI code page is for display and matching only: a name that the system does
// not hold in that code page (or holds in no valid encoding at all) has its characters replaced
// there. The item therefore also carries the system's own bytes for the name, by which the file
// is opened (the directory of the pattern, a separator, then SystemName). Where the system gives
// names in the ANSI code page, as the Win32 "A" entry points do, both are the same bytes.

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10; // FILE_ATTRIBUTE_DIRECTORY
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;    // FILE_ATTRIBUTE_NORMAL

/// One item of an enumeration.
struct FindData {
  std::uint32_t Attributes = 0;
  std::string FileName;   ///< name alone, without the directory, in the ANSI code page
  std::string SystemName; ///< the same name exactly as the system gave it
};

struct FileSearchState;

/// Owner of an open enumeration; closes it when destroyed. False when the search did not start.
class SearchHandle {
public:
  SearchHandle();
  explicit SearchHandle(std::unique_ptr<FileSearchState> state);
  SearchHandle(SearchHandle&&) noexcept;
  SearchHandle& operator=(SearchHandle&&) noexcept;
  ~SearchHandle();

  explicit operator bool() const { return FState != nullptr; }
  FileSearchState* get() const { return FState.get(); }
  void reset();

private:
  std::unique_ptr<FileSearchState> FState;
};

/// Starts the enumeration and fills the first item. On failure the handle is false and
/// LastError() tells why: kErrorFileNotFound when nothing matches, kErrorPathNotFound when the
/// directory does not exist, kErrorAccessDenied when it cannot be read.
SearchHandle FindFirst(const std::string& pattern, FindData& data);

/// Fills the next item; false with LastError() = kErrorNoMoreFiles after the last one.
bool FindNext(SearchHandle& handle, FindData& data);

/// Ends the enumeration; false when the handle was not open (kErrorInvalidHandle).
bool FindClose(SearchHandle& handle);

/// True when the name matches the pattern ("*": any run of characters, "?": one character),
/// ASCII letters compared without regard to case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

} // namespace platform
