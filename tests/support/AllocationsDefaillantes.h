#pragma once

// Makes one chosen allocation of the test process fail with std::bad_alloc, so that a test can
// walk every allocation of an operation in turn and see that none of them escapes or corrupts;
// also counts the bytes allocated and not freed yet. It replaces the global allocation
// functions: include it in one source file per executable.

#include <atomic>
#include <cstddef>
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

// The bytes handed out and not freed yet. Each block starts with its size, in a header that
// keeps the alignment that operator new promises.
inline std::atomic<long long> gOctetsVivants{0};
inline constexpr std::size_t kEntete = alignof(std::max_align_t);

inline void* Alloue(std::size_t taille) {
  if (Echoue()) {
    throw std::bad_alloc();
  }
  void* p = std::malloc(kEntete + taille);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  *static_cast<std::size_t*>(p) = taille;
  gOctetsVivants += static_cast<long long>(taille);
  return static_cast<char*>(p) + kEntete;
}

inline void Libere(void* p) {
  if (p == nullptr) {
    return;
  }
  void* bloc = static_cast<char*>(p) - kEntete;
  gOctetsVivants -= static_cast<long long>(*static_cast<std::size_t*>(bloc));
  std::free(bloc);
}

/// The bytes that operator new handed out and that are not deleted yet, on every thread.
inline long long OctetsVivants() {
  return gOctetsVivants.load();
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
  allocations_defaillantes::Libere(p);
}
void operator delete[](void* p) noexcept {
  allocations_defaillantes::Libere(p);
}
void operator delete(void* p, std::size_t) noexcept {
  allocations_defaillantes::Libere(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  allocations_defaillantes::Libere(p);
}
