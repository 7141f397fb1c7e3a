#pragma once

#include <string_view>

namespace platform {

// The path conventions of the system, set by each platform's implementation: on Windows the
// backslash, C:\WINDOWS and C:; on POSIX see posix/Paths.cpp.

/// The separator between the parts of a path; a network path starts with two of them.
extern const char kPathSeparator;

/// The Windows directory when "%WINDIR%" cannot be expanded.
extern const std::string_view kDefaultWindowsDirectory;

/// The system drive, used when the Windows directory is empty.
extern const std::string_view kSystemDrive;

} // namespace platform
