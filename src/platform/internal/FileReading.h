#pragma once

#include "platform/Files.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

// For the platform folders: what reading a file does on every system once it is open, placed
// at `offset`, and its state known.

namespace platform {

/// Reads the rest of the file into the buffer, to its end even when it grew meanwhile, and
/// counts the bytes that came after the size announced in state.Size. `read(where, count,
/// got)` reads at most `count` bytes (got = 0 at the end) and returns 0 or the Windows code of
/// its failure. Returns 0, that code, or kErrorNotEnoughMemory when the buffer cannot grow.
template <typename Read>
std::int32_t ReadToEnd(FileBuffer& buffer, std::uint64_t offset, FileState& state, Read&& read) {
  try {
    // One byte more than the size announced, so that the end of the file is seen in the same
    // read when it did not grow meanwhile.
    const std::uint64_t remaining = state.Size > offset ? state.Size - offset : 0;
    std::size_t readCount = 0;
    buffer.resize(static_cast<std::size_t>(remaining) + 1);
    for (;;) {
      if (readCount == buffer.size()) {
        buffer.resize(buffer.size() + buffer.size() / 2 + 4096);
      }
      std::size_t n = 0;
      if (const std::int32_t code = read(buffer.data() + readCount, buffer.size() - readCount, n);
          code != kErrorSuccess) {
        return code;
      }
      if (n == 0) {
        break;
      }
      readCount += n;
    }
    buffer.resize(readCount);
    // The bytes that came after the size announced belong to the file that was read.
    state.Size = std::max<std::uint64_t>(state.Size, offset + readCount);
  } catch (const std::bad_alloc&) {
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

/// Reads the rest of the file in pieces, as ReadFileInPieces describes; `read` as for
/// ReadToEnd. The bytes not taken are moved to the buffer's start before the next piece, which
/// is at least as long as they are: a line longer than a piece is offered again only as many
/// times as its length doubles, not once per piece that it spans.
template <typename Read>
std::int32_t
ReadInPieces(FileBuffer& buffer, std::uint64_t offset, std::size_t piece, FileState& state,
             const std::function<std::size_t(std::string_view, bool)>& take, Read&& read) {
  try {
    piece = std::max<std::size_t>(piece, 1);
    std::size_t kept = 0; // bytes not taken, at the buffer's start
    std::uint64_t total = 0;
    bool atEnd = false;
    while (!atEnd) {
      const std::size_t next = std::max(piece, kept);
      if (buffer.size() < kept + next) {
        buffer.resize(kept + next);
      }
      std::size_t readCount = 0;
      // A piece is filled whole, unless the file ends before.
      while (kept + readCount < buffer.size()) {
        std::size_t n = 0;
        if (const std::int32_t code =
                read(buffer.data() + kept + readCount, buffer.size() - kept - readCount, n);
            code != kErrorSuccess) {
          buffer.clear();
          return code;
        }
        if (n == 0) {
          atEnd = true;
          break;
        }
        readCount += n;
      }
      total += readCount;
      const std::string_view bytes(buffer.data(), kept + readCount);
      const std::size_t taken = take(bytes, atEnd);
      if (taken > bytes.size()) {
        break;
      }
      if (!atEnd) {
        kept = bytes.size() - taken;
        if (taken > 0 && kept > 0) {
          std::memmove(buffer.data(), buffer.data() + taken, kept);
        }
      }
    }
    buffer.clear();
    state.Size = std::max<std::uint64_t>(state.Size, offset + total);
  } catch (const std::bad_alloc&) {
    buffer.clear();
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

} // namespace platform
