#include "platform/Files.h"

#include "platform/SystemError.h"
#include "platform/internal/FileReading.h"
#include "platform/win32/Large.h"

#include <algorithm>
#include <new>
#include <string>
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

namespace {

// Writes every byte, by pieces that WriteFile takes; 0 or the code of the failure.
std::int32_t EcritTout(HANDLE fichier, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD ecrits = 0;
    const auto demande = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    if (!::WriteFile(fichier, bytes.data(), demande, &ecrits, nullptr)) {
      return LastError();
    }
    bytes.remove_prefix(ecrits);
  }
  return kErrorSuccess;
}

FileState EtatDe(const BY_HANDLE_FILE_INFORMATION& informations) {
  FileState etat;
  etat.Volume = informations.dwVolumeSerialNumber;
  etat.Index = (std::uint64_t{informations.nFileIndexHigh} << 32) | informations.nFileIndexLow;
  etat.Size = (std::uint64_t{informations.nFileSizeHigh} << 32) | informations.nFileSizeLow;
  etat.WriteTime =
      static_cast<std::int64_t>((std::uint64_t{informations.ftLastWriteTime.dwHighDateTime} << 32) |
                                informations.ftLastWriteTime.dwLowDateTime);
  return etat;
}

// The state of an open file; false (last error set) when it cannot be had or is no plain file.
bool EtatOuvert(HANDLE fichier, FileState& etat) {
  BY_HANDLE_FILE_INFORMATION informations{};
  if (::GetFileType(fichier) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(fichier, &informations)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (informations.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  etat = EtatDe(informations);
  return true;
}

} // namespace

std::int32_t GetFileState(const std::string& path, FileState& state) {
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  // Opened for its attributes only, which no writer's sharing refuses.
  Fichier fichier(::CreateFileW(Large(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (fichier.get() == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  if (!EtatOuvert(fichier.get(), state)) {
    return LastError();
  }
  return kErrorSuccess;
}

// Opened for reading while sharing reading only: a trace file that the alert side holds open
// for writing is refused (sharing violation) and passed over by the loader.
std::int32_t ReadFileFrom(const std::string& path, std::uint64_t offset, FileBuffer& buffer,
                          FileState& state) {
  buffer.clear();
  // A name cut by a NUL would open another file.
  if (path.find('\0') != std::string::npos) {
    return Echec(kErrorInvalidName, buffer);
  }
  Fichier fichier(::CreateFileW(Large(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (fichier.get() == INVALID_HANDLE_VALUE) {
    return Echec(LastError(), buffer);
  }
  if (!EtatOuvert(fichier.get(), state)) {
    return Echec(LastError(), buffer);
  }
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > 0 && !::SetFilePointerEx(fichier.get(), position, nullptr, FILE_BEGIN)) {
    return Echec(LastError(), buffer);
  }
  const std::int32_t code =
      ReadToEnd(buffer, offset, state, [&](char* ou, std::size_t nombre, std::size_t& lus) {
        constexpr std::size_t kMorceau = std::size_t{1} << 30;
        DWORD n = 0;
        if (!::ReadFile(fichier.get(), ou, static_cast<DWORD>(std::min(nombre, kMorceau)), &n,
                        nullptr)) {
          return LastError();
        }
        lus = n;
        return kErrorSuccess;
      });
  return code == kErrorSuccess ? code : Echec(code, buffer);
}

std::int32_t WriteTemporaryFile(std::string_view prefix, std::string_view suffix,
                                std::string_view bytes, std::string& path) {
  wchar_t dossier[MAX_PATH + 1];
  const DWORD longueur = ::GetTempPathW(MAX_PATH + 1, dossier);
  if (longueur == 0 || longueur > MAX_PATH) {
    return longueur == 0 ? LastError() : kErrorFilenameTooLong;
  }
  // A name that no file has yet: CREATE_NEW refuses one that exists, and the next is tried.
  for (unsigned essai = 0;; ++essai) {
    const std::string chemin = Etroit(std::wstring_view(dossier, longueur)) + std::string(prefix) +
                               std::to_string(::GetCurrentProcessId()) + "-" +
                               std::to_string(::GetTickCount64()) + "-" + std::to_string(essai) +
                               std::string(suffix);
    std::int32_t code = kErrorSuccess;
    {
      Fichier fichier(::CreateFileW(Large(chemin).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (fichier.get() == INVALID_HANDLE_VALUE) {
        code = LastError();
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && essai < 100) {
          continue;
        }
        return code;
      }
      code = EcritTout(fichier.get(), bytes);
    }
    if (code != kErrorSuccess) {
      ::DeleteFileW(Large(chemin).c_str());
      return code;
    }
    path = chemin;
    return kErrorSuccess;
  }
}

std::int32_t WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // A temporary file beside the target, then a rename over it that the system makes whole.
  const std::string temporaire = path + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(::GetTickCount64()) + ".tmp";
  std::int32_t code = kErrorSuccess;
  {
    Fichier fichier(::CreateFileW(Large(temporaire).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (fichier.get() == INVALID_HANDLE_VALUE) {
      return LastError();
    }
    code = EcritTout(fichier.get(), bytes);
    if (code == kErrorSuccess && !::FlushFileBuffers(fichier.get())) {
      code = LastError();
    }
  }
  if (code == kErrorSuccess && !::MoveFileExW(Large(temporaire).c_str(), Large(path).c_str(),
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = LastError();
  }
  if (code != kErrorSuccess) {
    ::DeleteFileW(Large(temporaire).c_str());
  }
  return code;
}

} // namespace platform
