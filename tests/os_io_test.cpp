// The whole reads and writes every layer shares: short at the end of a file, the errno of a
// failed call, never a partial count passed off as success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "os/io.hpp"
#include "os/unique_fd.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::TempDir;

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(OsIo, WholeReadsAndWritesStopAtTheEndOrTheFailure) {
    TempDir d;
    const std::string path = d.write("f.bin", "0123456789");
    {
        const os::UniqueFd rw(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(rw.valid());
        // Past the end: written, and the file grows with a hole before it.
        const os::IoResult w = os::writeFullyAt(rw.get(), 20, bytesOf("tail"));
        EXPECT_EQ(w.done, 4U);
        EXPECT_EQ(w.error, 0);
        std::uint8_t buf[32] = {};
        struct Case {
            std::uint64_t offset;
            std::size_t want, done;
        };
        for (const Case c : {Case{0, 10, 10}, Case{18, 10, 6}, Case{24, 5, 0}, Case{100, 5, 0}}) {
            const os::IoResult r = os::readFullyAt(rw.get(), c.offset, {buf, c.want});
            EXPECT_EQ(r.done, c.done) << c.offset;
            EXPECT_EQ(r.error, 0) << c.offset;
        }
    }
    // A descriptor that cannot do it gives its errno and nothing done.
    const os::UniqueFd ro(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const os::IoResult w = os::writeFullyAt(ro.get(), 0, bytesOf("x"));
    EXPECT_EQ(w.done, 0U);
    EXPECT_EQ(w.error, EBADF);
    const os::IoResult s = os::writeFully(ro.get(), bytesOf("x"));
    EXPECT_EQ(s.error, EBADF);
    std::uint8_t one = 0;
    EXPECT_EQ(os::readFullyAt(-1, 0, {&one, 1}).error, EBADF);
}

TEST(OsIo, AlignedBuffersAndCores) {
    for (const std::size_t alignment : {std::size_t{64}, std::size_t{4096}}) {
        const os::AlignedBuffer b = os::alignedBuffer(100, alignment);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.get()) % alignment, 0U);
    }
    EXPECT_GE(os::usableCores(), 1U);
}

// A worker moved onto a core of its own runs there, and is then free again to go to any core
// the process may use: nothing stays pinned.
TEST(OsIo, AThreadMovedToACoreIsLeftFreeToRunOnAnyOther) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    const unsigned cores = os::usableCores();
    EXPECT_LT(os::currentCoreSlot(), cores);
    std::thread([&] {
        for (unsigned slot = 0; slot < cores + 1; ++slot) {
            os::startOnCoreSlot(slot);
            cpu_set_t after;
            ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
            EXPECT_TRUE(CPU_EQUAL(&after, &before)) << slot;
            EXPECT_LT(os::currentCoreSlot(), cores);
        }
    }).join();
}

}  // namespace
