#include "platform/LargeMemory.h"

#include "platform/SystemMemory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace platform {

namespace detail {

char* MapSystemBlock(std::size_t taille) {
  // Whole large pages on a large-page boundary: one more is mapped, and the ends cut off.
  void* carte = ::mmap(nullptr, taille + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (carte == MAP_FAILED) {
    throw std::bad_alloc();
  }
  char* const debut = static_cast<char*>(carte);
  const auto adresse = reinterpret_cast<std::uintptr_t>(debut);
  char* const bloc = debut + (kLargePage - adresse % kLargePage) % kLargePage;
  if (bloc != debut) {
    ::munmap(debut, static_cast<std::size_t>(bloc - debut));
  }
  char* const fin = bloc + taille;
  const std::size_t reste = static_cast<std::size_t>(debut + taille + kLargePage - fin);
  if (reste > 0) {
    ::munmap(fin, reste);
  }
#ifdef MADV_HUGEPAGE
  // Only advice: without large pages the block works all the same.
  ::madvise(bloc, taille, MADV_HUGEPAGE);
#endif
  return bloc;
}

void UnmapSystemBlock(char* block, std::size_t size) noexcept {
  ::munmap(block, size);
}

} // namespace detail

void PrepareLargeFill(void* data, std::size_t size) noexcept {
  constexpr std::uintptr_t kPage = 4096;
  if (size < (std::size_t{4} << 20))
    return;
  const auto debut = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto fin = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
  if (fin > debut)
    ::madvise(reinterpret_cast<void*>(debut), fin - debut, MADV_HUGEPAGE);
}

} // namespace platform
