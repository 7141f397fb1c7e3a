#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// Memory for the big buffers of a load (file bytes, blocks of entries, sort keys), taken from
// the system in whole large pages where the system allows, so that filling a few hundred
// megabytes does not cost a page fault every 4 KB.

/// Gives a block of LargeMemory back to the system.
struct LargeMemoryRelease {
  std::size_t Size = 0;
  void operator()(char* block) const;
};

using LargeMemory = std::unique_ptr<char[], LargeMemoryRelease>;

/// A block of at least `size` bytes (get_deleter().Size tells how many), of unspecified
/// content. Throws std::bad_alloc when the system refuses.
LargeMemory AllocateLarge(std::size_t size);

/// Asks the system to back the whole large pages within [block, block + size) with large pages
/// when they are first touched, for memory about to be filled at once (a file read into it),
/// which then costs one fault per large page rather than one per small page. Only advice: the
/// memory works all the same without it, and where the system has no such thing nothing
/// changes. The block stays the caller's, to be freed as it was obtained.
void AdviseLargePages(void* block, std::size_t size);

/// The blocks below this size are better taken from the ordinary heap.
inline constexpr std::size_t kLargeMemoryThreshold = std::size_t{1} << 21;

} // namespace platform
