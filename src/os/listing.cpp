#include "os/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "os/error.hpp"

namespace os {
namespace {

enum class Kind { File, Directory, Other };

// A directory that is missing here is a missing path, not a missing file.
[[noreturn]] void throwDirectoryError(int err, const std::string& dir) {
    if (err == ENOENT) throw Error(msg::kPathNotFound);
    throwErrno(err, dir);
}

// The kind of an entry; d_type answers for most, and fstatat (which follows symlinks) only for
// symlinks and file systems that do not fill d_type. An entry that cannot be looked at (gone
// since it was read, a dangling symlink) is Other.
Kind kindOf(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG:
            return Kind::File;
        case DT_DIR:
            return Kind::Directory;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return Kind::Other;
    }
    struct stat st {};
    if (::fstatat(dirFd, entry.d_name, &st, 0) != 0) return Kind::Other;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Directory;
    return Kind::Other;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Calls `take(name, kindOf)` for every entry of `dir` whose name does not begin with "."; the
// callback decides whether the kind is worth looking up. Throws when the directory cannot be
// read or was removed while it was read.
template <typename Take>
void readDirectory(const std::string& dir, Take&& take) {
    std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
    if (!handle) throwDirectoryError(errno, dir);
    const int fd = ::dirfd(handle.get());
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(handle.get());
        if (entry == nullptr) {
            if (errno != 0) throwDirectoryError(errno, dir);
            break;
        }
        if (entry->d_name[0] == '.') continue;
        take(std::string_view(entry->d_name), [&] { return kindOf(fd, *entry); });
    }
    // A directory removed while it was read reads as empty; its link count tells.
    struct stat st {};
    if (::fstat(fd, &st) != 0) throwDirectoryError(errno, dir);
    if (st.st_nlink == 0) throw Error(msg::kPathNotFound);
}

unsigned char lowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The order of displayLess, with each name lower-cased once up front so that the sort does
// plain byte compares and moves only indices (several times faster on a large directory).
void sortForDisplay(std::vector<std::string>& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        std::string& key = keys.emplace_back(name);
        for (char& c : key) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
    }
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order) sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

}  // namespace

Listing readListing(const std::string& dir) {
    Listing fresh;
    readDirectory(dir, [&](std::string_view name, auto kind) {
        switch (kind()) {
            case Kind::Directory:
                fresh.subdirectories.emplace_back(name);
                break;
            case Kind::File:
                fresh.files.emplace_back(name);
                break;
            case Kind::Other:
                break;
        }
    });
    sortForDisplay(fresh.subdirectories);
    sortForDisplay(fresh.files);
    return fresh;
}

std::vector<std::string> matching(const std::vector<std::string>& names,
                                  const PatternList& patterns) {
    std::vector<std::string> matched;
    for (const std::string& name : names)
        if (patterns.matches(name)) matched.push_back(name);
    return matched;
}

std::vector<std::string> listSubdirectories(const std::string& dir) {
    return readListing(dir).subdirectories;
}

std::vector<std::string> listFiles(const std::string& dir, const PatternList& patterns) {
    return matching(readListing(dir).files, patterns);
}

const Listing& ListingCache::of(const std::string& dir) {
    const DirectoryStamp now = directoryStamp(dir);
    if (now.valid && stamp_ == now && dir_ == dir) return listing_;
    listing_ = readListing(dir);  // may throw: the cache then keeps what it had
    dir_ = dir;
    stamp_ = now;
    return listing_;
}

DirectoryStamp directoryStamp(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return {};
    const auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {true, st.st_dev, st.st_ino, ns(st.st_mtim), ns(st.st_ctim), st.st_nlink, st.st_size};
}

bool isOrdinaryFile(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    if (name.empty() || name[0] == '.') return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool displayLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = lowerAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = lowerAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string parentOf(const std::string& dir) {
    const std::vector<std::string> chain = pathChain(dir);
    return chain.size() < 2 ? chain.front() : chain[chain.size() - 2];
}

std::vector<std::string> pathChain(const std::string& dir) {
    std::vector<std::string> chain{"/"};
    std::size_t start = 0;
    while (start < dir.size()) {
        std::size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        if (end > start) chain.push_back(joinPath(chain.back(), dir.substr(start, end - start)));
        start = end + 1;
    }
    return chain;
}

}  // namespace os
