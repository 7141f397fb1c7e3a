/*
 * Emulates a registry API on POSIX by keeping each root's keys in a text hive file under an XDG
 * configuration directory. A handle from OpenRegistryKey or CreateRegistryKey is a number that a
 * mutex-guarded table maps to a root, a path of names and access rights; the two roots are handles
 * themselves and need no entry. Each read parses the whole hive file again, while each change goes
 * through HiveChange: lock the hive's directory, reread the file, edit the parsed tree, then
 * replace the file by rename. A handle holds only a path, so a key removed by another writer after
 * opening shows up later as kErrorKeyDeleted.
 */
#include "platform/Registry.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/ErrnoCodes.h"
#include "platform/posix/RegistryHive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

// An open key: the root it lies under, its path from that root, and what it was opened for.
struct OpenKey {
  // Always a root handle: FindKey gives a root itself here, and RequestedKey copies the base key's
  // root.
  RegistryKey root = 0;
  // Names below the root, in UTF-8 as SplitPath stores them; empty for the root itself.
  std::vector<std::string> keyPath;
  // Checked only by QueryRegistryValue (kKeyQueryValue) and SetRegistryValue (kKeySetValue);
  // opening never checks it.
  std::uint32_t accessRights = 0;
};

// Guards gKeys and gNextKey; FindKey returns a copy, so callers read the hive outside this lock.
std::mutex gLock;
std::unordered_map<RegistryKey, OpenKey> gKeys;
RegistryKey gNextKey = 0x100;

std::string_view RootName(RegistryKey root) {
  switch (root) {
  case kHkeyCurrentUser:
    return "HKEY_CURRENT_USER";
  case kHkeyLocalMachine:
    return "HKEY_LOCAL_MACHINE";
  default:
    return {};
  }
}

// A root gets full access and an empty path without a table lookup; any other number must be an
// open handle.
std::optional<OpenKey> FindKey(RegistryKey opened) {
  if (!RootName(opened).empty()) {
    return OpenKey{opened, {}, kKeyAllAccess};
  }
  std::lock_guard lock(gLock);
  const auto found = gKeys.find(opened);
  if (found == gKeys.end()) {
    return std::nullopt;
  }
  return found->second;
}

RegistryKey NewKey(OpenKey opened) {
  std::lock_guard lock(gLock);
  // Skips numbers still open, zero and the roots' numbers, so a new handle never collides with
  // them, even after the counter wraps.
  while (gKeys.contains(gNextKey) || gNextKey == 0 || !RootName(gNextKey).empty()) {
    ++gNextKey;
  }
  const RegistryKey number = gNextKey++;
  gKeys.emplace(number, std::move(opened));
  return number;
}

// Splits "A\B\C" into its names; a single trailing backslash is allowed. Empty names and
// control characters (which the hive file could not hold) are refused.
bool SplitPath(std::string_view text, std::vector<std::string>& names) {
  // "A\B\" gives A and B, but a lone "\" is refused; an empty text adds no names and means the
  // base key itself.
  if (!text.empty() && text.back() == '\\') {
    text.remove_suffix(1);
    if (text.empty()) {
      return false;
    }
  }
  while (!text.empty()) {
    const std::size_t separator = text.find('\\');
    const std::string_view name = text.substr(0, separator);
    // The 255 limit counts the ANSI bytes, before the name is converted to UTF-8.
    if (name.empty() || name.size() > 255) {
      return false;
    }
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 0x20) {
        return false;
      }
    }
    // The hive holds its names in UTF-8.
    names.push_back(AnsiToUtf8(name));
    if (separator == std::string_view::npos) {
      break;
    }
    text.remove_prefix(separator + 1);
    // Reached by a doubled trailing backslash, e.g. "A\\": after the one allowed backslash is cut,
    // "A\" leaves nothing after its separator.
    if (text.empty()) {
      return false;
    }
  }
  return true;
}

bool IsValidValueName(std::string_view name) {
  // A value line in the hive holds one name, so NUL and line breaks are refused; the explicit
  // length 3 keeps the NUL in the set.
  return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// Follows the names through FindSubkey's case-insensitive match; an empty path gives the root, a
// missing name gives nullptr.
RegistryKeyNode* Descend(RegistryKeyNode& root, const std::vector<std::string>& keyPath) {
  RegistryKeyNode* opened = &root;
  for (const std::string& name : keyPath) {
    opened = opened->FindSubkey(name);
    if (opened == nullptr) {
      return nullptr;
    }
  }
  return opened;
}

std::int32_t FileError(int e) {
  // A file grown past the size limit reports as a full disk; other errno values map through
  // ErrorFromErrno.
  return e == EFBIG ? kErrorDiskFull : ErrorFromErrno(e);
}

std::string UserDirectory() {
  // An empty HOME counts as unset; the passwd entry comes next, and "/" is the last resort.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* account = getpwuid(getuid());
      account != nullptr && account->pw_dir != nullptr) {
    return account->pw_dir;
  }
  return "/";
}

// The hive file's directory and name.
struct HiveLocation {
  std::string directory;
  // The full path of the hive file, not a descriptor.
  std::string fileHandle;
  // Mode of a newly written hive file; Begin also derives the directory's mode from it.
  mode_t newMode = 0600;
};

std::optional<HiveLocation> HiveLocationOf(RegistryKey root) {
  HiveLocation location;
  if (root == kHkeyCurrentUser) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative directories are ignored, as the base directory rules ask.
    if (config != nullptr && config[0] == '/') {
      location.directory = config;
    } else {
      location.directory = UserDirectory();
      while (!location.directory.empty() && location.directory.back() == '/') {
        location.directory.pop_back();
      }
      // For example HOME "/home/u/" gives "/home/u/.config", and later
      // "/home/u/.config/alertes/HKEY_CURRENT_USER.reg".
      location.directory += "/.config";
    }
    location.newMode = 0600;
  } else if (root == kHkeyLocalMachine) {
    std::string first;
    if (const char* list = std::getenv("XDG_CONFIG_DIRS")) {
      std::string_view remaining(list);
      // Takes the first absolute element: "rel:/opt/cfg:/etc/xdg" gives "/opt/cfg"; without one,
      // /etc/xdg is used.
      while (!remaining.empty() && first.empty()) {
        const std::size_t colon = remaining.find(':');
        const std::string_view element = remaining.substr(0, colon);
        if (!element.empty() && element.front() == '/') {
          first = element;
        }
        // With no colon left, the whole rest is dropped, which ends the loop.
        remaining.remove_prefix(colon == std::string_view::npos ? remaining.size() : colon + 1);
      }
    }
    location.directory = first.empty() ? std::string("/etc/xdg") : first;
    location.newMode = 0644;
  } else {
    return std::nullopt;
  }
  // Trailing slashes are cut so "/etc/xdg/" does not give a double slash.
  while (!location.directory.empty() && location.directory.back() == '/') {
    location.directory.pop_back();
  }
  location.directory += "/alertes";
  location.fileHandle = location.directory + "/" + std::string(RootName(root)) + ".reg";
  return location;
}

// Reads and parses a hive file; a missing file is kErrorFileNotFound.
std::int32_t ReadHive(RegistryKey root, RegistryHive& hive, mode_t* mode = nullptr) {
  const auto location = HiveLocationOf(root);
  if (!location) {
    return kErrorInvalidHandle;
  }
  Descriptor fd(::open(location->fileHandle.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    return FileError(errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return FileError(errno);
  }
  // A directory or device in the hive's place reads as a corrupt hive rather than being read.
  if (!S_ISREG(status.st_mode)) {
    return kErrorRegistryCorrupt;
  }
  // Only the permission bits, so Save can keep an existing file's mode.
  if (mode != nullptr) {
    *mode = status.st_mode & 07777;
  }
  std::string text;
  char piece[16384];
  while (true) {
    const ssize_t readTotal = ::read(fd.get(), piece, sizeof piece);
    if (readTotal < 0) {
      if (errno == EINTR) {
        continue;
      }
      return FileError(errno);
    }
    if (readTotal == 0) {
      break;
    }
    text.append(piece, static_cast<std::size_t>(readTotal));
  }
  // Sections under any other root make the parse fail.
  return ParseRegistryHive(text, RootName(root), hive);
}

std::int32_t CreateDirectories(const std::string& dirPath, mode_t mode) {
  // The search starts at 1 so the leading "/" yields no empty prefix: "/a/b" runs mkdir on "/a",
  // then "/a/b"; an existing one is accepted.
  for (std::size_t bar = dirPath.find('/', 1);; bar = dirPath.find('/', bar + 1)) {
    const std::string part = dirPath.substr(0, bar);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      return FileError(errno);
    }
    if (bar == std::string::npos) {
      return kErrorSuccess;
    }
  }
}

// A change of a hive: the hive file is read, changed and written back whole while the
// directory is locked, so two writers never lose each other's keys.
class HiveChange {
public:
  explicit HiveChange(RegistryKey root) : FRoot(root) {}

  // Locks the directory (created when missing) and reads the hive; a missing file is an
  // empty hive.
  std::int32_t Begin() {
    const auto location = HiveLocationOf(FRoot);
    if (!location) {
      return kErrorInvalidHandle;
    }
    FLocation = *location;
    // A user hive gets a private directory, the machine hive a readable one.
    const mode_t directoryMode = FLocation.newMode == 0600 ? 0700 : 0755;
    if (const std::int32_t code = CreateDirectories(FLocation.directory, directoryMode)) {
      return code;
    }
    // The lock is taken on the directory, not the hive file, because Save replaces the file by
    // rename; it lasts as long as this descriptor stays open.
    FDirectory.reset(::open(FLocation.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (FDirectory.get() < 0) {
      return FileError(errno);
    }
    // Where the file system cannot lock (some network homes), the change goes on unlocked.
    while (::flock(FDirectory.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    FMode = FLocation.newMode;
    // Reread under the lock, so keys written by another writer since any earlier read are kept.
    const std::int32_t code = ReadHive(FRoot, FHive, &FMode);
    // A missing file starts an empty hive with the root's name; format and encoding keep
    // RegistryHive's defaults.
    if (code == kErrorFileNotFound) {
      FHive = RegistryHive{};
      FHive.root.name = std::string(RootName(FRoot));
      return kErrorSuccess;
    }
    return code;
  }

  RegistryHive& Hive() { return FHive; }

  // Writes a temporary file next to the hive, flushes it to the disk and renames it over the
  // hive: readers see the old file or the new one, never a part.
  std::int32_t Save() {
    const std::string text = FormatRegistryHive(FHive);
    // Same directory as the hive so the rename stays on one file system; mkostemp fills in the
    // XXXXXX.
    std::string pattern = FLocation.directory + "/." + std::string(RootName(FRoot)) + ".reg.XXXXXX";
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) {
      return FileError(errno);
    }
    std::int32_t code = Write(fd.get(), text);
    // mkostemp creates the file 0600; fchmod gives it the old file's mode or newMode.
    if (code == kErrorSuccess && ::fchmod(fd.get(), FMode) != 0) {
      code = FileError(errno);
    }
    if (code == kErrorSuccess && ::fsync(fd.get()) != 0) {
      code = FileError(errno);
    }
    // The descriptor is released before close so a close error is seen and the descriptor is not
    // closed again.
    if (code == kErrorSuccess && ::close(fd.release()) != 0) {
      code = FileError(errno);
    }
    if (code == kErrorSuccess && ::rename(pattern.c_str(), FLocation.fileHandle.c_str()) != 0) {
      code = FileError(errno);
    }
    // On any failure the temporary file goes and the hive file stays as it was.
    if (code != kErrorSuccess) {
      ::unlink(pattern.c_str());
      return code;
    }
    ::fsync(FDirectory.get());
    return kErrorSuccess;
  }

private:
  static std::int32_t Write(int fd, std::string_view text) {
    while (!text.empty()) {
      // A short write loops on with the rest of the text.
      const ssize_t writtenCount = ::write(fd, text.data(), text.size());
      if (writtenCount < 0) {
        if (errno == EINTR) {
          continue;
        }
        return FileError(errno);
      }
      text.remove_prefix(static_cast<std::size_t>(writtenCount));
    }
    return kErrorSuccess;
  }

  RegistryKey FRoot;
  HiveLocation FLocation;
  Descriptor FDirectory;
  RegistryHive FHive;
  mode_t FMode = 0600;
};

} // namespace

namespace {

// The key that a sub-key path names under an open key or a root, not yet looked up in the hive.
std::int32_t RequestedKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                          OpenKey& opened) {
  // The base may be a root or an open key; subKey's names are appended to its path.
  auto base = FindKey(root);
  if (!base) {
    return kErrorInvalidHandle;
  }
  // The new handle gets the requested rights, not the base key's.
  opened = OpenKey{base->root, base->keyPath, access};
  if (!SplitPath(subKey, opened.keyPath)) {
    return kErrorInvalidParameter;
  }
  return kErrorSuccess;
}

} // namespace

std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                             RegistryKey* result) {
  if (result == nullptr) {
    return kErrorInvalidParameter;
  }
  OpenKey opened;
  if (const std::int32_t code = RequestedKey(root, subKey, access, opened)) {
    return code;
  }
  // An empty sub-key opens the base key again without reading the file, even if that key no longer
  // exists.
  if (!opened.keyPath.empty()) {
    RegistryHive hive;
    if (const std::int32_t code = ReadHive(opened.root, hive)) {
      return code;
    }
    if (Descend(hive.root, opened.keyPath) == nullptr) {
      // A missing key reports as file not found, like a missing hive file.
      return kErrorFileNotFound;
    }
  }
  *result = NewKey(std::move(opened));
  return kErrorSuccess;
}

std::int32_t CreateRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t options,
                               std::uint32_t access, RegistryKey* result,
                               std::uint32_t* disposition) {
  if (result == nullptr || options != 0) {
    return kErrorInvalidParameter;
  }
  OpenKey opened;
  if (const std::int32_t code = RequestedKey(root, subKey, access, opened)) {
    return code;
  }
  bool created = false;
  if (!opened.keyPath.empty()) {
    RegistryHive hive;
    // A first read without the lock: an existing key needs no write at all.
    const std::int32_t reading = ReadHive(opened.root, hive);
    if (reading != kErrorSuccess && reading != kErrorFileNotFound) {
      return reading;
    }
    // The path is walked again under the lock, since another writer may have created it meanwhile;
    // then created stays false and nothing is saved.
    if (reading == kErrorFileNotFound || Descend(hive.root, opened.keyPath) == nullptr) {
      HiveChange change(opened.root);
      if (const std::int32_t code = change.Begin()) {
        return code;
      }
      RegistryKeyNode* node = &change.Hive().root;
      for (const std::string& name : opened.keyPath) {
        RegistryKeyNode* subkey = node->FindSubkey(name);
        if (subkey == nullptr) {
          subkey = &node->subkeys.emplace_back();
          subkey->name = name;
          created = true;
        }
        node = subkey;
      }
      if (created) {
        if (const std::int32_t code = change.Save()) {
          return code;
        }
      }
    }
  }
  // A key that another writer created first reports as opened, not created.
  if (disposition != nullptr) {
    *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
  }
  *result = NewKey(std::move(opened));
  return kErrorSuccess;
}

std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t* type,
                                void* data, std::uint32_t* size) {
  const auto opened = FindKey(key);
  if (!opened) {
    return kErrorInvalidHandle;
  }
  if ((opened->accessRights & kKeyQueryValue) == 0) {
    return kErrorAccessDenied;
  }
  // A null data with a size asks only for the length; data without a size has nowhere to say how
  // much was written.
  if (data != nullptr && size == nullptr) {
    return kErrorInvalidParameter;
  }
  RegistryHive hive;
  if (const std::int32_t code = ReadHive(opened->root, hive)) {
    return code;
  }
  RegistryKeyNode* node = Descend(hive.root, opened->keyPath);
  if (node == nullptr) {
    return kErrorKeyDeleted;
  }
  const RegistryValueNode* value = node->FindValue(AnsiToUtf8(valueName));
  if (value == nullptr) {
    return kErrorFileNotFound;
  }
  if (type != nullptr) {
    *type = value->type;
  }
  // Text types are returned as ANSI, so the length is that of the converted bytes, not of the
  // stored UTF-16LE.
  const std::string dataBytes = RegistryDataToAnsi(value->type, value->data);
  const auto length = static_cast<std::uint32_t>(dataBytes.size());
  if (size == nullptr) {
    return kErrorSuccess;
  }
  // When the buffer is too small nothing is copied and *size gets the length needed.
  if (data != nullptr && *size < length) {
    *size = length;
    return kErrorMoreData;
  }
  if (data != nullptr) {
    std::memcpy(data, dataBytes.data(), length);
  }
  *size = length;
  return kErrorSuccess;
}

std::int32_t SetRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t type,
                              const void* data, std::uint32_t size) {
  const auto opened = FindKey(key);
  if (!opened) {
    return kErrorInvalidHandle;
  }
  if ((opened->accessRights & kKeySetValue) == 0) {
    return kErrorAccessDenied;
  }
  // Empty data may come with a null pointer.
  if ((data == nullptr && size > 0) || !IsValidValueName(valueName)) {
    return kErrorInvalidParameter;
  }
  HiveChange change(opened->root);
  if (const std::int32_t code = change.Begin()) {
    return code;
  }
  RegistryKeyNode* node = Descend(change.Hive().root, opened->keyPath);
  if (node == nullptr) {
    return kErrorKeyDeleted;
  }
  std::string bytes;
  // Text types come as ANSI bytes and are stored as UTF-16LE, one unit per byte.
  if (size > 0) {
    bytes = RegistryDataFromAnsi(type, std::string_view(static_cast<const char*>(data), size));
  }
  const std::string name = AnsiToUtf8(valueName);
  // An existing value (matched without case) keeps its place and comments and takes the new type
  // and data; a new one goes last.
  if (RegistryValueNode* value = node->FindValue(name)) {
    value->type = type;
    value->data = std::move(bytes);
  } else {
    RegistryValueNode& fresh = node->values.emplace_back();
    fresh.name = name;
    fresh.type = type;
    fresh.data = std::move(bytes);
  }
  // The whole hive file is written again even for one value.
  return change.Save();
}

std::int32_t CloseRegistryKey(RegistryKey key) {
  // Closing a root always succeeds and removes nothing.
  if (!RootName(key).empty()) {
    return kErrorSuccess;
  }
  std::lock_guard lock(gLock);
  // An unknown or already closed handle is refused.
  return gKeys.erase(key) != 0 ? kErrorSuccess : kErrorInvalidHandle;
}

std::string RegistryHivePath(RegistryKey root) {
  // Anything but the two roots gives an empty path.
  const auto location = HiveLocationOf(root);
  return location ? location->fileHandle : std::string();
}

} // namespace platform
