#include "os/copy_range.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace os {
namespace {

// Bytes per system call: large enough that the calls cost nothing beside the copying, small
// enough that a signal is seen between them.
constexpr std::int64_t kStep = std::int64_t{16} << 20;
constexpr std::size_t kBuffer = std::size_t{1} << 20;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// copy_file_range answers these when the pair of files (or the kernel) does not support it.
bool unsupported(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ||
           err == ETXTBSY;
}

// The pread/pwrite copy from `done` on; returns the new count of bytes copied.
std::int64_t copyThroughBuffer(int in, std::int64_t inOffset, int out, std::int64_t outOffset,
                               std::int64_t count, std::int64_t done) {
    // 64-byte aligned: the kernel copies into an aligned buffer markedly faster.
    std::unique_ptr<char, FreeDeleter> buffer(static_cast<char*>(std::aligned_alloc(64, kBuffer)));
    if (!buffer) return done;
    while (done < count) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, kBuffer));
        const ssize_t got = ::pread(in, buffer.get(), want, inOffset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return done;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::pwrite(out, buffer.get() + put, static_cast<std::size_t>(got - put),
                                       outOffset + done + put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return done;
            put += n;
        }
        done += got;
    }
    return done;
}

}  // namespace

std::int64_t copyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset,
                       std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        loff_t from = inOffset + done;
        loff_t to = outOffset + done;
        const auto want = static_cast<std::size_t>(std::min(count - done, kStep));
        const ssize_t n = ::copy_file_range(in, &from, out, &to, want, 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0) return done;  // the input's end
        if (errno == EINTR) continue;
        if (!unsupported(errno)) return done;
        return copyThroughBuffer(in, inOffset, out, outOffset, count, done);
    }
    return done;
}

}  // namespace os
