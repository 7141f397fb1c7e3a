#pragma once

#include <string_view>

namespace platform {

// Where a Windows path joins with a backslash, the POSIX build joins with "/"; a network path
// "\\SERVER\share" is then written "//SERVER/share".
inline constexpr char kPathSeparator = '/';

// The Windows directory when "%WINDIR%" cannot be expanded ("C:\WINDOWS" on Windows). On POSIX
// the stand-in is /var/log, so the default trace directory is /var/log/Alertes, where a
// service's trace files belong.
inline constexpr std::string_view kDefaultWindowsDirectory = "/var/log";

// The system drive used when the Windows directory is empty ("C:" on Windows): on POSIX the
// root, so the trace directory becomes /Alertes.
inline constexpr std::string_view kSystemDrive = "";

} // namespace platform
