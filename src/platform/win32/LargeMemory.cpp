#include "platform/LargeMemory.h"

#include <new>
#include <windows.h>

namespace platform {

void LargeMemoryRelease::operator()(char* block) const {
  if (block != nullptr) {
    ::VirtualFree(block, 0, MEM_RELEASE);
  }
}

// Large pages need a privilege that users do not hold: nothing to ask.
void AdviseLargePages(void*, std::size_t) {}

// Wide pages need a privilege that users do not hold: the system's ordinary pages, committed
// at once and cleared on first touch.
LargeMemory AllocateLarge(std::size_t size) {
  if (size == 0 || size > (std::size_t{1} << 46)) {
    throw std::bad_alloc();
  }
  constexpr std::size_t kPage = 4096;
  const std::size_t length = (size + kPage - 1) / kPage * kPage;
  void* chunk = ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (chunk == nullptr) {
    throw std::bad_alloc();
  }
  return LargeMemory(static_cast<char*>(chunk), LargeMemoryRelease{length});
}

} // namespace platform
