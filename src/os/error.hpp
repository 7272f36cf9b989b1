// Failures of file, directory and command operations, carrying the program's own message text.
#pragma once

#include <stdexcept>
#include <string>

namespace os {

// The messages a failure can show, exactly as the user sees them.
namespace msg {
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kPathFileAccess = "Path/File access error";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kBadFileNameOrNumber = "Bad file name or number";
inline constexpr const char* kBadFileMode = "Bad file mode";
inline constexpr const char* kFileAlreadyOpen = "File already open";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kDiskNotReady = "Disk not ready";
inline constexpr const char* kDiskMediaError = "Disk-media error";
inline constexpr const char* kDeviceUnavailable = "Device unavailable";
inline constexpr const char* kDeviceIoError = "Device I/O error";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kOutOfStringSpace = "Out of string space";
}  // namespace msg

// A failure the error prompt can show; what() is the exact message.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The message for an errno value. `path` (may be empty) lets ENOENT tell a missing file from a
// missing directory on the way to it.
std::string messageForErrno(int err, const std::string& path = {});

[[noreturn]] void throwErrno(int err, const std::string& path = {});

}  // namespace os
