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
#include <set>
#include <string_view>
#include <utility>

namespace cli {
namespace {

enum class EntryType { File, Directory, Link, Other };

// Directories one walk holds open below the top one: the deepest. Those above them are closed
// while the walk is below and opened again when it comes back up to them.
constexpr std::size_t kOpenDirectories = 16;

// The longest path a list on standard input may hold: the system takes none longer.
constexpr std::size_t kMaxListedPath = PATH_MAX - 1;

// How much of a path too long to be read is shown in its message.
constexpr std::size_t kShownStart = 40;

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

using Identity = std::pair<dev_t, ino_t>;

EntryType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryType::File;
    if (S_ISDIR(mode)) return EntryType::Directory;
    if (S_ISLNK(mode)) return EntryType::Link;
    return EntryType::Other;
}

std::shared_ptr<const UniqueFd> shared(UniqueFd fd) {
    return std::make_shared<const UniqueFd>(std::move(fd));
}

class Walker {
  public:
    Walker(const WalkHandlers& handlers, const std::atomic<bool>& stop)
        : handlers_(handlers), stop_(stop) {}

    // Where the paths of a list go: walked as roots unless this is set.
    std::function<void(std::string)> onListed;

    // A path given by the user: a symbolic link to a file or directory is followed.
    void root(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            handlers_.error(reason(path, errno));
            return;
        }
        switch (typeOf(st.st_mode)) {
            case EntryType::File:
                handlers_.file({path, nullptr, path, true});
                break;
            case EntryType::Directory:
                directoryTree(path);
                break;
            default:
                // A disk or loop device named on purpose is read as one large file; a pipe or
                // terminal named there cannot be scanned, and saying nothing would hide that.
                if (S_ISBLK(st.st_mode))
                    handlers_.file({path, nullptr, path, true});
                else
                    handlers_.error(path + ": not a regular file or block device");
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
            const int ready = ::poll(&p, 1, 10);  // short: the stop flag is seen between polls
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
    struct Frame {
        std::shared_ptr<const UniqueFd> fd;  // null while closed
        Identity identity;
        std::size_t pathLength;  // the directory's path is path_'s first pathLength bytes
        std::vector<Entry> entries;
        std::size_t next = 0;
    };

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    void listed(const std::string& path, bool overlong, std::uint64_t entry, char separator) {
        if (!overlong) {
            if (path.empty()) return;
            if (onListed)
                onListed(path);
            else
                root(path);
            return;
        }
        handlers_.error("standard input, " + std::string(separator == '\n' ? "line " : "entry ") +
                        std::to_string(entry) + ": " + path.substr(0, kShownStart) +
                        "...: " + std::strerror(ENAMETOOLONG));
    }

    // The entries of the directory open as `fd` in name order; false when it cannot be read.
    bool read(int fd, std::vector<Entry>& entries) {
        // The stream closes the descriptor it reads, and the walk keeps its own.
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            handlers_.error(reason(path_, errno));
            return false;
        }
        std::unique_ptr<DIR, DirCloser> d(::fdopendir(copy));
        if (!d) {
            handlers_.error(reason(path_, errno));
            ::close(copy);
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
                    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                        errno = 0;  // vanished meanwhile: no error of the directory
                        continue;
                    }
                    type = typeOf(st.st_mode);
                    break;
                }
                default:
                    break;
            }
            entries.push_back({name, type});
            errno = 0;
        }
        if (errno != 0) handlers_.error(reason(path_, errno));
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return true;
    }

    static bool identityOf(int fd, Identity& identity) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        identity = {st.st_dev, st.st_ino};
        return true;
    }

    // Depth first in name order, with a stack of its own so that deep trees cannot exhaust the
    // thread's stack. Each directory is opened relative to its parent's descriptor, never by
    // its path, which may be longer than the system allows.
    void directoryTree(const std::string& top) {
        UniqueFd fd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) {
            handlers_.error(reason(top, errno));
            return;
        }
        path_ = top;
        stack_.clear();
        walked_.clear();
        lowestOpen_ = 1;
        if (!enter(std::move(fd))) return;
        while (!stack_.empty() && !stopped()) {
            Frame& frame = stack_.back();
            if (frame.next == frame.entries.size()) {
                leave();
                continue;
            }
            const Entry& entry = frame.entries[frame.next++];
            path_.resize(frame.pathLength);
            if (path_.back() != '/') path_ += '/';
            path_ += entry.name;
            switch (entry.type) {
                case EntryType::File:
                    handlers_.file({path_, frame.fd, entry.name, false});
                    break;
                case EntryType::Directory: {
                    UniqueFd child(::openat(frame.fd->get(), entry.name.c_str(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (!child.valid()) {
                        handlers_.error(reason(path_, errno));
                        break;
                    }
                    enter(std::move(child));
                    break;
                }
                case EntryType::Link:
                    break;  // not followed inside a tree
                case EntryType::Other:
                    handlers_.skipped(path_ + ": not a regular file, skipped");
                    break;
            }
        }
        stack_.clear();
    }

    // Reads the directory open as `fd`, whose path is path_, and walks into it.
    bool enter(UniqueFd fd) {
        Frame frame{nullptr, {}, path_.size(), {}, 0};
        if (!identityOf(fd.get(), frame.identity)) {
            handlers_.error(reason(path_, errno));
            return false;
        }
        if (!stack_.empty() && handlers_.leaveOut &&
            handlers_.leaveOut(frame.identity.first, frame.identity.second))
            return false;
        // A directory mounted inside itself would be walked for ever.
        if (walked_.count(frame.identity) != 0) {
            handlers_.skipped(path_ + ": a directory the walk is already in, skipped");
            return false;
        }
        if (!read(fd.get(), frame.entries)) return false;
        frame.fd = shared(std::move(fd));
        walked_.insert(frame.identity);
        stack_.push_back(std::move(frame));
        while (stack_.size() - lowestOpen_ > kOpenDirectories) stack_[lowestOpen_++].fd.reset();
        return true;
    }

    // Done with the deepest directory: the walk goes on in its parent, opened again when it was
    // closed.
    void leave() {
        const Frame done = std::move(stack_.back());
        stack_.pop_back();
        walked_.erase(done.identity);
        if (stack_.empty() || stack_.back().fd) return;
        const std::size_t at = stack_.size() - 1;
        Identity identity;
        UniqueFd up(::openat(done.fd->get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The directory left may have been moved elsewhere meanwhile: ".." must be the parent
        // it was entered from.
        if (up.valid() && identityOf(up.get(), identity) && identity == stack_[at].identity) {
            stack_[at].fd = shared(std::move(up));
            lowestOpen_ = at;
            return;
        }
        reopenFromTop(at);
    }

    // Opens the directories below the top one down to stack_[last] again by their names, each
    // checked to be the directory that was entered. One that is no longer there ends the walk
    // of it and of what lies below it.
    void reopenFromTop(std::size_t last) {
        for (std::size_t i = 1; i <= last; ++i) {
            Frame& parent = stack_[i - 1];
            const std::string& name = parent.entries[parent.next - 1].name;
            UniqueFd fd(::openat(parent.fd->get(), name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const int err = fd.valid() ? 0 : errno;
            Identity identity;
            const bool same =
                fd.valid() && identityOf(fd.get(), identity) && identity == stack_[i].identity;
            if (!same) {
                const std::string path = path_.substr(0, stack_[i].pathLength);
                handlers_.error(err != 0 ? reason(path, err)
                                         : path + ": moved while it was walked");
                for (std::size_t k = i; k < stack_.size(); ++k) walked_.erase(stack_[k].identity);
                stack_.resize(i);
                break;
            }
            stack_[i].fd = shared(std::move(fd));
        }
        lowestOpen_ =
            std::max<std::size_t>(1, stack_.size() - std::min(stack_.size(), kOpenDirectories));
        for (std::size_t i = 1; i < lowestOpen_; ++i) stack_[i].fd.reset();
    }

    const WalkHandlers& handlers_;
    const std::atomic<bool>& stop_;

    // The tree being walked: the path of the entry in hand, the directories from the top one
    // down to the one being read, and their identities.
    std::string path_;
    std::vector<Frame> stack_;
    std::set<Identity> walked_;
    // stack_[0] and stack_[lowestOpen_] onwards are open, the ones between closed.
    std::size_t lowestOpen_ = 1;
};

}  // namespace

void readPathList(int stdinFd, const std::function<void(std::string path)>& path,
                  const std::function<void(const std::string& message)>& error,
                  const std::atomic<bool>& stop) {
    WalkHandlers handlers;
    handlers.error = error;
    Walker walker(handlers, stop);
    walker.onListed = path;
    walker.stdinList(stdinFd);
}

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
