#include "platform/LargeMemory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kGrandePage = std::size_t{1} << 21;
constexpr std::size_t kPetitePage = 4096;

char* Projette(std::size_t taille) {
  // Whole large pages on a large-page boundary: one more is mapped, and the ends cut off.
  void* carte = ::mmap(nullptr, taille + kGrandePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (carte == MAP_FAILED) {
    throw std::bad_alloc();
  }
  char* const debut = static_cast<char*>(carte);
  const auto adresse = reinterpret_cast<std::uintptr_t>(debut);
  char* const bloc = debut + (kGrandePage - adresse % kGrandePage) % kGrandePage;
  if (bloc != debut) {
    ::munmap(debut, static_cast<std::size_t>(bloc - debut));
  }
  char* const fin = bloc + taille;
  const std::size_t reste = static_cast<std::size_t>(debut + taille + kGrandePage - fin);
  if (reste > 0) {
    ::munmap(fin, reste);
  }
#ifdef MADV_HUGEPAGE
  // Only advice: without large pages the block works all the same.
  ::madvise(bloc, taille, MADV_HUGEPAGE);
#endif
  return bloc;
}

} // namespace

void LargeMemoryRelease::operator()(char* block) const {
  if (block != nullptr) {
    ::munmap(block, Size);
  }
}

LargeMemory AllocateLarge(std::size_t size) {
  if (size == 0 || size > (std::size_t{1} << 46)) {
    throw std::bad_alloc();
  }
  // The block starts on a large page, and its end is not rounded up to one: the whole large
  // pages in it get large pages, the last part small ones, and no unused large page is filled.
  const std::size_t taille = (size + kPetitePage - 1) / kPetitePage * kPetitePage;
  return LargeMemory(Projette(taille), LargeMemoryRelease{taille});
}

} // namespace platform
