#include "platform/Console.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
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

// Writes UTF-8 text to a console as wide characters. A character cut between two writes waits
// for its end.
class TamponConsole : public std::streambuf {
public:
  explicit TamponConsole(HANDLE console) : FConsole(console) { setp(FOctets, FOctets + kTaille); }

protected:
  int_type overflow(int_type c) override {
    if (!Vide()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return Vide() ? 0 : -1; }

private:
  static constexpr int kTaille = 4096;

  // Writes the complete characters; an unfinished one at the end is kept.
  bool Vide() {
    const int n = static_cast<int>(pptr() - pbase());
    int complet = n;
    for (int i = n - 1; i >= 0 && i >= n - 4; --i) {
      const auto octet = static_cast<unsigned char>(FOctets[i]);
      if ((octet & 0xC0) == 0x80) {
        continue; // a continuation byte: look for its lead
      }
      const int longueur = octet >= 0xF0 ? 4 : octet >= 0xE0 ? 3 : octet >= 0xC0 ? 2 : 1;
      if (i + longueur > n) {
        complet = i;
      }
      break;
    }
    bool reussi = true;
    if (complet > 0) {
      const int larges = ::MultiByteToWideChar(CP_UTF8, 0, FOctets, complet, FLarges, kTaille);
      DWORD ecrits = 0;
      reussi = larges > 0 && ::WriteConsoleW(FConsole, FLarges, static_cast<DWORD>(larges), &ecrits,
                                             nullptr) != 0;
    }
    const int reste = n - complet;
    std::copy(FOctets + complet, FOctets + n, FOctets);
    setp(FOctets, FOctets + kTaille);
    pbump(reste);
    return reussi;
  }

  HANDLE FConsole;
  char FOctets[kTaille];
  wchar_t FLarges[kTaille];
};

void Prepare(DWORD quel, std::FILE* flux, std::ostream& sortie) {
  const HANDLE handle = ::GetStdHandle(quel);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
    static TamponConsole* tampons[2] = {};
    TamponConsole*& tampon = tampons[quel == STD_OUTPUT_HANDLE ? 0 : 1];
    if (tampon == nullptr) {
      tampon = new TamponConsole(handle); // lives as long as the stream it serves
    }
    sortie.flush();
    sortie.rdbuf(tampon);
  } else {
    std::fflush(flux);
    _setmode(_fileno(flux), _O_BINARY);
  }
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

void PrepareConsoleOutput() {
  Prepare(STD_OUTPUT_HANDLE, stdout, std::cout);
  Prepare(STD_ERROR_HANDLE, stderr, std::cerr);
}

} // namespace platform
