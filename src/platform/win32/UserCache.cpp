#include "platform/UserCache.h"

#include "platform/SystemError.h"
#include "platform/win32/Large.h"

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

// The folder is the user's own; the file is read as any other.
std::int32_t ReadPrivateFile(const std::string& path, FileBuffer& buffer) {
  FileState etat;
  return ReadFileFrom(path, 0, buffer, etat);
}

} // namespace platform
