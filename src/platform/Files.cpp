#include "platform/Files.h"

// What the file services do alike on every system.

#include <algorithm>

namespace platform {

void FileBuffer::resize(std::size_t size) {
  if (size > FMemory.size()) {
    // Grow by half again at least, so that a file that grows while read costs few copies.
    MemoryBlock extra(std::max(size, FMemory.size() + FMemory.size() / 2));
    if (FSize > 0) {
      std::copy(FMemory.data(), FMemory.data() + FSize, extra.data());
    }
    FMemory = std::move(extra);
  }
  FSize = size;
}

void FileBuffer::release() {
  FMemory = MemoryBlock();
  FSize = 0;
}

std::int32_t ReadWholeFile(const std::string& path, FileBuffer& buffer) {
  FileState state;
  return ReadFileFrom(path, 0, buffer, state);
}

} // namespace platform
