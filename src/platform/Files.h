#pragma once

#include "platform/MemoryBlock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A byte buffer that a caller keeps from one read to the next: growing it never initialises
// the bytes, and emptying it keeps its memory for the next file.
class FileBuffer {
public:
  FileBuffer() = default;
  FileBuffer(FileBuffer&& another) noexcept { *this = std::move(another); }
  FileBuffer& operator=(FileBuffer&& another) noexcept {
    FMemory = std::move(another.FMemory);
    FSize = std::exchange(another.FSize, 0);
    return *this;
  }

  const char* data() const { return FMemory.data(); }
  char* data() { return FMemory.data(); }
  std::size_t size() const { return FSize; }
  std::size_t capacity() const { return FMemory.size(); }
  bool empty() const { return FSize == 0; }
  std::string_view view() const { return {FMemory.data(), FSize}; }

  /// Sets the size; the bytes kept are those below the old size, the others are unspecified.
  /// Throws std::bad_alloc when the memory cannot be had.
  void resize(std::size_t size);
  void clear() { FSize = 0; }
  /// Gives the memory back.
  void release();

private:
  MemoryBlock FMemory;
  std::size_t FSize = 0;
};

/// A path that the program holds in the ANSI code page (the Windows directory, a name written in
/// the sources) as the system names it. Where the system names files in another encoding than
/// the ANSI code page (UTF-8 on POSIX), the path is converted; elsewhere it is returned as it is.
/// A path that the user gave is taken as the system gave it instead (PathArgument).
std::string SystemPath(std::string_view ansiPath);

/// What tells a file apart and says whether it changed: its identity on its volume (device and
/// inode, or volume serial and file index), its size and its last write time.
struct FileState {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  std::uint64_t Size = 0;
  std::int64_t WriteTime = 0; ///< in the system's own unit; only compared
  bool SameFile(const FileState& other) const {
    return Volume == other.Volume && Index == other.Index;
  }
  bool operator==(const FileState&) const = default;
};

/// The state of the file (path as the system names it, as for ReadWholeFile) without opening it.
/// Returns 0 or the Windows code of the failure.
std::int32_t GetFileState(const std::string& path, FileState& state);

/// Reads the file (path as for ReadWholeFile) from the byte at `offset` to its end into the buffer,
/// replacing what it held, and gives the state of the file that was read (from the same opening).
/// Past the end, the buffer is empty. Failures as for ReadWholeFile.
std::int32_t ReadFileFrom(const std::string& path, std::uint64_t offset, FileBuffer& buffer,
                          FileState& state);

/// Reads the file (path as for ReadWholeFile) from the byte at `offset` to its end in pieces of
/// about `piece` bytes, so that a big file never lies whole in memory, and gives the state of
/// the file that was read (from the same opening). Each time bytes were read, `take(bytes, end)`
/// receives the bytes not taken yet, in order, and returns how many of their first bytes it
/// took; the others come again, followed by the next piece. `end` is true on the last call,
/// once the file's end was reached (bytes may then be empty), whose return is not used. A
/// return beyond the bytes' size stops the reading there, as a success. The
/// buffer holds the bytes meanwhile. Failures as for ReadWholeFile; `take` may have been called.
std::int32_t ReadFileInPieces(const std::string& path, std::uint64_t offset, std::size_t piece,
                              FileBuffer& buffer, FileState& state,
                              const std::function<std::size_t(std::string_view, bool)>& take);

/// Reads the whole file (path as the system names it: SystemPath, or a directory's SystemPath
/// joined with an item's SystemName, see FindData) into the buffer, replacing what it held.
/// Returns 0, or the Windows code of the failure with the buffer emptied: the file cannot be
/// opened, is not a plain file (kErrorAccessDenied, as for a directory), cannot be read, or
/// does not fit in memory (kErrorNotEnoughMemory). Other processes may go on writing the file:
/// it is read as it stands.
std::int32_t ReadWholeFile(const std::string& path, FileBuffer& buffer);

/// Who may read a file that the program writes.
enum class FileReaders {
  Everyone,  ///< as a file created in the usual way, under the umask (a collector reads it)
  OwnerOnly, ///< on POSIX the user alone (mode 0600); on Windows as the folder says
};

/// Replaces the file (path as the system names it) with the bytes so that a reader sees the old
/// content or the new one, never a part: a temporary file in the same directory, flushed to the
/// disk, then renamed over it. Returns 0 or the Windows code of the failure, with the old file
/// left as it was and no temporary file left behind.
std::int32_t WriteFileAtomically(const std::string& path, std::string_view bytes,
                                 FileReaders readers = FileReaders::Everyone);

/// The same for bytes given in pieces, written one after the other.
std::int32_t WriteFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                                 FileReaders readers);

/// Writes the bytes to a new file in the system's folder for temporary files, named prefix, a
/// part that no other file there has, then suffix, and gives its path as the system
/// names it (see PathArgument), which keeps every character of the folder's name, also one that
/// the program's code page lacks (PathToUtf8 shows it). The file
/// stays when the program ends, for a program that opens it later. On POSIX only the user can
/// read it. Returns 0 or the Windows code of the failure, with no file left behind.
std::int32_t WriteTemporaryFile(std::string_view prefix, std::string_view suffix,
                                std::string_view bytes, std::string& path);

/// The path (as the system names it) made absolute against the current directory, without
/// following links, as the system names it; the path as given when that cannot be done.
std::string AbsolutePath(const std::string& path);

} // namespace platform
