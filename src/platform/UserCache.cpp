/*
 * Reads a private cache file whole through PrivateFileReader, sizing the buffer once from the size
 * seen when the file was opened.
 */
#include "platform/UserCache.h"

#include "platform/SystemError.h"

#include <new>

namespace platform {

std::int32_t ReadPrivateFile(const std::string& path, FileBuffer& buffer) {
  buffer.clear();
  PrivateFileReader reader;
  if (const std::int32_t code = reader.Open(path); code != kErrorSuccess) {
    return code;
  }
  try {
    buffer.resize(static_cast<std::size_t>(reader.Size()));
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return kErrorNotEnoughMemory;
  }
  const std::int32_t code = reader.Read(buffer.data(), buffer.size());
  if (code != kErrorSuccess) {
    // A failed read leaves the buffer empty, so no partial content reaches the caller.
    buffer.clear();
  }
  return code;
}

} // namespace platform
