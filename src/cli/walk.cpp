#include "cli/walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace cli {
namespace {

enum class EntryType { File, Directory, Link, Other };

// The longest path a list on standard input may hold: the system takes none longer.
constexpr std::size_t kMaxListedPath = PATH_MAX - 1;

// How much of a path too long to be read is shown in its message.
constexpr std::size_t kShownStart = 40;

std::string joined(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string reason(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

struct Entry {
    std::string name;
    EntryType type;
};

EntryType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryType::File;
    if (S_ISDIR(mode)) return EntryType::Directory;
    if (S_ISLNK(mode)) return EntryType::Link;
    return EntryType::Other;
}

class Walker {
  public:
    Walker(const WalkHandlers& handlers, const std::atomic<bool>& stop)
        : handlers_(handlers), stop_(stop) {}

    // A path given by the user: a symbolic link to a file or directory is followed.
    void root(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            handlers_.error(reason(path, errno));
            return;
        }
        switch (typeOf(st.st_mode)) {
            case EntryType::File:
                handlers_.file(path);
                break;
            case EntryType::Directory:
                directoryTree(path);
                break;
            default:
                handlers_.skipped(path + ": not a regular file, skipped");
        }
    }

    // Paths separated by NUL or newline. Each read is searched only for its own bytes, and a
    // path grows to the system's limit at most: a longer one is told and passed over.
    void stdinList(int fd) {
        std::string pending;
        bool overlong = false;
        std::uint64_t entry = 0;
        char separator = '\n';
        bool decided = false;
        char buf[65536];
        while (!stopped()) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) {
                handlers_.error(reason("standard input", errno));
                return;
            }
            if (ready <= 0) continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                handlers_.error(reason("standard input", errno));
                return;
            }
            if (n == 0) break;
            std::string_view chunk(buf, static_cast<std::size_t>(n));
            if (!decided) {
                // The first read with a separator in it decides: a list with a NUL in it is
                // NUL-separated (find -print0), else line by line.
                if (chunk.find('\0') != std::string_view::npos) {
                    separator = '\0';
                    decided = true;
                } else {
                    decided = chunk.find('\n') != std::string_view::npos;
                }
            }
            while (!chunk.empty()) {
                const std::size_t end = chunk.find(separator);
                const std::string_view piece = chunk.substr(0, end);
                if (!overlong) {
                    overlong = pending.size() + piece.size() > kMaxListedPath;
                    // A path too long keeps its start, for the message.
                    pending.append(piece.substr(0, kMaxListedPath - pending.size()));
                }
                if (end == std::string_view::npos) break;
                listed(pending, overlong, ++entry, separator);
                pending.clear();
                overlong = false;
                if (stopped()) return;
                chunk.remove_prefix(end + 1);
            }
        }
        if (!stopped() && (overlong || !pending.empty()))
            listed(pending, overlong, ++entry, separator);
    }

  private:
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    void listed(const std::string& path, bool overlong, std::uint64_t entry, char separator) {
        if (!overlong) {
            if (!path.empty()) root(path);
            return;
        }
        handlers_.error("standard input, " + std::string(separator == '\n' ? "line " : "entry ") +
                        std::to_string(entry) + ": " + path.substr(0, kShownStart) +
                        "...: " + std::strerror(ENAMETOOLONG));
    }

    // The entries of one directory in name order, or nothing when it cannot be read.
    bool read(const std::string& dir, std::vector<Entry>& entries) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            handlers_.error(reason(dir, errno));
            return false;
        }
        std::unique_ptr<DIR, DirCloser> d(::fdopendir(fd));
        if (!d) {
            handlers_.error(reason(dir, errno));
            ::close(fd);
            return false;
        }
        errno = 0;
        while (const dirent* e = ::readdir(d.get())) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            EntryType type = EntryType::Other;
            switch (e->d_type) {
                case DT_REG:
                    type = EntryType::File;
                    break;
                case DT_DIR:
                    type = EntryType::Directory;
                    break;
                case DT_LNK:
                    type = EntryType::Link;
                    break;
                case DT_UNKNOWN: {
                    struct stat st {};
                    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;  // vanished meanwhile
                    type = typeOf(st.st_mode);
                    break;
                }
                default:
                    break;
            }
            entries.push_back({name, type});
            errno = 0;
        }
        if (errno != 0) handlers_.error(reason(dir, errno));
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return true;
    }

    // Depth first in name order, with a stack of its own so that deep trees cannot exhaust
    // the thread's stack.
    void directoryTree(const std::string& top) {
        struct Frame {
            std::string path;
            std::vector<Entry> entries;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({top, {}, 0});
        if (!read(top, stack.back().entries)) return;
        while (!stack.empty() && !stopped()) {
            Frame& frame = stack.back();
            if (frame.next == frame.entries.size()) {
                stack.pop_back();
                continue;
            }
            const Entry entry = frame.entries[frame.next++];
            const std::string path = joined(frame.path, entry.name);
            switch (entry.type) {
                case EntryType::File:
                    handlers_.file(path);
                    break;
                case EntryType::Directory: {
                    Frame child{path, {}, 0};
                    if (read(path, child.entries)) stack.push_back(std::move(child));
                    break;
                }
                case EntryType::Link:
                    break;  // not followed inside a tree
                case EntryType::Other:
                    handlers_.skipped(path + ": not a regular file, skipped");
                    break;
            }
        }
    }

    const WalkHandlers& handlers_;
    const std::atomic<bool>& stop_;
};

}  // namespace

void walkInputs(const std::vector<std::string>& roots, const WalkHandlers& handlers,
                const std::atomic<bool>& stop, int stdinFd) {
    Walker walker(handlers, stop);
    for (const std::string& root : roots) {
        if (stop.load(std::memory_order_relaxed)) return;
        if (root == "-") {
            walker.stdinList(stdinFd);
        } else {
            walker.root(root);
        }
    }
}

}  // namespace cli
