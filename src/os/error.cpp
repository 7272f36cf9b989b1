/*
 * Turns an errno value into one of the fixed messages and throws it as an Error; for ENOENT it
 * also looks at the file system to choose between two messages.
 */
#include "os/error.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace os {
namespace {

// ENOENT means "Path not found" when the directory part of the path is itself missing.
bool parentMissing(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A bare name or one directly under the root has no directory part to test, and an empty path
    // ends here too, so these count as a missing file.
    if (slash == std::string::npos || slash == 0) return false;
    struct stat st {};
    // For "a/b/c.txt" this tests "a/b".
    return ::stat(path.substr(0, slash).c_str(), &st) != 0;
}

}  // namespace

std::string messageForErrno(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return parentMissing(path) ? msg::kPathNotFound : msg::kFileNotFound;
        case ENOTDIR:
        case ELOOP:
            return msg::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return msg::kPermissionDenied;
        case EISDIR:
        case EBUSY:
            return msg::kPathFileAccess;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return msg::kBadFileName;
        case EBADF:
            return msg::kBadFileNameOrNumber;
        case EMFILE:
        case ENFILE:
            return msg::kTooManyFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return msg::kDiskFull;
        case ENOMEDIUM:
            return msg::kDiskNotReady;
        case ENXIO:
        case ENODEV:
            return msg::kDeviceUnavailable;
        case ENOMEM:
            return msg::kOutOfMemory;
        case EIO:
        // Codes without a case of their own get the same message as EIO.
        default:
            return msg::kDeviceIoError;
    }
}

void throwErrno(int err, const std::string& path) {
    throw Error(messageForErrno(err, path));
}

}  // namespace os
