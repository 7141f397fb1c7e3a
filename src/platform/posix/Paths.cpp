#include "platform/Paths.h"

namespace platform {

// Where a Windows path joins with a backslash, the POSIX build joins with "/"; a network path
// "\\SERVER\share" is then written "//SERVER/share".
const char kPathSeparator = '/';

// The stand-in for the Windows directory is /var/log, so the default trace directory is
// /var/log/Alertes, where a service's trace files belong.
const std::string_view kDefaultWindowsDirectory = "/var/log";

// The root stands in for the system drive, so the trace directory becomes /Alertes.
const std::string_view kSystemDrive = "";

} // namespace platform
