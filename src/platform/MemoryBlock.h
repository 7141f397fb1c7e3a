#pragma once

#include "platform/LargeMemory.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace platform {

// The memory of one big buffer of a load (file bytes, a block of entries, sort keys): from the
// ordinary heap when it is small, in large pages from the system when it is big. Every buffer
// of a load chooses here, the same way. Its content is unspecified when it is made.
class MemoryBlock {
public:
  MemoryBlock() = default;
  /// At least `size` bytes (size() tells how many); throws std::bad_alloc when refused.
  explicit MemoryBlock(std::size_t size) {
    if (size >= kLargeMemoryThreshold) {
      FWide = AllocateLarge(size);
      FBytes = FWide.get();
      FSize = FWide.get_deleter().Size;
    } else if (size > 0) {
      FHeap = std::make_unique_for_overwrite<char[]>(size);
      FBytes = FHeap.get();
      FSize = size;
    }
  }
  MemoryBlock(MemoryBlock&& other) noexcept { *this = std::move(other); }
  MemoryBlock& operator=(MemoryBlock&& other) noexcept {
    FHeap = std::move(other.FHeap);
    FWide = std::move(other.FWide);
    FBytes = std::exchange(other.FBytes, nullptr);
    FSize = std::exchange(other.FSize, 0);
    return *this;
  }

  char* data() const { return FBytes; }
  std::size_t size() const { return FSize; }
  /// The block seen as `count` objects of a trivial type (count * sizeof(T) <= size()).
  template <typename T> T* as() const { return std::launder(reinterpret_cast<T*>(FBytes)); }

private:
  std::unique_ptr<char[]> FHeap;
  LargeMemory FWide;
  char* FBytes = nullptr;
  std::size_t FSize = 0;
};

} // namespace platform
