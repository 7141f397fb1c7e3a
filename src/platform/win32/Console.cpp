#include "platform/Console.h"

#include "platform/Ansi.h"

#include <algorithm>
#include <string>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace platform {
namespace {

std::string Utf8(const wchar_t* texte) {
  const int taille = ::WideCharToMultiByte(CP_UTF8, 0, texte, -1, nullptr, 0, nullptr, nullptr);
  if (taille <= 1) {
    return {};
  }
  std::string resultat(static_cast<std::size_t>(taille), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, texte, -1, resultat.data(), taille, nullptr, nullptr);
  resultat.resize(static_cast<std::size_t>(taille - 1));
  return resultat;
}

// The end of a character that a write cut in two, per stream, kept for the next write.
std::string& Reste(StandardStream flux) {
  static std::string restes[2];
  return restes[flux == StandardStream::Output ? 0 : 1];
}

// The length of the complete characters at the start of the text: an unfinished one at the end
// waits for its other bytes.
std::size_t Complets(std::string_view texte) {
  const std::size_t n = texte.size();
  for (std::size_t i = n; i > 0 && i + 4 > n; --i) {
    const auto octet = static_cast<unsigned char>(texte[i - 1]);
    if ((octet & 0xC0) == 0x80) {
      continue; // a continuation byte: look for its lead
    }
    const std::size_t longueur = octet >= 0xF0 ? 4 : octet >= 0xE0 ? 3 : octet >= 0xC0 ? 2 : 1;
    return i - 1 + longueur > n ? i - 1 : n;
  }
  return n;
}

bool EcritConsole(HANDLE console, StandardStream flux, std::string_view utf8) {
  std::string texte = std::move(Reste(flux));
  Reste(flux).clear();
  texte.append(utf8);
  const std::size_t complets = Complets(texte);
  Reste(flux) = texte.substr(complets);
  if (complets == 0) {
    return true;
  }
  const int taille = static_cast<int>(complets);
  const int larges = ::MultiByteToWideChar(CP_UTF8, 0, texte.data(), taille, nullptr, 0);
  std::wstring large(static_cast<std::size_t>(larges), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, texte.data(), taille, large.data(), larges);
  const wchar_t* debut = large.data();
  DWORD reste = static_cast<DWORD>(large.size());
  while (reste > 0) {
    DWORD ecrits = 0;
    if (!::WriteConsoleW(console, debut, reste, &ecrits, nullptr) || ecrits == 0) {
      return false;
    }
    debut += ecrits;
    reste -= ecrits;
  }
  return true;
}

} // namespace

std::vector<std::string> ProgramArgumentsUtf8(int argc, char** argv) {
  int nombre = 0;
  wchar_t** larges = ::CommandLineToArgvW(::GetCommandLineW(), &nombre);
  std::vector<std::string> arguments;
  if (larges == nullptr) {
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
      arguments.emplace_back(argv[i]);
    }
    return arguments;
  }
  for (int i = 1; i < nombre; ++i) {
    arguments.push_back(Utf8(larges[i]));
  }
  ::LocalFree(larges);
  return arguments;
}

std::string PathArgument(std::string_view argument) {
  // The program's code page, Windows-1252, as every text that goes to the system here: the wide
  // entry points take it from there.
  return Utf8ToAnsi(argument);
}

std::string PathToUtf8(std::string_view path) {
  return AnsiToUtf8(path);
}

bool WriteStandardStream(StandardStream stream, std::string_view utf8) {
  const HANDLE handle =
      ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    return EcritConsole(handle, stream, utf8);
  }
  // A file or a pipe: the bytes as they are.
  while (!utf8.empty()) {
    DWORD ecrits = 0;
    const auto demande = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1 << 30));
    if (!::WriteFile(handle, utf8.data(), demande, &ecrits, nullptr) || ecrits == 0) {
      return false;
    }
    utf8.remove_prefix(ecrits);
  }
  return true;
}

} // namespace platform
