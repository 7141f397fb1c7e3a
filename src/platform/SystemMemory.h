#pragma once

#include <cstddef>

// Inside the platform layer: the blocks of LargeMemory as each system maps them.
namespace platform::detail {

/// Size and alignment of the blocks asked of the system: one large page.
inline constexpr std::size_t kLargePage = std::size_t{1} << 21;

/// Maps size bytes (a multiple of kLargePage), aligned on kLargePage where the system allows.
/// Throws std::bad_alloc when the system refuses.
char* MapSystemBlock(std::size_t size);

/// Gives back a block that MapSystemBlock returned.
void UnmapSystemBlock(char* block, std::size_t size) noexcept;

} // namespace platform::detail
