// The inputs of a run: files named, directories walked in name order (symbolic links inside
// them are not followed), and lists of paths read from standard input.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace cli {

struct WalkHandlers {
    std::function<void(const std::string& path)> file;
    // A directory or path that cannot be read: counts as a failed input.
    std::function<void(const std::string& message)> error;
    // Something left out on purpose (a device, a pipe): told, not a failure.
    std::function<void(const std::string& message)> skipped;
};

// Walks `roots` ("-" reads NUL- or newline-separated paths from `stdinFd`) and hands every
// regular file to the handlers in order. Stops early once `stop` is set.
void walkInputs(const std::vector<std::string>& roots, const WalkHandlers& handlers,
                const std::atomic<bool>& stop, int stdinFd = 0);

}  // namespace cli
