#include "platform/LargeMemory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;
constexpr std::size_t kSmallPage = 4096;

char* Map(std::size_t length) {
  // Whole large pages on a large-page boundary: one more is mapped, and the ends cut off.
  void* mapping = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    throw std::bad_alloc();
  }
  char* const begin = static_cast<char*>(mapping);
  const auto address = reinterpret_cast<std::uintptr_t>(begin);
  char* const chunk = begin + (kLargePage - address % kLargePage) % kLargePage;
  if (chunk != begin) {
    ::munmap(begin, static_cast<std::size_t>(chunk - begin));
  }
  char* const end = chunk + length;
  const std::size_t remaining = static_cast<std::size_t>(begin + length + kLargePage - end);
  if (remaining > 0) {
    ::munmap(end, remaining);
  }
#ifdef MADV_HUGEPAGE
  // Only advice: without large pages the block works all the same.
  ::madvise(chunk, length, MADV_HUGEPAGE);
#endif
  return chunk;
}

} // namespace

void LargeMemoryRelease::operator()(char* block) const {
  if (block != nullptr) {
    ::munmap(block, Size);
  }
}

void AdviseLargePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // Only the large pages wholly inside: the memory around them may hold other data.
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  if (block == nullptr || size < kLargePage || begin > UINTPTR_MAX - size) {
    return;
  }
  const std::uintptr_t first = (begin + kLargePage - 1) / kLargePage * kLargePage;
  const std::uintptr_t last = (begin + size) / kLargePage * kLargePage;
  if (first < last) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  (void)block;
  (void)size;
#endif
}

LargeMemory AllocateLarge(std::size_t size) {
  if (size == 0 || size > (std::size_t{1} << 46)) {
    throw std::bad_alloc();
  }
  // The block starts on a large page, and its end is not rounded up to one: the whole large
  // pages in it get large pages, the last part small ones, and no unused large page is filled.
  const std::size_t length = (size + kSmallPage - 1) / kSmallPage * kSmallPage;
  return LargeMemory(Map(length), LargeMemoryRelease{length});
}

} // namespace platform
