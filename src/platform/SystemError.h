#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace platform {

// Windows system error codes, the one vocabulary of failures in the program: every operation
// that can fail returns one of them, 0 for success. The names are the Win32 ones, shortened.
inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;           // ERROR_FILE_NOT_FOUND
inline constexpr std::int32_t kErrorPathNotFound = 3;           // ERROR_PATH_NOT_FOUND
inline constexpr std::int32_t kErrorTooManyOpenFiles = 4;       // ERROR_TOO_MANY_OPEN_FILES
inline constexpr std::int32_t kErrorAccessDenied = 5;           // ERROR_ACCESS_DENIED
inline constexpr std::int32_t kErrorInvalidHandle = 6;          // ERROR_INVALID_HANDLE
inline constexpr std::int32_t kErrorNotEnoughMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::int32_t kErrorInvalidAccess = 12;         // ERROR_INVALID_ACCESS
inline constexpr std::int32_t kErrorInvalidData = 13;           // ERROR_INVALID_DATA
inline constexpr std::int32_t kErrorNoMoreFiles = 18;           // ERROR_NO_MORE_FILES
inline constexpr std::int32_t kErrorNotReady = 21;              // ERROR_NOT_READY
inline constexpr std::int32_t kErrorWriteFault = 29;            // ERROR_WRITE_FAULT
inline constexpr std::int32_t kErrorReadFault = 30;             // ERROR_READ_FAULT
inline constexpr std::int32_t kErrorSharingViolation = 32;      // ERROR_SHARING_VIOLATION
inline constexpr std::int32_t kErrorInvalidParameter = 87;      // ERROR_INVALID_PARAMETER
inline constexpr std::int32_t kErrorDiskFull = 112;             // ERROR_DISK_FULL
inline constexpr std::int32_t kErrorInvalidName = 123;          // ERROR_INVALID_NAME
inline constexpr std::int32_t kErrorFilenameTooLong = 206;      // ERROR_FILENAME_EXCED_RANGE
inline constexpr std::int32_t kErrorMoreData = 234;             // ERROR_MORE_DATA
inline constexpr std::int32_t kErrorNoMoreItems = 259;          // ERROR_NO_MORE_ITEMS
inline constexpr std::int32_t kErrorDirectory = 267;            // ERROR_DIRECTORY
inline constexpr std::int32_t kErrorBadDatabase = 1009;         // ERROR_BADDB
inline constexpr std::int32_t kErrorBadKey = 1010;              // ERROR_BADKEY
inline constexpr std::int32_t kErrorRegistryCorrupt = 1015;     // ERROR_REGISTRY_CORRUPT
inline constexpr std::int32_t kErrorNoAssociation = 1155;       // ERROR_NO_ASSOCIATION
inline constexpr std::int32_t kErrorTimeout = 1460;             // ERROR_TIMEOUT
inline constexpr std::int32_t kErrorCantResolveFilename = 1921; // ERROR_CANT_RESOLVE_FILENAME
inline constexpr std::int32_t kErrorNotConnected = 2250;        // ERROR_NOT_CONNECTED
inline constexpr std::int32_t kWsaEInterrupted = 10004;         // WSAEINTR
inline constexpr std::int32_t kWsaEAccess = 10013;              // WSAEACCES
inline constexpr std::int32_t kWsaEInvalid = 10022;             // WSAEINVAL
inline constexpr std::int32_t kWsaETooManySockets = 10024;      // WSAEMFILE
inline constexpr std::int32_t kWsaEAddressInUse = 10048;        // WSAEADDRINUSE
inline constexpr std::int32_t kWsaEAddressNotAvailable = 10049; // WSAEADDRNOTAVAIL
inline constexpr std::int32_t kWsaENetworkDown = 10050;         // WSAENETDOWN
inline constexpr std::int32_t kWsaENetworkUnreachable = 10051;  // WSAENETUNREACH
inline constexpr std::int32_t kWsaEConnectionAborted = 10053;   // WSAECONNABORTED
inline constexpr std::int32_t kWsaEConnectionReset = 10054;     // WSAECONNRESET
inline constexpr std::int32_t kWsaENoBuffers = 10055;           // WSAENOBUFS
inline constexpr std::int32_t kWsaENotConnected = 10057;        // WSAENOTCONN
inline constexpr std::int32_t kWsaEShutdown = 10058;            // WSAESHUTDOWN
inline constexpr std::int32_t kWsaETimedOut = 10060;            // WSAETIMEDOUT
inline constexpr std::int32_t kWsaEConnectionRefused = 10061;   // WSAECONNREFUSED
inline constexpr std::int32_t kWsaEHostUnreachable = 10065;     // WSAEHOSTUNREACH
inline constexpr std::int32_t kWsaHostNotFound = 11001;         // WSAHOST_NOT_FOUND
inline constexpr std::int32_t kWsaTryAgain = 11002;             // WSATRY_AGAIN
inline constexpr std::int32_t kWsaNoRecovery = 11003;           // WSANO_RECOVERY
inline constexpr std::int32_t kWsaNoData = 11004;               // WSANO_DATA

/// The calling thread's last error code (GetLastError).
std::int32_t LastError();
/// Sets the calling thread's last error code (SetLastError).
void SetLastError(std::int32_t code);

/// The Windows code of a failure that the standard library reports: an errno value (of the C
/// library, or of std::filesystem in the generic category) or a system error of std::filesystem.
std::int32_t ErrorFromStd(const std::error_code& code);

/// The system's message text for a code, in the ANSI code page, as FormatMessageA gives it
/// (on POSIX, from a table of French texts of our own)
/// into a buffer of 256 characters, with the trailing characters of code 32 and below and the
/// trailing full stops removed. An unknown code, or a text of more than 255 characters, gives
/// the empty text.
std::string SystemMessage(std::int32_t code);

} // namespace platform
