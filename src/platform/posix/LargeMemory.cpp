#include "platform/LargeMemory.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kGrandePage = std::size_t{1} << 21;

// The blocks given back, by size. Never destroyed, so that a block released by another static
// object at exit still finds it.
struct TReserve {
  std::mutex Verrou;
  std::multimap<std::size_t, char*> Blocs;
  std::size_t Total = 0;
};

TReserve& Reserve() {
  static TReserve* reserve = new TReserve;
  return *reserve;
}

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
  if (block == nullptr) {
    return;
  }
  TReserve& reserve = Reserve();
  {
    const std::lock_guard<std::mutex> garde(reserve.Verrou);
    if (reserve.Total + Size <= kLargeMemoryKept) {
      reserve.Blocs.emplace(Size, block);
      reserve.Total += Size;
      return;
    }
  }
  ::munmap(block, Size);
}

LargeMemory AllocateLarge(std::size_t size) {
  if (size == 0 || size > (std::size_t{1} << 46)) {
    throw std::bad_alloc();
  }
  const std::size_t taille = (size + kGrandePage - 1) / kGrandePage * kGrandePage;
  TReserve& reserve = Reserve();
  {
    // The smallest kept block that fits, unless it would waste more than it holds.
    const std::lock_guard<std::mutex> garde(reserve.Verrou);
    const auto trouve = reserve.Blocs.lower_bound(taille);
    if (trouve != reserve.Blocs.end() && trouve->first <= 2 * taille) {
      const std::size_t tailleBloc = trouve->first;
      char* const bloc = trouve->second;
      reserve.Blocs.erase(trouve);
      reserve.Total -= tailleBloc;
      return LargeMemory(bloc, LargeMemoryRelease{tailleBloc});
    }
  }
  return LargeMemory(Projette(taille), LargeMemoryRelease{taille});
}

void ReleaseKeptLargeMemory() {
  TReserve& reserve = Reserve();
  const std::lock_guard<std::mutex> garde(reserve.Verrou);
  for (const auto& [taille, bloc] : reserve.Blocs) {
    ::munmap(bloc, taille);
  }
  reserve.Blocs.clear();
  reserve.Total = 0;
}

} // namespace platform
