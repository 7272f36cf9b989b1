#include "core/block_copy.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/faults.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"

namespace {

using os::Channel;
using testing_support::ActingHost;
using testing_support::FileSizeLimit;
using testing_support::ScriptedHost;
using testing_support::TempDir;

// Bytes that differ from block to block, so a block written at the wrong offset shows.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i / 1000) % 26);
    return bytes;
}

// Readable memory of this process with holes: channel 1 reads it through /proc/self/mem, and
// a block that touches a hole fails with "Device I/O error".
class HoledMemory {
  public:
    // `pages` of 4096 bytes; the pages in [holeFirst, holeLast) cannot be read. The hole is a
    // mapping of an empty file rather than a gap, so that no later mapping (an allocator's) can
    // land in it and make it readable.
    HoledMemory(std::size_t pages, std::size_t holeFirst, std::size_t holeLast)
        : size_(pages * kPage) {
        mem_ = static_cast<char*>(
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::memset(mem_, 'A', size_);
        const int empty = ::memfd_create("hole", 0);
        void* const hole = ::mmap(mem_ + holeFirst * kPage, (holeLast - holeFirst) * kPage,
                                  PROT_READ, MAP_SHARED | MAP_FIXED, empty, 0);
        ::close(empty);
        if (hole == MAP_FAILED) {
            ::munmap(mem_, size_);
            throw std::runtime_error("the hole could not be mapped");
        }
    }
    ~HoledMemory() { ::munmap(mem_, size_); }
    HoledMemory(const HoledMemory&) = delete;
    HoledMemory& operator=(const HoledMemory&) = delete;

    [[nodiscard]] std::int64_t address() const { return reinterpret_cast<std::intptr_t>(mem_); }

  private:
    static constexpr std::size_t kPage = 4096;
    char* mem_;
    std::size_t size_;
};

struct Copy {
    TempDir dir;
    std::string out = dir.file("out.bin");
    os::Channels ch;

    void fromFile(const std::string& bytes) {
        ch.openBinary(Channel::Input, dir.write("in.bin", bytes));
        ch.openBinary(Channel::Output, out);
    }
    void fromMemory(const HoledMemory& mem) {
        ch.openBinary(Channel::Input, "/proc/self/mem");
        ch.seek(Channel::Input, mem.address());
        ch.openBinary(Channel::Output, out);
    }
    std::string result() {
        ch.closeAll();
        return testing_support::readFile(out);
    }
};

TEST(CopyBlocks, AnIgnoredReadWritesZerosAndTheOutputKeepsItsLength) {
    // 32768 readable bytes: the first block reads, the second one fails.
    HoledMemory mem(9, 8, 9);
    Copy copy;
    copy.fromMemory(mem);
    ScriptedHost host;
    host.answer(core::Answer::Ignore, "Device I/O error");
    core::Steps step(host);
    core::copyBlocks(step, copy.ch, 40000);

    const std::string bytes = copy.result();
    ASSERT_EQ(bytes.size(), 40000u);
    EXPECT_EQ(bytes.substr(0, 32000), std::string(32000, 'A'));
    EXPECT_EQ(bytes.substr(32000), std::string(8000, '\0')) << "not the previous block again";
    EXPECT_TRUE(host.scriptDone());
}

TEST(CopyBlocks, BlocksAfterAnIgnoredReadComeFromTheirOwnOffsets) {
    // Pages 8 to 15 (bytes 32768-65535) are missing: blocks 2 and 3 fail, block 4 reads.
    HoledMemory mem(32, 8, 16);
    Copy copy;
    copy.fromMemory(mem);
    ScriptedHost host;
    host.answer(core::Answer::Ignore, "Device I/O error");  // asked once for both blocks
    core::Steps step(host);
    core::copyBlocks(step, copy.ch, 100000);

    const std::string bytes = copy.result();
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes.substr(0, 32000), std::string(32000, 'A'));
    EXPECT_EQ(bytes.substr(32000, 64000), std::string(64000, '\0'));
    EXPECT_EQ(bytes.substr(96000), std::string(4000, 'A'));
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(host.shown.size(), 1u);
}

// The disk fills up inside the second block; the user frees room and answers Ignore.
TEST(CopyBlocks, BlocksAfterAnIgnoredWriteLandAtTheirOwnOffsets) {
    const std::string source = pattern(100000);
    Copy copy;
    copy.fromFile(source);
    FileSizeLimit limit(40000);
    ActingHost host;
    host.beforeAnswer = [&](std::string_view) { limit.lift(); };
    host.answer(core::Answer::Ignore, "Disk full");
    core::Steps step(host);
    core::copyBlocks(step, copy.ch, 100000);

    const std::string bytes = copy.result();
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes.substr(0, 40000), source.substr(0, 40000));
    EXPECT_EQ(bytes.substr(64000), source.substr(64000)) << "later blocks moved";
    EXPECT_TRUE(host.scriptDone());
}

TEST(CopyBlocks, AnIgnoredWriteFailureIsNotAskedAgainForLaterBlocks) {
    Copy copy;
    copy.fromFile(pattern(1000));
    FileSizeLimit limit(40000);
    ScriptedHost host;
    host.answer(core::Answer::Ignore, "Disk full");
    core::Steps step(host);
    core::copyBlocks(step, copy.ch, 10 * core::kBlockSize);

    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(step.ignoredCount(), 9) << "blocks 2 to 10 were given up on";
    EXPECT_EQ(copy.result().size(), 40000u);
}

// Passing over is for the failure the user saw: a new kind of failure is asked about.
TEST(CopyBlocks, ADifferentFailureOnALaterBlockIsAskedAbout) {
    Copy copy;
    copy.fromFile(pattern(1000));
    FileSizeLimit limit(40000);
    ActingHost host;
    host.beforeAnswer = [&](std::string_view text) {
        if (text == "Disk full") copy.ch.close(Channel::Output);
    };
    host.answer(core::Answer::Ignore, "Disk full");
    host.answer(core::Answer::Ignore, "Bad file name or number");
    core::Steps step(host);
    core::copyBlocks(step, copy.ch, 5 * core::kBlockSize);
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(host.shown.size(), 2u);
}

// A copy that ends early (here by Abort) leaves no room allocated past what it wrote.
TEST(CopyBlocks, AnInterruptedCopyHoldsNoSpaceBeyondWhatItWrote) {
    Copy copy;
    copy.fromFile(pattern(1000));
    FileSizeLimit limit(40000);
    ScriptedHost host;
    host.answer(core::Answer::Abort, "Disk full");
    core::Steps step(host);
    EXPECT_THROW(core::copyBlocks(step, copy.ch, std::int64_t{256} << 20), core::AbortProgram);

    struct stat st {};
    ASSERT_EQ(::fstat(copy.ch.descriptor(Channel::Output), &st), 0);
    EXPECT_EQ(st.st_size, 40000);
    EXPECT_LE(st.st_blocks * 512, std::int64_t{1} << 20) << "space held past the end";
}

TEST(CopyBlocks, LeavesBothPositionsAtTheEndOfTheRange) {
    Copy copy;
    copy.fromFile(pattern(70000));
    copy.ch.seek(Channel::Input, 1000);
    ScriptedHost host;
    core::Steps step(host);
    core::copyBlocks(step, copy.ch, 65000);
    EXPECT_EQ(copy.ch.position(Channel::Input), 66000);
    EXPECT_EQ(copy.ch.position(Channel::Output), 65000);
    EXPECT_EQ(copy.result(), pattern(70000).substr(1000, 65000));
}

}  // namespace
