#include "platform/Files.h"

#include <algorithm>

namespace platform {

void FileBuffer::resize(std::size_t size) {
  if (size > FCapacity) {
    // Grow by half again at least, so that a file that grows while read costs few copies.
    std::size_t capacite = FCapacity + FCapacity / 2;
    if (capacite < size) {
      capacite = size;
    }
    std::unique_ptr<char[]> petit;
    LargeMemory grand;
    char* octets = nullptr;
    if (capacite >= kLargeMemoryThreshold) {
      grand = AllocateLarge(capacite);
      capacite = grand.get_deleter().Size;
      octets = grand.get();
    } else {
      petit = std::make_unique_for_overwrite<char[]>(capacite);
      octets = petit.get();
    }
    if (FSize > 0) {
      std::copy(FBytes, FBytes + FSize, octets);
    }
    FSmall = std::move(petit);
    FLarge = std::move(grand);
    FBytes = octets;
    FCapacity = capacite;
  }
  FSize = size;
}

void FileBuffer::release() {
  FSmall.reset();
  FLarge.reset();
  FBytes = nullptr;
  FSize = 0;
  FCapacity = 0;
}

} // namespace platform
