#include "platform/Files.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <new>
#include <windows.h>

namespace platform {
namespace {

std::int32_t Echec(std::int32_t code, FileBuffer& buffer) {
  buffer.clear();
  SetLastError(code);
  return code;
}

// Closes the file when the read ends.
class Fichier {
public:
  explicit Fichier(HANDLE handle) : FHandle(handle) {}
  ~Fichier() {
    if (FHandle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(FHandle);
    }
  }
  Fichier(const Fichier&) = delete;
  Fichier& operator=(const Fichier&) = delete;
  HANDLE get() const { return FHandle; }

private:
  HANDLE FHandle;
};

} // namespace

// The "A" entry points name files in the ANSI code page already.
std::string SystemPath(std::string_view ansiPath) {
  return std::string(ansiPath);
}

// Opened for reading while sharing reading only: a trace file that the alert side holds open
// for writing is refused (sharing violation) and passed over by the loader.
std::int32_t ReadWholeFile(const std::string& path, FileBuffer& buffer) {
  buffer.clear();
  // A name cut by a NUL would open another file.
  if (path.find('\0') != std::string::npos) {
    return Echec(kErrorInvalidName, buffer);
  }
  Fichier fichier(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (fichier.get() == INVALID_HANDLE_VALUE) {
    return Echec(LastError(), buffer);
  }
  if (::GetFileType(fichier.get()) != FILE_TYPE_DISK) {
    return Echec(kErrorAccessDenied, buffer);
  }
  LARGE_INTEGER taille{};
  if (!::GetFileSizeEx(fichier.get(), &taille)) {
    return Echec(LastError(), buffer);
  }
  try {
    // One byte more than the size announced, so that the end of the file is seen in the same
    // read when it did not grow meanwhile.
    std::size_t lu = 0;
    buffer.resize(static_cast<std::size_t>(taille.QuadPart) + 1);
    for (;;) {
      if (lu == buffer.size()) {
        buffer.resize(buffer.size() + buffer.size() / 2 + 4096);
      }
      constexpr std::size_t kMorceau = std::size_t{1} << 30;
      const std::size_t demande = std::min(buffer.size() - lu, kMorceau);
      DWORD n = 0;
      if (!::ReadFile(fichier.get(), buffer.data() + lu, static_cast<DWORD>(demande), &n,
                      nullptr)) {
        return Echec(LastError(), buffer);
      }
      if (n == 0) {
        break;
      }
      lu += n;
    }
    buffer.resize(lu);
  } catch (const std::bad_alloc&) {
    return Echec(kErrorNotEnoughMemory, buffer);
  }
  return kErrorSuccess;
}

} // namespace platform
