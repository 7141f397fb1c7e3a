#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The user's own folder for what the program keeps to start faster, and the files in it. What
// the folder holds is only ever a copy of what can be read again: a file that cannot be trusted
// is refused, and the caller reads the originals instead.

/// Why the user's cache folder is refused (kErrorAccessDenied from UserCacheFolder).
enum class CacheFolderRefusal {
  None,
  NotOwnFolder,     ///< another owner, a symbolic link or a junction, not a directory
  WritableByOthers, ///< others than its owner may change what it holds
};

/// The program's cache folder for the user, as the system names it and ending with its
/// separator: on POSIX $XDG_CACHE_HOME/alertes/ (when XDG_CACHE_HOME is an absolute path,
/// otherwise $HOME/.cache/alertes/), on Windows %LOCALAPPDATA%\alertes\. With `create` the
/// folder, and on POSIX the cache root above it, are made when missing, the program's folder
/// for the user alone (0700); without it nothing is made, and a missing folder is a failure. A
/// folder that exists is left as the user set it, even one that the user cannot write. A folder
/// that is not the user's own (another owner, a symbolic link, not a directory) or that others
/// may write (POSIX) is refused with kErrorAccessDenied, `refusal` (when given) telling why;
/// `path` then names it all the same. The path keeps every character of the folder's name, also
/// one that the program's code page lacks (a Windows profile named C:\Users\Łukasz), for the
/// platform's file routines. Returns 0 or the Windows code of the failure.
std::int32_t UserCacheFolder(std::string& path, bool create, CacheFolderRefusal* refusal = nullptr);

/// The path (as the system names it) made absolute, so that it names the same directory from
/// any working directory; on POSIX links are resolved when the path exists. Returns 0 or the
/// Windows code of the failure.
std::int32_t AbsolutePath(const std::string& path, std::string& absolute);

/// Reads a file of the user's cache folder whole (as ReadWholeFile), but refuses
/// (kErrorAccessDenied) one that the user does not own or that others may read or write, or a
/// symbolic link (POSIX).
std::int32_t ReadPrivateFile(const std::string& path, FileBuffer& buffer);

// A file of the user's cache folder read in order, straight into the memory that the caller
// gives, so that a large file never lies whole in a buffer of its own. Opening refuses what
// ReadPrivateFile refuses.
class PrivateFileReader {
public:
  PrivateFileReader() = default;
  ~PrivateFileReader();
  PrivateFileReader(const PrivateFileReader&) = delete;
  PrivateFileReader& operator=(const PrivateFileReader&) = delete;

  /// Returns 0 or the Windows code of the failure.
  std::int32_t Open(const std::string& path);
  /// The file's size when it was opened.
  std::uint64_t Size() const { return FSize; }
  /// Reads exactly `count` bytes; the end of the file before them is a failure
  /// (kErrorHandleEof). Returns 0 or the Windows code of the failure.
  std::int32_t Read(char* where, std::size_t count);
  /// Moves the reading on by `count` bytes without reading them. Returns 0 or the Windows code
  /// of the failure.
  std::int32_t Skip(std::uint64_t count);
  /// The bytes [offset, offset + count) of the file (within its size when it was opened) as
  /// memory of the caller's own, which it may change without changing the file, followed by
  /// `room` bytes more of unspecified content; the pointer keeps the memory. Where the system
  /// can, the bytes are those of its cache of the file, neither copied nor cleared first (a page
  /// is copied when it is first written). Null when the system cannot, or when the file does
  /// not lie on a file system of this machine (see OnLocalFileSystem): the caller then reads
  /// them. The reading position does not move.
  std::shared_ptr<char> MapCopy(std::uint64_t offset, std::size_t count, std::size_t room);

  /// Whether the file opened lies on a file system of this machine, the only kind that is
  /// mapped: on a network file system (NFS, SMB, a network file system in user space...) another
  /// machine that replaces the file can take pages away under the reader. False when it cannot
  /// be known.
  bool OnLocalFileSystem() const { return FLocal; }

private:
  std::intptr_t FHandle = -1;
  std::uint64_t FSize = 0;
  bool FLocal = false;
};

/// Replaces a file of the user's cache folder with the bytes given in pieces, for the user
/// alone, so that a reader sees the old content or the new one, never a part. A process killed
/// meanwhile leaves no file behind where the system can (on Linux a file without a name until
/// it is whole); elsewhere, the temporary files of earlier writes of the same file that no
/// process is writing any more are removed first. Returns 0 or the Windows code of the failure,
/// with the old file left as it was.
std::int32_t WritePrivateFile(const std::string& path, std::span<const std::string_view> pieces);

/// For tests: makes every file that PrivateFileReader opens look as if it lay on a network file
/// system (true) or as it is (false), so that the path that reads a cache into memory runs where
/// mapping would be chosen.
void TreatFileSystemsAsRemote(bool remote);

inline constexpr std::int32_t kErrorHandleEof = 38; // ERROR_HANDLE_EOF

} // namespace platform
