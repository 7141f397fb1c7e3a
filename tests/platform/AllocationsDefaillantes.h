#pragma once

// Makes one chosen allocation of the test process fail with std::bad_alloc, so that a test can
// walk every allocation of an operation in turn and see that none of them escapes or corrupts.
// It replaces the global allocation functions: include it in one source file per executable.

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace allocations_defaillantes {

// Allocations still to let through before the one that fails; negative when disarmed.
inline std::atomic<long> gAvantEchec{-1};
// Only allocations made on another thread than this one count.
inline std::atomic<bool> gHorsDe{false};
inline std::thread::id gFilEpargne;

inline bool Echoue() {
  if (gAvantEchec.load(std::memory_order_relaxed) < 0) {
    return false;
  }
  if (gHorsDe.load(std::memory_order_relaxed) && std::this_thread::get_id() == gFilEpargne) {
    return false;
  }
  return gAvantEchec.fetch_sub(1) == 0;
}

inline void* Alloue(std::size_t taille) {
  if (Echoue()) {
    throw std::bad_alloc();
  }
  void* p = std::malloc(taille == 0 ? 1 : taille);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

/// While it lives, the allocation after `avant` others fails (on worker threads only when
/// `horsDuFilCourant`). Echouee() tells whether it came.
class TEchecArme {
public:
  explicit TEchecArme(long avant, bool horsDuFilCourant = false) {
    gFilEpargne = std::this_thread::get_id();
    gHorsDe = horsDuFilCourant;
    gAvantEchec = avant;
  }
  ~TEchecArme() { Desarme(); }
  TEchecArme(const TEchecArme&) = delete;
  TEchecArme& operator=(const TEchecArme&) = delete;

  /// Stops the countdown; true when the failing allocation was reached.
  bool Desarme() {
    if (!FDesarme) {
      FDesarme = true;
      FEchouee = gAvantEchec.exchange(-1) < 0;
    }
    return FEchouee;
  }

private:
  bool FEchouee = false;
  bool FDesarme = false;
};

} // namespace allocations_defaillantes

void* operator new(std::size_t taille) {
  return allocations_defaillantes::Alloue(taille);
}
void* operator new[](std::size_t taille) {
  return allocations_defaillantes::Alloue(taille);
}
void* operator new(std::size_t taille, const std::nothrow_t&) noexcept {
  try {
    return allocations_defaillantes::Alloue(taille);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t taille, const std::nothrow_t&) noexcept {
  try {
    return allocations_defaillantes::Alloue(taille);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
