#include "cli/output_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace cli {
namespace {

mode_t gCreationMode = 0644;

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// rename(2) that never replaces an existing file; file systems without RENAME_NOREPLACE get a
// hard link and an unlink, which fails the same way.
int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

}  // namespace

void captureCreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    gCreationMode = 0666 & ~mask;
}

TempFile::TempFile(const std::string& dir) {
    std::string tmpl = (dir.empty() ? "." : dir) + "/.glintharbor-XXXXXX";
    fd_.reset(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (!fd_.valid()) throw FileError(dir, errno);
    path_ = tmpl;
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0) identity_ = {st.st_dev, st.st_ino};
    ::fchmod(fd_.get(), gCreationMode);
}

TempFile::~TempFile() {
    if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

void TempFile::write(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_.get(), data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(path_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TempFile::commit(const std::string& finalPath, Replace replace,
                      const std::function<void(const FileIdentity&)>& checkExisting) {
    // Closed before the rename, so that a failed close (a full disk over NFS) is seen.
    if (::close(fd_.release()) != 0) throw FileError(path_, errno);
    struct stat st {};
    if (::lstat(finalPath.c_str(), &st) == 0) {
        checkExisting({st.st_dev, st.st_ino});
        if (replace == Replace::Never) throw FileError(finalPath, EEXIST);
        if (S_ISDIR(st.st_mode)) throw FileError(finalPath, EISDIR);
        if (::rename(path_.c_str(), finalPath.c_str()) != 0) throw FileError(finalPath, errno);
    } else if (renameNoReplace(path_.c_str(), finalPath.c_str()) != 0) {
        throw FileError(finalPath, errno);
    }
    committed_ = true;
}

void saveRange(const InputFile& input, std::uint64_t start, std::uint64_t length,
               const std::string& finalPath, Replace replace,
               const std::function<void(const FileIdentity&)>& onCreated,
               const std::function<void(const FileIdentity&)>& checkExisting,
               const std::atomic<bool>& stop) {
    const std::string dir = parentOf(finalPath);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw FileError(dir, ec.value());
    TempFile temp(dir);
    onCreated(temp.identity());
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length)));
    for (std::uint64_t done = 0; done < length;) {
        if (stop.load(std::memory_order_relaxed))
            throw std::runtime_error(finalPath + ": interrupted");
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - done));
        const std::size_t n = input.readAt(start + done, {buffer.data(), piece});
        if (n < piece) throw std::runtime_error(input.path() + ": changed while it was read");
        temp.write(buffer.data(), n);
        done += n;
    }
    temp.commit(finalPath, replace, checkExisting);
}

}  // namespace cli
