#include "platform/LargeMemory.h"

#include "platform/SystemMemory.h"

#include <new>
#include <windows.h>

namespace platform {

namespace detail {

char* MapSystemBlock(std::size_t size) {
  void* bloc = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (bloc == nullptr) {
    throw std::bad_alloc();
  }
  return static_cast<char*>(bloc);
}

void UnmapSystemBlock(char* block, std::size_t) noexcept {
  ::VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace detail

// Large pages need a privilege that a user does not hold: the system's ordinary pages serve.
void PrepareLargeFill(void*, std::size_t) noexcept {}

} // namespace platform
