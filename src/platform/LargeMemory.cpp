#include "platform/LargeMemory.h"

#include "platform/SystemMemory.h"

#include <map>
#include <mutex>
#include <new>

namespace platform {

namespace {

using detail::kLargePage;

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
  detail::UnmapSystemBlock(block, Size);
}

LargeMemory AllocateLarge(std::size_t size) {
  if (size == 0 || size > (std::size_t{1} << 46)) {
    throw std::bad_alloc();
  }
  const std::size_t taille = (size + kLargePage - 1) / kLargePage * kLargePage;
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
  return LargeMemory(detail::MapSystemBlock(taille), LargeMemoryRelease{taille});
}

void ReleaseKeptLargeMemory() {
  TReserve& reserve = Reserve();
  const std::lock_guard<std::mutex> garde(reserve.Verrou);
  for (const auto& [taille, bloc] : reserve.Blocs) {
    detail::UnmapSystemBlock(bloc, taille);
  }
  reserve.Blocs.clear();
  reserve.Total = 0;
}

} // namespace platform
