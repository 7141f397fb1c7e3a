#include "platform/posix/RegistryHive.h"

#include "platform/Ansi.h"
#include "platform/AsciiCase.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view kHeaderRegedit4 = "REGEDIT4";
constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16Le = "\xFF\xFE";

// Lower case of one letter that the ANSI code page has: ASCII, the accented letters U+00C0 to
// U+00DE and the four of the 80-9F range that have a case pair.
char32_t Lowercase(char32_t c) {
  if (c < 0x80) {
    return static_cast<unsigned char>(AsciiLower(static_cast<char>(c)));
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
    return c + 0x20;
  }
  switch (c) {
  case 0x160: // S caron
  case 0x152: // OE
  case 0x17D: // Z caron
    return c + 1;
  case 0x178: // Y diaeresis
    return 0xFF;
  default:
    return c;
  }
}

// UTF-16LE bytes to UTF-8; false on an odd size or a lone surrogate.
bool Utf16LeToUtf8(std::string_view bytes, std::string& text) {
  if (bytes.size() % 2 != 0) {
    return false;
  }
  text.clear();
  text.reserve(bytes.size() / 2);
  const auto unit = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 4 > bytes.size()) {
        return false;
      }
      const char32_t bottomEdge = unit(i + 2);
      if (bottomEdge < 0xDC00 || bottomEdge > 0xDFFF) {
        return false;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (bottomEdge - 0xDC00);
      i += 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(text, c);
  }
  return true;
}

void AppendUnit(std::string& bytes, char32_t unit) {
  bytes += static_cast<char>(unit & 0xFF);
  bytes += static_cast<char>(unit >> 8);
}

// Well-formed UTF-8 to UTF-16LE bytes.
std::string Utf8ToUtf16Le(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(text, i, c);
    if (n == 0) {
      c = U'?';
      i += 1;
    } else {
      i += n;
    }
    if (c >= 0x10000) {
      AppendUnit(bytes, 0xD800 + ((c - 0x10000) >> 10));
      AppendUnit(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      AppendUnit(bytes, c);
    }
  }
  return bytes;
}

// The data of a text type as UTF-16LE, from ANSI bytes: one unit per byte.
std::string AnsiToUtf16Le(std::string_view ansi) {
  std::string bytes;
  bytes.reserve(ansi.size() * 2);
  for (char c : ansi) {
    AppendUnit(bytes, AnsiCodePoint(static_cast<unsigned char>(c)));
  }
  return bytes;
}

// UTF-16LE data to ANSI bytes, unit by unit: a lone surrogate, a character that the code page
// lacks and an odd last byte become "?".
std::string Utf16LeToAnsi(std::string_view bytes) {
  std::string utf8;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c =
        static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t bottomEdge = static_cast<unsigned char>(bytes[i + 2]) |
                                  (static_cast<unsigned char>(bytes[i + 3]) << 8);
      if (bottomEdge >= 0xDC00 && bottomEdge <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (bottomEdge - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(utf8, c >= 0xD800 && c <= 0xDFFF ? U'?' : c);
  }
  std::string ansi = Utf8ToAnsi(utf8);
  if (i < bytes.size()) {
    ansi += '?';
  }
  return ansi;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads a quoted text at the start of s (the opening quote included) and removes it from s.
// Only \\ and \" are escapes; any other backslash stands for itself, as hand-written paths do.
bool ReadQuotedText(std::string_view& s, std::string& text) {
  if (s.empty() || s.front() != '"') {
    return false;
  }
  text.clear();
  std::size_t i = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      text += s[i + 1];
      i += 2;
      continue;
    }
    text += c;
    ++i;
  }
  return false;
}

// Reads "hh,hh,..." (possibly empty) into bytes.
bool ReadBytes(std::string_view s, std::string& bytes) {
  bytes.clear();
  s = Trimmed(s);
  if (s.empty()) {
    return true;
  }
  while (true) {
    const std::size_t comma = s.find(',');
    const std::string_view element = Trimmed(s.substr(0, comma));
    if (element.empty() || element.size() > 2) {
      return false;
    }
    int value = 0;
    for (char c : element) {
      const int digit = HexValue(c);
      if (digit < 0) {
        return false;
      }
      value = value * 16 + digit;
    }
    bytes += static_cast<char>(value);
    if (comma == std::string_view::npos) {
      return true;
    }
    s.remove_prefix(comma + 1);
  }
}

bool ReadHexNumber(std::string_view s, std::size_t maxDigits, std::uint32_t& value) {
  if (s.empty() || s.size() > maxDigits) {
    return false;
  }
  value = 0;
  for (char c : s) {
    const int digit = HexValue(c);
    if (digit < 0) {
      return false;
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view begin) {
  return s.size() >= begin.size() && SameAsciiCaseless(s.substr(0, begin.size()), begin);
}

// The data after "=": a quoted text, dword:, hex: or hex(N):. continuation gives the next line
// of the file for hex lists that end in a backslash; it returns false at the end of the file.
template <typename Continuation>
bool ReadData(std::string_view s, RegistryValueNode& value, RegistryFileFormat format,
              Continuation&& continuation) {
  s = Trimmed(s);
  if (!s.empty() && s.front() == '"') {
    std::string text;
    if (!ReadQuotedText(s, text) || !Trimmed(s).empty()) {
      return false;
    }
    value.type = kRegSz;
    value.data = Utf8ToUtf16Le(text);
    value.data += std::string_view("\0\0", 2);
    return true;
  }
  if (StartsWith(s, "dword:")) {
    std::uint32_t count = 0;
    if (!ReadHexNumber(Trimmed(s.substr(6)), 8, count)) {
      return false;
    }
    value.type = kRegDword;
    value.data.clear();
    for (int i = 0; i < 4; ++i) {
      value.data += static_cast<char>((count >> (8 * i)) & 0xFF);
    }
    return true;
  }
  if (!StartsWith(s, "hex")) {
    return false;
  }
  s.remove_prefix(3);
  std::uint32_t type = kRegBinary;
  if (!s.empty() && s.front() == '(') {
    const std::size_t end = s.find(')');
    if (end == std::string_view::npos || !ReadHexNumber(s.substr(1, end - 1), 8, type)) {
      return false;
    }
    s.remove_prefix(end + 1);
  }
  if (s.empty() || s.front() != ':') {
    return false;
  }
  s.remove_prefix(1);
  std::string list(Trimmed(s));
  while (!list.empty() && list.back() == '\\') {
    list.pop_back();
    std::string_view next;
    if (!continuation(next)) {
      return false;
    }
    list += Trimmed(next);
  }
  value.type = type;
  if (!ReadBytes(list, value.data)) {
    return false;
  }
  // A REGEDIT4 file lists the ANSI bytes of a text.
  if (format == RegistryFileFormat::Regedit4 && IsRegistryTextType(type)) {
    value.data = AnsiToUtf16Le(value.data);
  }
  return true;
}

// UTF-16LE data that a quoted text can hold: one terminating NUL, no other NUL, no line break,
// no lone surrogate.
bool IsPlainText(std::string_view data, std::string& text) {
  if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != '\0' ||
      data[data.size() - 2] != '\0') {
    return false;
  }
  if (!Utf16LeToUtf8(data.substr(0, data.size() - 2), text)) {
    return false;
  }
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos;
}

void WriteQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
    }
    out += c;
  }
  out += '"';
}

void WriteBytes(std::string& out, std::string_view bytes, std::size_t column) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Long lists are cut into lines of about 80 characters, each ending in a backslash.
    if (i > 0 && column + 3 > 78) {
      out += "\\\n  ";
      column = 2;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
    column += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++column;
    }
  }
}

void WriteValue(std::string& out, const RegistryValueNode& value, RegistryFileFormat format) {
  for (const std::string& comment : value.comments) {
    out += comment;
    out += '\n';
  }
  const std::size_t lineStart = out.size();
  if (value.name.empty()) {
    out += '@';
  } else {
    WriteQuoted(out, value.name);
  }
  out += '=';
  std::string text;
  if (value.deleted) {
    out += '-';
  } else if (value.type == kRegSz && IsPlainText(value.data, text)) {
    WriteQuoted(out, text);
  } else if (value.type == kRegDword && value.data.size() == 4) {
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i) {
      count = (count << 8) | static_cast<unsigned char>(value.data[i]);
    }
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", count);
    out += text;
  } else {
    if (value.type == kRegBinary) {
      out += "hex:";
    } else {
      char text[24];
      std::snprintf(text, sizeof text, "hex(%x):", value.type);
      out += text;
    }
    if (format == RegistryFileFormat::Regedit4 && IsRegistryTextType(value.type)) {
      WriteBytes(out, Utf16LeToAnsi(value.data), out.size() - lineStart);
    } else {
      WriteBytes(out, value.data, out.size() - lineStart);
    }
  }
  out += '\n';
}

void WriteDeletion(std::string& out, const RegistryKeyDeletion& deletion, const std::string& root,
                   RegistryFileFormat format) {
  for (const std::string& comment : deletion.comments) {
    out += comment;
    out += '\n';
  }
  out += "[-";
  out += root;
  if (!deletion.path.empty()) {
    out += '\\';
    out += deletion.path;
  }
  out += "]\n";
  for (const RegistryValueNode& value : deletion.values) {
    WriteValue(out, value, format);
  }
  out += '\n';
}

void WriteKey(std::string& out, const RegistryKeyNode& keyNode, const std::string& keyPath,
              bool root, RegistryFileFormat format) {
  if (!root || !keyNode.values.empty() || !keyNode.comments.empty()) {
    for (const std::string& comment : keyNode.comments) {
      out += comment;
      out += '\n';
    }
    out += '[';
    out += keyPath;
    out += "]\n";
    for (const RegistryValueNode& value : keyNode.values) {
      WriteValue(out, value, format);
    }
    out += '\n';
  }
  for (const RegistryKeyNode& subkey : keyNode.subkeys) {
    WriteKey(out, subkey, keyPath + '\\' + subkey.name, false, format);
  }
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of a file's bytes, in UTF-8, with the encoding that the bytes were in; false when
// the bytes are not in the encoding that their byte-order mark names.
bool DecodeFile(std::string_view bytes, std::string& text, RegistryFileEncoding& fileEncoding) {
  if (bytes.starts_with(kBomUtf16Le)) {
    fileEncoding = RegistryFileEncoding::Utf16LeBom;
    return Utf16LeToUtf8(bytes.substr(kBomUtf16Le.size()), text);
  }
  if (bytes.starts_with(kBomUtf8)) {
    fileEncoding = RegistryFileEncoding::Utf8Bom;
    text = bytes.substr(kBomUtf8.size());
    return IsWellFormedUtf8(text);
  }
  // Text in the ANSI code page with letters beyond ASCII is hardly ever well-formed UTF-8.
  const bool ascii = IsAscii(bytes);
  const bool version5 = Trimmed(bytes.substr(0, bytes.find('\n'))) == kHeaderVersion5;
  if (IsWellFormedUtf8(bytes) && (!ascii || version5)) {
    fileEncoding = RegistryFileEncoding::Utf8;
    text = bytes;
  } else {
    fileEncoding = RegistryFileEncoding::Ansi;
    text = AnsiToUtf8(bytes);
  }
  return true;
}

// The bytes of a file's text (UTF-8) in an encoding.
std::string EncodeFile(std::string_view text, RegistryFileEncoding fileEncoding) {
  switch (fileEncoding) {
  case RegistryFileEncoding::Ansi: {
    std::string ansi = Utf8ToAnsi(text);
    // Bytes that a reader would take for UTF-8 are written in UTF-8, which reads back the same.
    if (IsAscii(ansi) || !IsWellFormedUtf8(ansi)) {
      return ansi;
    }
    return std::string(text);
  }
  case RegistryFileEncoding::Utf8:
    return std::string(text);
  case RegistryFileEncoding::Utf8Bom:
    return std::string(kBomUtf8) + std::string(text);
  case RegistryFileEncoding::Utf16LeBom:
    return std::string(kBomUtf16Le) + Utf8ToUtf16Le(text);
  }
  return std::string(text);
}

// The names below the root of a section's path "ROOT\A\B"; false when the path lies under
// another root or has an empty name.
bool SplitSection(std::string_view keyPath, std::string_view root,
                  std::vector<std::string_view>& names) {
  std::size_t separator = keyPath.find('\\');
  if (!SameRegistryName(keyPath.substr(0, separator), root)) {
    return false;
  }
  while (separator != std::string_view::npos) {
    keyPath.remove_prefix(separator + 1);
    separator = keyPath.find('\\');
    const std::string_view name = keyPath.substr(0, separator);
    if (name.empty()) {
      return false;
    }
    names.push_back(name);
  }
  return true;
}

// Removes the key at that path with all below it, when the hive has it. The root stays, as an
// import cannot remove it either.
void DeleteKey(RegistryKeyNode& root, const std::vector<std::string_view>& names) {
  if (names.empty()) {
    return;
  }
  RegistryKeyNode* parent = &root;
  for (std::size_t i = 0; i + 1 < names.size() && parent != nullptr; ++i) {
    parent = parent->FindSubkey(names[i]);
  }
  if (parent == nullptr) {
    return;
  }
  std::erase_if(parent->subkeys, [&](const RegistryKeyNode& keyNode) {
    return SameRegistryName(keyNode.name, names.back());
  });
}

// Adds a value line to the values of a key, as an import reads it: a name given twice keeps its
// place and takes the last data; a deletion removes the value (its comments go with the
// deletion) and is kept after what came before it.
void AddValue(std::vector<RegistryValueNode>& values, RegistryValueNode value) {
  const auto existing = std::find_if(values.begin(), values.end(), [&](const auto& v) {
    return !v.deleted && SameRegistryName(v.name, value.name);
  });
  if (existing == values.end()) {
    values.push_back(std::move(value));
  } else if (!value.deleted) {
    existing->type = value.type;
    existing->data = std::move(value.data);
    existing->comments.insert(existing->comments.end(), value.comments.begin(),
                              value.comments.end());
  } else {
    value.comments.insert(value.comments.begin(), existing->comments.begin(),
                          existing->comments.end());
    values.erase(existing);
    values.push_back(std::move(value));
  }
}

} // namespace

bool IsRegistryTextType(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

std::string RegistryDataToAnsi(std::uint32_t type, std::string_view data) {
  return IsRegistryTextType(type) ? Utf16LeToAnsi(data) : std::string(data);
}

std::string RegistryDataFromAnsi(std::uint32_t type, std::string_view ansi) {
  return IsRegistryTextType(type) ? AnsiToUtf16Le(ansi) : std::string(ansi);
}

bool SameRegistryName(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = 0;
    char32_t cb = 0;
    std::size_t na = DecodeUtf8(a, i, ca);
    std::size_t count = DecodeUtf8(b, j, cb);
    // A byte that is not well-formed UTF-8 stands for itself.
    if (na == 0) {
      ca = 0x110000 + static_cast<unsigned char>(a[i]);
      na = 1;
    }
    if (count == 0) {
      cb = 0x110000 + static_cast<unsigned char>(b[j]);
      count = 1;
    }
    if (Lowercase(ca) != Lowercase(cb)) {
      return false;
    }
    i += na;
    j += count;
  }
  return i == a.size() && j == b.size();
}

RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view subkeyName) {
  for (RegistryKeyNode& subkey : subkeys) {
    if (SameRegistryName(subkey.name, subkeyName)) {
      return &subkey;
    }
  }
  return nullptr;
}

RegistryValueNode* RegistryKeyNode::FindValue(std::string_view valueName) {
  for (RegistryValueNode& value : values) {
    if (!value.deleted && SameRegistryName(value.name, valueName)) {
      return &value;
    }
  }
  return nullptr;
}

std::int32_t ParseRegistryHive(std::string_view bytes, std::string_view rootName,
                               RegistryHive& hive) {
  hive = RegistryHive{};
  hive.root.name = std::string(rootName);
  std::string decode;
  if (!DecodeFile(bytes, decode, hive.encoding)) {
    return kErrorRegistryCorrupt;
  }
  const std::string_view text = decode;

  std::size_t position = 0;
  const auto nextLine = [&](std::string_view& line) {
    if (position >= text.size()) {
      return false;
    }
    const std::size_t end = text.find('\n', position);
    const std::size_t textLength = (end == std::string_view::npos ? text.size() : end) - position;
    line = text.substr(position, textLength);
    position += textLength + 1;
    return true;
  };

  std::string_view line;
  if (!nextLine(line)) {
    return kErrorRegistryCorrupt;
  }
  hive.crlf = !line.empty() && line.back() == '\r';
  if (Trimmed(line) == kHeaderRegedit4) {
    hive.format = RegistryFileFormat::Regedit4;
  } else if (Trimmed(line) == kHeaderVersion5) {
    hive.format = RegistryFileFormat::Version5;
  } else {
    return kErrorRegistryCorrupt;
  }
  // Where the value lines go: the key of the last section, or the values of the last deletion
  // of a key, which name no key. Neither before the first section.
  RegistryKeyNode* currentKey = nullptr;
  std::vector<RegistryValueNode>* currentValues = nullptr;
  std::vector<std::string> commentLines;
  while (nextLine(line)) {
    line = Trimmed(line);
    if (line.empty()) {
      continue;
    }
    if (line.front() == ';') {
      commentLines.emplace_back(line);
      continue;
    }
    if (line.front() == '[') {
      // Key names may hold "]": the section ends at the line's last one.
      if (line.size() < 2 || line.back() != ']') {
        return kErrorRegistryCorrupt;
      }
      std::string_view keyPath = line.substr(1, line.size() - 2);
      const bool deletion = keyPath.starts_with('-');
      if (deletion) {
        keyPath.remove_prefix(1);
      }
      std::vector<std::string_view> names;
      if (!SplitSection(keyPath, rootName, names)) {
        return kErrorRegistryCorrupt;
      }
      if (deletion) {
        DeleteKey(hive.root, names);
        RegistryKeyDeletion& deletionLine = hive.deletedKeys.emplace_back();
        const std::size_t separator = keyPath.find('\\');
        if (separator != std::string_view::npos) {
          deletionLine.path = keyPath.substr(separator + 1);
        }
        deletionLine.comments = std::move(commentLines);
        commentLines.clear();
        currentKey = nullptr;
        currentValues = &deletionLine.values;
        continue;
      }
      currentKey = &hive.root;
      for (const std::string_view name : names) {
        RegistryKeyNode* subkey = currentKey->FindSubkey(name);
        if (subkey == nullptr) {
          subkey = &currentKey->subkeys.emplace_back();
          subkey->name = std::string(name);
        }
        currentKey = subkey;
      }
      currentValues = &currentKey->values;
      currentKey->comments.insert(currentKey->comments.end(), commentLines.begin(),
                                  commentLines.end());
      commentLines.clear();
      continue;
    }
    if (currentValues == nullptr || (line.front() != '"' && line.front() != '@')) {
      return kErrorRegistryCorrupt;
    }
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (!ReadQuotedText(line, name)) {
      return kErrorRegistryCorrupt;
    }
    line = Trimmed(line);
    if (line.empty() || line.front() != '=') {
      return kErrorRegistryCorrupt;
    }
    RegistryValueNode value;
    value.name = name;
    if (Trimmed(line.substr(1)) == "-") {
      value.deleted = true;
    } else if (!ReadData(line.substr(1), value, hive.format, nextLine)) {
      return kErrorRegistryCorrupt;
    }
    value.comments = std::move(commentLines);
    commentLines.clear();
    AddValue(*currentValues, std::move(value));
  }
  hive.trailingComments = std::move(commentLines);
  return kErrorSuccess;
}

std::string FormatRegistryHive(const RegistryHive& hive) {
  std::string out(hive.format == RegistryFileFormat::Version5 ? kHeaderVersion5 : kHeaderRegedit4);
  out += "\n\n";
  for (const RegistryKeyDeletion& deletion : hive.deletedKeys) {
    WriteDeletion(out, deletion, hive.root.name, hive.format);
  }
  WriteKey(out, hive.root, hive.root.name, true, hive.format);
  for (const std::string& comment : hive.trailingComments) {
    out += comment;
    out += '\n';
  }
  if (hive.crlf) {
    std::string withCr;
    withCr.reserve(out.size() + out.size() / 16);
    for (char c : out) {
      if (c == '\n') {
        withCr += '\r';
      }
      withCr += c;
    }
    out = std::move(withCr);
  }
  return EncodeFile(out, hive.encoding);
}

} // namespace platform
