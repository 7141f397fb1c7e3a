#pragma once

#include <cstdint>

namespace platform {

// The Windows codes of the POSIX failures, so that the rest of the program meets one vocabulary.

/// The Windows code for a POSIX errno value; errno 0 gives 0, an errno without a Windows
/// counterpart gives kErrorInvalidParameter.
std::int32_t ErrorFromErrno(int errnoValue);

/// The Windows code for a getaddrinfo() result (EAI_*); 0 gives 0.
std::int32_t ErrorFromResolver(int eaiValue);

} // namespace platform
