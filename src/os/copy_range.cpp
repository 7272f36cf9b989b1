#include "os/copy_range.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

#include "os/io.hpp"

namespace os {
namespace {

// Bytes per system call: large enough that the calls cost nothing beside the copying, small
// enough that a signal is seen between them.
constexpr std::int64_t kStep = std::int64_t{16} << 20;
constexpr std::size_t kBuffer = std::size_t{1} << 20;

// copy_file_range answers these when the pair of files (or the kernel) does not support it.
bool unsupported(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ||
           err == ETXTBSY;
}

// The pread/pwrite copy from `done` on; returns the new count of bytes copied.
std::int64_t copyThroughBuffer(int in, std::int64_t inOffset, int out, std::int64_t outOffset,
                               std::int64_t count, std::int64_t done) {
    // 64-byte aligned: the kernel copies into an aligned buffer markedly faster.
    AlignedBuffer buffer;
    try {
        buffer = alignedBuffer(kBuffer);
    } catch (const std::bad_alloc&) {
        return done;
    }
    while (done < count) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, kBuffer));
        const IoResult got =
            readFullyAt(in, static_cast<std::uint64_t>(inOffset + done), {buffer.get(), want});
        if (got.done == 0) return done;
        const IoResult put = writeFullyAt(out, static_cast<std::uint64_t>(outOffset + done),
                                          {buffer.get(), got.done});
        if (put.done < got.done) return done;
        done += static_cast<std::int64_t>(got.done);
        if (got.error != 0) return done;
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
