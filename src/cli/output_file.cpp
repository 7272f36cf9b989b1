#include "cli/output_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "os/io.hpp"

namespace cli {

std::string outputPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

namespace {

// renameat(2) that never replaces an existing file; file systems without RENAME_NOREPLACE get a
// hard link and an unlink, which fails the same way. `leftOver` is set when the file is in
// place but its old name could not be removed.
int renameNoReplace(int dirFd, const char* from, const char* to, int& leftOver) {
    leftOver = 0;
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::linkat(dirFd, from, dirFd, to, 0) != 0) return -1;
    if (::unlinkat(dirFd, from, 0) != 0) leftOver = errno;
    return 0;
}

std::string randomSuffix() {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string out(6, 'x');
    for (char& c : out) c = kChars[random() % kChars.size()];
    return out;
}

}  // namespace

OutputDir::OutputDir(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    // A path that exists as something else is reported by the open below.
    if (ec && ec != std::errc::file_exists && ec != std::errc::not_a_directory)
        throw FileError(path_, ec.value());
    fd_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_.valid()) throw FileError(path_, errno);
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) throw FileError(path_, errno);
    identity_ = {st.st_dev, st.st_ino};
    if (::faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) throw FileError(path_, errno);
    struct statvfs vfs {};
    if (::fstatvfs(fd_.get(), &vfs) == 0 && (::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail) == 0)
        throw FileError(path_, ENOSPC);
}

std::string OutputDir::shown(std::string_view name) const {
    return outputPath(path_, name);
}

UniqueFd OutputDir::parentOf(std::string_view name) const {
    UniqueFd dir(::dup(fd_.get()));
    if (!dir.valid()) throw FileError(path_, errno);
    std::size_t from = 0;
    for (std::size_t slash; (slash = name.find('/', from)) != std::string_view::npos;
         from = slash + 1) {
        const std::string part(name.substr(from, slash - from));
        const std::string shownPart = outputPath(path_, name.substr(0, slash));
        if (part.empty() || part == "." || part == "..") throw FileError(shownPart, EINVAL);
        if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            throw FileError(shownPart, errno);
        const int next =
            ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A symbolic link (ELOOP) or a file where a directory should be: not followed.
            throw FileError(shownPart, errno == ELOOP ? ENOTDIR : errno);
        }
        dir.reset(next);
    }
    return dir;
}

TempFile::TempFile(int dirFd, std::string finalPath)
    : dirFd_(dirFd), finalPath_(std::move(finalPath)) {
    for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
        name_ = ".glintharbor-" + randomSuffix();
        // 0666 less the umask, as any new file gets.
        fd_.reset(::openat(dirFd_, name_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd_.valid() && errno != EEXIST) break;
    }
    if (!fd_.valid()) {
        const int err = errno;
        name_.clear();
        throw FileError(finalPath_, err);
    }
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) throw FileError(finalPath_, errno);
    identity_ = {st.st_dev, st.st_ino};
}

TempFile::~TempFile() {
    if (!committed_ && !name_.empty()) ::unlinkat(dirFd_, name_.c_str(), 0);
}

void TempFile::writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    const os::IoResult r = os::writeFullyAt(fd_.get(), offset, {data, size});
    if (r.error != 0) throw FileError(finalPath_, r.error);
}

void TempFile::resize(std::uint64_t size) {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) throw FileError(finalPath_, errno);
}

void TempFile::commit(std::string_view finalName, Replace replace,
                      const std::function<void(const FileIdentity&)>& checkExisting) {
    // Closed before the rename, so that a failed close (a full disk over NFS) is seen.
    if (::close(fd_.release()) != 0) throw FileError(finalPath_, errno);
    const std::string target(finalName);
    struct stat st {};
    if (::fstatat(dirFd_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        checkExisting({st.st_dev, st.st_ino});
        if (replace == Replace::Never) throw FileError(finalPath_, EEXIST);
        if (S_ISDIR(st.st_mode)) throw FileError(finalPath_, EISDIR);
        // rename replaces a symbolic link itself, never the file it points to.
        if (::renameat(dirFd_, name_.c_str(), dirFd_, target.c_str()) != 0)
            throw FileError(finalPath_, errno);
    } else if (errno != ENOENT) {
        throw FileError(finalPath_, errno);
    } else {
        int leftOver = 0;
        if (renameNoReplace(dirFd_, name_.c_str(), target.c_str(), leftOver) != 0)
            throw FileError(finalPath_, errno);
        committed_ = true;
        if (leftOver != 0)
            throw std::runtime_error(finalPath_ + ": saved, but its temporary file " + name_ +
                                     " could not be removed: " + std::strerror(leftOver));
    }
    committed_ = true;
}

namespace {

// Where the next data of the input begins at or after `pos`, and where it ends; a file system
// that cannot tell holes from data has data everywhere.
std::uint64_t nextData(int fd, std::uint64_t pos, std::uint64_t end) {
    const off_t at = ::lseek(fd, static_cast<off_t>(pos), SEEK_DATA);
    if (at < 0) return errno == ENXIO ? end : pos;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(at), end);
}

std::uint64_t dataEnd(int fd, std::uint64_t pos, std::uint64_t end) {
    const off_t at = ::lseek(fd, static_cast<off_t>(pos), SEEK_HOLE);
    if (at < 0 || static_cast<std::uint64_t>(at) <= pos) return end;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(at), end);
}

}  // namespace

namespace {

// Whether `name` in `dirFd` is a regular file of `length` bytes whose digest is `expected`.
bool holdsAlready(int dirFd, const std::string& name, std::uint64_t length, const Digest& expected,
                  const std::string& shown) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != length)
        return false;
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return false;  // unreadable: the commit decides what becomes of it
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    Sha256 sha;
    for (std::uint64_t done = 0; done < length;) {
        const os::IoResult r = os::readFullyAt(fd.get(), done, buffer);
        if (r.error != 0) throw FileError(shown, r.error);
        if (r.done == 0) return false;
        sha.update({buffer.data(), r.done});
        done += r.done;
    }
    return sha.finish() == expected;
}

}  // namespace

SaveResult saveRange(const InputFile& input, const OutputDir& dir, const SaveRequest& request,
                     const std::function<void(const FileIdentity&)>& onCreated,
                     const std::function<void(const FileIdentity&)>& checkExisting,
                     const std::atomic<bool>& stop) {
    const std::string finalPath = dir.shown(request.name);
    const UniqueFd parent = dir.parentOf(request.name);
    const std::size_t slash = request.name.rfind('/');
    const std::string_view baseName = slash == std::string::npos
                                          ? std::string_view(request.name)
                                          : std::string_view(request.name).substr(slash + 1);
    if (request.expected && holdsAlready(parent.get(), std::string(baseName), request.length,
                                         *request.expected, finalPath))
        return {finalPath, Saved::AlreadyThere};
    TempFile temp(parent.get(), finalPath);
    onCreated(temp.identity());

    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, request.length)));
    Sha256 sha;
    const auto changed = [&] {
        return std::runtime_error(input.path() + ": changed while it was read");
    };
    const std::uint64_t end = request.start + request.length;
    // Holes are told by the file's current layout, so a file cut short since it was scanned
    // must not pass for one that ends in a hole.
    if (input.currentSize() < end) throw changed();
    for (std::uint64_t pos = request.start; pos < end;) {
        if (stop.load(std::memory_order_relaxed))
            throw std::runtime_error(finalPath + ": interrupted");
        // A hole of the input stays a hole of the output; its bytes are zeros to the digest.
        const std::uint64_t data = nextData(input.descriptor(), pos, end);
        if (data > pos) {
            if (request.expected) {
                std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
                for (std::uint64_t z = pos; z < data;) {
                    const auto piece =
                        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), data - z));
                    sha.update({buffer.data(), piece});
                    z += piece;
                }
            }
            pos = data;
            continue;
        }
        const std::uint64_t until = dataEnd(input.descriptor(), pos, end);
        while (pos < until) {
            if (stop.load(std::memory_order_relaxed))
                throw std::runtime_error(finalPath + ": interrupted");
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), until - pos));
            const std::size_t n = input.readAt(pos, {buffer.data(), piece});
            if (n < piece) throw changed();
            temp.writeAt(pos - request.start, buffer.data(), n);
            if (request.expected) sha.update({buffer.data(), n});
            pos += n;
        }
    }
    temp.resize(request.length);
    if (request.expected && sha.finish() != *request.expected) throw changed();
    temp.commit(baseName, request.replace, checkExisting);
    return {finalPath, Saved::Written};
}

}  // namespace cli
