#include "platform/UserCache.h"

#include "platform/SystemError.h"
#include "platform/win32/Large.h"

#include <algorithm>
#include <new>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace platform {
namespace {

// An absolute path: a drive and a backslash, or a network path.
bool Absolu(std::wstring_view chemin) {
  return (chemin.size() >= 3 && chemin[1] == L':' && (chemin[2] == L'\\' || chemin[2] == L'/')) ||
         chemin.starts_with(L"\\\\");
}

} // namespace

// The user's local application data, not the roaming profile: the cache belongs to the machine
// that read the traces. The folder takes the permissions of the user's profile.
std::int32_t UserCacheFolder(std::string& path, bool create) {
  std::wstring racine(32768, L'\0');
  DWORD taille =
      ::GetEnvironmentVariableW(L"LOCALAPPDATA", racine.data(), static_cast<DWORD>(racine.size()));
  if (taille > 0 && taille < racine.size() && Absolu(std::wstring_view(racine.data(), taille))) {
    racine.resize(taille);
  } else {
    wchar_t dossier[MAX_PATH] = {};
    const HRESULT resultat = ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, dossier);
    if (FAILED(resultat)) {
      SetLastError(kErrorPathNotFound);
      return kErrorPathNotFound;
    }
    racine = dossier;
  }
  while (!racine.empty() && (racine.back() == L'\\' || racine.back() == L'/')) {
    racine.pop_back();
  }
  // The root is the system's; made when missing, as on POSIX, for a profile not yet complete.
  if (create) {
    ::CreateDirectoryW(racine.c_str(), nullptr);
  }
  const std::wstring dossier = racine + L"\\alertes";
  if (create && !::CreateDirectoryW(dossier.c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError();
  }
  const DWORD attributs = ::GetFileAttributesW(dossier.c_str());
  if (attributs == INVALID_FILE_ATTRIBUTES) {
    return LastError();
  }
  // A link or a junction could lead anywhere.
  if (!(attributs & FILE_ATTRIBUTE_DIRECTORY) || (attributs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetLastError(kErrorAccessDenied);
    return kErrorAccessDenied;
  }
  path = Etroit(dossier) + "\\";
  return kErrorSuccess;
}

std::int32_t AbsolutePath(const std::string& path, std::string& absolute) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const std::wstring large = Large(path);
  const DWORD taille = ::GetFullPathNameW(large.c_str(), 0, nullptr, nullptr);
  if (taille == 0) {
    return LastError();
  }
  std::wstring resultat(taille, L'\0');
  const DWORD ecrits = ::GetFullPathNameW(large.c_str(), taille, resultat.data(), nullptr);
  if (ecrits == 0 || ecrits >= taille) {
    return ecrits == 0 ? LastError() : kErrorFilenameTooLong;
  }
  resultat.resize(ecrits);
  absolute = Etroit(resultat);
  return kErrorSuccess;
}

PrivateFileReader::~PrivateFileReader() {
  if (FHandle != -1) {
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
  }
}

// The folder is the user's own; the file is opened as any other, sharing reading only.
std::int32_t PrivateFileReader::Open(const std::string& path) {
  if (FHandle != -1) {
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = -1;
  }
  if (path.find('\0') != std::string::npos) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  const HANDLE fichier = ::CreateFileW(Large(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (fichier == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION informations{};
  if (::GetFileType(fichier) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(fichier, &informations) ||
      (informations.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(fichier);
    SetLastError(kErrorAccessDenied);
    return kErrorAccessDenied;
  }
  FSize = (std::uint64_t{informations.nFileSizeHigh} << 32) | informations.nFileSizeLow;
  FHandle = reinterpret_cast<std::intptr_t>(fichier);
  return kErrorSuccess;
}

std::int32_t PrivateFileReader::Read(char* where, std::size_t count) {
  if (FHandle == -1) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  while (count > 0) {
    DWORD lus = 0;
    const auto demande = static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(FHandle), where, demande, &lus, nullptr)) {
      return LastError();
    }
    if (lus == 0) {
      SetLastError(kErrorHandleEof);
      return kErrorHandleEof;
    }
    where += lus;
    count -= lus;
  }
  return kErrorSuccess;
}

std::int32_t ReadPrivateFile(const std::string& path, FileBuffer& buffer) {
  buffer.clear();
  PrivateFileReader lecteur;
  if (const std::int32_t code = lecteur.Open(path); code != kErrorSuccess) {
    return code;
  }
  try {
    buffer.resize(static_cast<std::size_t>(lecteur.Size()));
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return kErrorNotEnoughMemory;
  }
  const std::int32_t code = lecteur.Read(buffer.data(), buffer.size());
  if (code != kErrorSuccess) {
    buffer.clear();
  }
  return code;
}

} // namespace platform
