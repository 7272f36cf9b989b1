/*
 * Turns raw system calls into whole transfers with a definite stopping point. The read and both
 * writes loop over partial counts and add each one to `done`, so bytes moved before an error are
 * still reported. The two writers share one loop and differ only in the call they hand it. The
 * core functions work from the calling thread's affinity mask, where a slot is a rank among the
 * set bits, not a CPU number.
 */
#include "os/io.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <thread>

namespace os {

IoResult readFullyAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
    IoResult r;
    while (r.done < out.size()) {
        // If 10 bytes are wanted at offset 100 and 4 arrive, the next call asks for 6 at offset
        // 104.
        const ssize_t n = ::pread(fd, out.data() + r.done, out.size() - r.done,
                                  static_cast<off_t>(offset + r.done));
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = errno;
            break;
        }
        // End of file leaves `error` at 0, so a caller must compare `done` with the size it asked
        // for to notice a short read.
        if (n == 0) break;
        r.done += static_cast<std::size_t>(n);
    }
    return r;
}

namespace {

// Calls `write(from, count)` until all of `bytes` is written or a call fails; a call that
// writes nothing is EIO.
template <class Write>
IoResult writeAll(std::span<const std::uint8_t> bytes, Write write) {
    IoResult r;
    while (r.done < bytes.size()) {
        const ssize_t n = write(r.done, bytes.size() - r.done);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = errno;
            break;
        }
        if (n == 0) {
            // A zero count sets no errno, and retrying it could loop for ever.
            r.error = EIO;
            break;
        }
        r.done += static_cast<std::size_t>(n);
    }
    return r;
}

}  // namespace

IoResult writeFullyAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    return writeAll(bytes, [&](std::size_t done, std::size_t count) {
        return ::pwrite(fd, bytes.data() + done, count, static_cast<off_t>(offset + done));
    });
}

IoResult writeFully(int fd, std::span<const std::uint8_t> bytes) {
    return writeAll(bytes, [&](std::size_t done, std::size_t count) {
        return ::write(fd, bytes.data() + done, count);
    });
}

AlignedBuffer alignedBuffer(std::size_t size, std::size_t alignment) {
    // std::aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128, and 0
    // bytes still take one block of 64.
    const std::size_t rounded =
        (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, rounded));
    if (p == nullptr) throw std::bad_alloc();
    return AlignedBuffer(p);
}

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when it cannot tell.
    return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

// The cores the calling thread may use, and how many; 0 when they cannot be asked for.
int allowedCores(cpu_set_t& set) {
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

}  // namespace

unsigned currentCoreSlot() {
    cpu_set_t set;
    const int cpu = ::sched_getcpu();
    // allowedCores must come first, because it fills the set that CPU_ISSET tests.
    if (allowedCores(set) == 0 || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set)) return 0;
    unsigned slot = 0;
    for (int c = 0; c < cpu; ++c) slot += CPU_ISSET(c, &set) ? 1 : 0;
    return slot;
}

void startOnCoreSlot(unsigned slot) {
    cpu_set_t allowed;
    const int count = allowedCores(allowed);
    if (count < 2) return;
    // Slot 5 with cores {0, 2, 4, 6} leaves 1, so core 0 is passed over and core 2 is taken.
    auto left = static_cast<int>(slot % static_cast<unsigned>(count));
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &allowed) || left-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0) return;
        if (::sched_setaffinity(0, sizeof allowed, &allowed) != 0) {
            // The cores changed meanwhile: free it onto any the kernel lets it have.
            cpu_set_t any;
            CPU_ZERO(&any);
            for (int a = 0; a < CPU_SETSIZE; ++a) CPU_SET(a, &any);
            ::sched_setaffinity(0, sizeof any, &any);
        }
        return;
    }
}

}  // namespace os
