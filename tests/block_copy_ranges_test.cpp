// The block copy over ranges of many blocks, which the kernel copies in large steps: the same
// bytes, the same positions and the same prompts as a copy block by block.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/block_copy.hpp"
#include "os/copy_range.hpp"
#include "support/faults.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"

namespace {

using os::Channel;
using testing_support::ActingHost;
using testing_support::FileSizeLimit;
using testing_support::ScriptedHost;
using testing_support::TempDir;

// Bytes that differ from block to block and inside each, so a misplaced piece shows.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 32000) % 251);
    return bytes;
}

struct Case {
    std::int64_t inputSize, from, count;
};

TEST(CopyRanges, LargeRangesCopyTheirBytesAndZerosPastTheInputsEnd) {
    const Case cases[] = {
        {6'000'000, 12'345, 5'000'001},  // inside, at an odd offset
        {6'000'000, 0, 6'000'000},       // the whole file
        {2'000'000, 100, 3'000'000},     // a million bytes past the input's end
        {3'200'000, 0, 3'200'000},       // a whole number of blocks
        {1'000, 0, 100'000},             // nearly all of it past the end
        {100'000, 100'000, 64'001},      // all of it past the end
        {100'000, 5, 0},                 // nothing
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string source = pattern(static_cast<std::size_t>(c.inputSize));
        os::Channels ch;
        ch.openBinary(Channel::Input, dir.write("in.bin", source));
        ch.openBinary(Channel::Output, dir.file("out.bin"));
        ch.seek(Channel::Input, c.from);
        ScriptedHost host;  // no prompt expected
        core::Steps step(host);
        core::copyBlocks(step, ch, c.count);
        const std::string what =
            "from " + std::to_string(c.from) + " count " + std::to_string(c.count);
        EXPECT_EQ(ch.position(Channel::Input), c.from + c.count) << what;
        EXPECT_EQ(ch.position(Channel::Output), c.count) << what;
        ch.closeAll();

        std::string want = source.substr(static_cast<std::size_t>(std::min(c.from, c.inputSize)),
                                         static_cast<std::size_t>(c.count));
        want.resize(static_cast<std::size_t>(c.count), '\0');
        const std::string got = testing_support::readFile(dir.file("out.bin"));
        ASSERT_EQ(got.size(), want.size()) << what;
        EXPECT_TRUE(got == want) << what;
        EXPECT_EQ(step.ignoredCount(), 0) << what;
    }
}

// Where the kernel cannot copy between the two files (another file system, the null device),
// the copy goes through a buffer with the same result.
TEST(CopyRanges, AcrossFileSystemsAndToTheNullDevice) {
    const std::string source = pattern(3'000'000);
    TempDir dir;
    std::vector<std::string> inputs = {dir.write("in.bin", source)};
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec)) {
        const std::string there = (shm / ("glint-copy-" + std::to_string(::getpid()))).string();
        std::ofstream(there, std::ios::binary).write(source.data(), 3'000'000);
        if (std::filesystem::file_size(there, ec) == 3'000'000) inputs.push_back(there);
    }
    for (const std::string& input : inputs) {
        for (const std::string& output : {dir.file("out.bin"), std::string("/dev/null")}) {
            os::Channels ch;
            ch.openBinary(Channel::Input, input);
            ch.openBinary(Channel::Output, output);
            ch.seek(Channel::Input, 7);
            ScriptedHost host;
            core::Steps step(host);
            core::copyBlocks(step, ch, 2'999'990);
            ch.closeAll();
            if (output != "/dev/null") {
                EXPECT_TRUE(testing_support::readFile(output) == source.substr(7, 2'999'990))
                    << input;
            }
        }
    }
    if (inputs.size() > 1) std::filesystem::remove(inputs[1]);
}

// The disk fills up in the middle of a large step: the prompt is about the block in which the
// failure lies, and Retry (after the user made room) copies that block and goes on.
TEST(CopyRanges, AFailureInsideALargeStepIsRetriedOnItsBlock) {
    const std::string source = pattern(8'000'000);
    TempDir dir;
    os::Channels ch;
    ch.openBinary(Channel::Input, dir.write("in.bin", source));
    ch.openBinary(Channel::Output, dir.file("out.bin"));
    FileSizeLimit limit(5'000'000);  // inside block 156, which starts at 4,992,000
    ActingHost host;
    std::int64_t sizeWhenAsked = -1;
    host.beforeAnswer = [&](std::string_view) {
        struct stat st {};
        ::fstat(ch.descriptor(Channel::Output), &st);
        sizeWhenAsked = st.st_size;
        limit.lift();
    };
    host.answer(core::Answer::Retry, "Disk full");
    core::Steps step(host);
    core::copyBlocks(step, ch, 8'000'000);
    ch.closeAll();
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(sizeWhenAsked, 5'000'000);
    EXPECT_EQ(step.ignoredCount(), 0);
    EXPECT_TRUE(testing_support::readFile(dir.file("out.bin")) == source);
}

// Ignore gives up on the failing block only: the blocks after it are tried one by one, and
// the same failure is not asked about again.
TEST(CopyRanges, AFailureInsideALargeStepIgnoredLeavesTheBlocksBeforeIt) {
    const std::string source = pattern(4'010'000);
    TempDir dir;
    os::Channels ch;
    ch.openBinary(Channel::Input, dir.write("in.bin", source));
    ch.openBinary(Channel::Output, dir.file("out.bin"));
    FileSizeLimit limit(2'516'000);
    ScriptedHost host;
    host.answer(core::Answer::Ignore, "Disk full");
    core::Steps step(host);
    core::copyBlocks(step, ch, 4'010'000);
    ch.closeAll();
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(host.shown.size(), 1u);
    // Blocks 78 (from 2,496,000) to 125 fail: 48 blocks given up on.
    EXPECT_EQ(step.ignoredCount(), 48);
    EXPECT_TRUE(testing_support::readFile(dir.file("out.bin")) == source.substr(0, 2'516'000));
}

TEST(CopyRanges, KernelCopyStopsAtTheInputsEnd) {
    TempDir dir;
    const std::string in = dir.write("in.bin", pattern(100'000));
    os::Channels ch;
    ch.openBinary(Channel::Input, in);
    ch.openBinary(Channel::Output, dir.file("out.bin"));
    EXPECT_EQ(os::copyRange(ch.descriptor(Channel::Input), 40'000, ch.descriptor(Channel::Output),
                            0, 1'000'000),
              60'000);
    EXPECT_EQ(os::copyRange(ch.descriptor(Channel::Input), 0, ch.descriptor(Channel::Output), 0, 0),
              0);
}

}  // namespace
