#pragma once

#include "platform/MemoryBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A byte buffer that a caller keeps from one read to the next: growing it never initialises
// the bytes, and emptying it keeps its memory for the next file.
class FileBuffer {
public:
  FileBuffer() = default;
  FileBuffer(FileBuffer&& autre) noexcept { *this = std::move(autre); }
  FileBuffer& operator=(FileBuffer&& autre) noexcept {
    FMemory = std::move(autre.FMemory);
    FSize = std::exchange(autre.FSize, 0);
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

/// The path (in the ANSI code page) as the system names it, for ReadWholeFile. Where the system
/// names files in another encoding than the ANSI code page (UTF-8 on POSIX), the path is
/// converted; elsewhere it is returned as it is.
std::string SystemPath(std::string_view ansiPath);

/// Reads the whole file (path as the system names it: SystemPath, or a directory's SystemPath
/// joined with an item's SystemName, see FindData) into the buffer, replacing what it held.
/// Returns 0, or the Windows code of the failure with the buffer emptied: the file cannot be
/// opened, is not a plain file (kErrorAccessDenied, as for a directory), cannot be read, or
/// does not fit in memory (kErrorNotEnoughMemory). Other processes may go on writing the file:
/// it is read as it stands.
std::int32_t ReadWholeFile(const std::string& path, FileBuffer& buffer);

} // namespace platform
