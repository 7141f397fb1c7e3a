#include "platform/Console.h"

#include "platform/Ansi.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <string>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace platform {
namespace {

std::string Utf8(const wchar_t* text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) {
    return {};
  }
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(length - 1));
  return result;
}

// The end of a character that a write cut in two, per stream, kept for the next write.
std::string& Remainder(StandardStream stream) {
  static std::string remainders[2];
  return remainders[stream == StandardStream::Output ? 0 : 1];
}

// The length of the complete characters at the start of the text: an unfinished one at the end
// waits for its other bytes.
std::size_t CompleteLength(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = n; i > 0 && i + 4 > n; --i) {
    const auto byte = static_cast<unsigned char>(text[i - 1]);
    if ((byte & 0xC0) == 0x80) {
      continue; // a continuation byte: look for its lead
    }
    const std::size_t textLength = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return i - 1 + textLength > n ? i - 1 : n;
  }
  return n;
}

bool WriteConsole(HANDLE console, StandardStream stream, std::string_view utf8) {
  std::string text = std::move(Remainder(stream));
  Remainder(stream).clear();
  text.append(utf8);
  const std::size_t complete = CompleteLength(text);
  Remainder(stream) = text.substr(complete);
  if (complete == 0) {
    return true;
  }
  const int length = static_cast<int>(complete);
  const int wideArguments = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wideText(static_cast<std::size_t>(wideArguments), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wideText.data(), wideArguments);
  const wchar_t* begin = wideText.data();
  DWORD remaining = static_cast<DWORD>(wideText.size());
  while (remaining > 0) {
    DWORD writtenCount = 0;
    if (!::WriteConsoleW(console, begin, remaining, &writtenCount, nullptr) || writtenCount == 0) {
      return false;
    }
    begin += writtenCount;
    remaining -= writtenCount;
  }
  return true;
}

} // namespace

std::vector<std::string> ProgramArgumentsUtf8(int argc, char** argv) {
  int count = 0;
  wchar_t** wideArguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wideArguments == nullptr) {
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
      arguments.emplace_back(argv[i]);
    }
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Utf8(wideArguments[i]));
  }
  ::LocalFree(wideArguments);
  return arguments;
}

std::string PathArgument(std::string_view argument) {
  // The program's code page, Windows-1252, as every text that goes to the system here: the wide
  // entry points take it from there.
  return Utf8ToAnsi(argument);
}

// With the characters that the code page lacks in a folder that the system gave (WidePath).
std::string PathToUtf8(std::string_view path) {
  const std::wstring wide = WidePath(path);
  std::string result;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto unit = static_cast<char32_t>(wide[i]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      AppendUtf8(result, 0x10000 + ((unit - 0xD800) << 10) + (wide[++i] - 0xDC00));
    } else if (unit >= 0xD800 && unit < 0xE000) {
      result += "\xEF\xBF\xBD"; // a lone surrogate: the replacement character
    } else {
      AppendUtf8(result, unit);
    }
  }
  return result;
}

bool WriteStandardStream(StandardStream stream, std::string_view utf8) {
  const HANDLE handle =
      ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    return WriteConsole(handle, stream, utf8);
  }
  // A file or a pipe: the bytes as they are.
  while (!utf8.empty()) {
    DWORD writtenCount = 0;
    const auto request = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1 << 30));
    if (!::WriteFile(handle, utf8.data(), request, &writtenCount, nullptr) || writtenCount == 0) {
      return false;
    }
    utf8.remove_prefix(writtenCount);
  }
  return true;
}

} // namespace platform
