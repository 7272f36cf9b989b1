/*
 * Opens an input, checks through the open descriptor what kind of file it is, and serves
 * positioned reads of it. The size taken at opening bounds FileSource's later reads, so a file
 * that shrinks shows up as a short read and throws. FileSource tries the scan's window first, then
 * its small cache, then the file itself.
 */
#include "cli/input_file.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/walk.hpp"
#include "os/io.hpp"

namespace cli {

FileError::FileError(const std::string& path, int err)
    : std::runtime_error(path + ": " + std::strerror(err)) {}

InputFile::InputFile(const std::string& path) : InputFile(FoundFile{path, nullptr, path, true}) {}

InputFile::InputFile(const FoundFile& file) : path_(file.path) {
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (file.followLink ? 0 : O_NOFOLLOW);
    fd_.reset(::openat(file.dirFd(), file.name.c_str(), flags));
    if (!fd_.valid()) throw FileError(path_, errno);
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) throw FileError(path_, errno);
    // Opened non-blocking so that a FIFO named by mistake cannot hang the run.
    blockDevice_ = S_ISBLK(st.st_mode) && file.followLink;
    if (!S_ISREG(st.st_mode) && !blockDevice_)
        throw std::runtime_error(path_ + ": not a regular file");
    // Must follow the setting of blockDevice_, which currentSize() uses to choose between the
    // ioctl and st_size.
    size_ = currentSize();
    identity_ = {st.st_dev, st.st_ino};
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::uint64_t InputFile::currentSize() const {
    if (blockDevice_) {
        std::uint64_t bytes = 0;
        // fstat reports no usable st_size for a block device, so the device is asked for its
        // length.
        if (::ioctl(fd_.get(), BLKGETSIZE64, &bytes) != 0) throw FileError(path_, errno);
        return bytes;
    }
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) throw FileError(path_, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t InputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    const os::IoResult r = os::readFullyAt(fd_.get(), offset, out);
    if (r.error != 0) throw FileError(path_, r.error);
    return r.done;
}

namespace {

// Whether [offset, offset + length) lies inside the `held` bytes from `start`.
bool holds(std::uint64_t start, std::size_t held, std::uint64_t offset, std::size_t length) {
    // Subtracting instead of adding offset and length keeps huge offsets from wrapping. With start
    // 100 and held 50, offset 140 and length 20 fail, since only 10 bytes remain.
    return offset >= start && offset - start <= held && length <= held - (offset - start);
}

}  // namespace

void FileSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (out.empty()) return;
    if (holds(windowStart_, window_.size(), offset, out.size())) {
        std::memcpy(out.data(), window_.data() + (offset - windowStart_), out.size());
        return;
    }
    // Zeroed before the end check, so both the early return and a tail past the end are covered: 8
    // bytes at 96 of a 100-byte file give 4 read and 4 zero.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    if (offset >= file_.size()) return;
    // A read from the file costs a system call: it is charged to the examination's allowance.
    (void)spend(kFileReadCost);
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), file_.size() - offset));
    if (wanted > kCacheSize) {
        if (file_.readAt(offset, out.first(wanted)) < wanted) throw InputChanged(file_.path());
        return;
    }
    if (!holds(cacheStart_, cached_, offset, wanted)) {
        cache_.resize(kCacheSize);
        const auto fill =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCacheSize, file_.size() - offset));
        // If readAt throws, a zero count keeps the old cacheStart_ from vouching for overwritten
        // bytes.
        cached_ = 0;  // nothing trusted until the read is done
        cached_ = file_.readAt(offset, {cache_.data(), fill});
        cacheStart_ = offset;
        // A fill shorter than asked is accepted as long as it covers this read.
        if (cached_ < wanted) throw InputChanged(file_.path());
    }
    std::memcpy(out.data(), cache_.data() + (offset - cacheStart_), wanted);
}

}  // namespace cli
