/*
 * Windows path constants: backslash separator, default system folder, system drive.
 */
#include "platform/Paths.h"

namespace platform {

const char kPathSeparator = '\\';
const std::string_view kDefaultWindowsDirectory = "C:\\WINDOWS";
const std::string_view kSystemDrive = "C:";

} // namespace platform
