// The inputs of a run: files named, directories walked in name order (symbolic links inside
// them are not followed), and lists of paths read from standard input.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/unique_fd.hpp"

namespace cli {

using os::UniqueFd;

// A regular file the walk found. It is shown by its full path but opened by `name` relative to
// the directory it was found in, so that a path longer than the system allows still opens.
struct FoundFile {
    std::string path;
    // The directory `name` is in, held open while the file waits to be opened; null for a path
    // named by the user, which is then relative to the working directory.
    std::shared_ptr<const UniqueFd> dir;
    std::string name;
    // A path named by the user may be a symbolic link; an entry inside a tree is opened only
    // when it is not one.
    bool followLink = true;

    [[nodiscard]] int dirFd() const { return dir ? dir->get() : AT_FDCWD; }
};

struct WalkHandlers {
    std::function<void(FoundFile file)> file;
    // A directory or path that cannot be read: counts as a failed input.
    std::function<void(const std::string& message)> error;
    // Something left out on purpose (a device, a pipe): told, not a failure.
    std::function<void(const std::string& message)> skipped;
    // A directory inside a walked tree that is not walked, by device and inode (the run's own
    // output directory); unset walks every one.
    std::function<bool(dev_t device, ino_t inode)> leaveOut;
};

// Walks `roots` ("-" reads NUL- or newline-separated paths from `stdinFd`) and hands every
// regular file to the handlers in order. A block device named as a root (a disk, a loop device)
// is an input as a file is; any other kind of file named as a root is an error, and inside a
// tree it is skipped. Directories are walked by descriptor, so trees deeper
// than the system's path limit are walked to the bottom with a bounded number of directories
// open. Stops early once `stop` is set.
void walkInputs(const std::vector<std::string>& roots, const WalkHandlers& handlers,
                const std::atomic<bool>& stop, int stdinFd = 0);

// Reads the whole list on `stdinFd` as "-" would, handing each path in it to `path` without
// walking any (a list that must be walked twice). Errors go to `error`.
void readPathList(int stdinFd, const std::function<void(std::string path)>& path,
                  const std::function<void(const std::string& message)>& error,
                  const std::atomic<bool>& stop);

}  // namespace cli
