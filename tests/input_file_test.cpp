// The examiners' random access to an input: the scan's block, the small-read cache, the file.
#include "cli/input_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace {

using testing_support::TempDir;

std::string numbered(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

std::string readText(const cli::FileSource& source, std::uint64_t offset, std::size_t length) {
    std::vector<std::uint8_t> out(length, 0xAA);
    source.read(offset, out);
    return {out.begin(), out.end()};
}

// Every read gives the input's bytes (zeros past its end) whether the block in hand, the cache
// or the file serves it, in any order of offsets; each read outside the block is charged alike.
TEST(FileSource, EveryReadGivesTheInputsBytesWhereverItIsServedFrom) {
    TempDir d;
    const std::size_t size = 20000;
    const std::string bytes = numbered(size);
    const cli::InputFile input(d.write("in.bin", bytes));
    cli::FileSource source(input);
    // The block in hand holds other bytes than the file, so that a read it serves shows.
    const std::vector<std::uint8_t> block(1000, 'W');
    source.setWindow(8000, block);
    formats::Work work(1 << 20);
    source.setWork(&work);

    struct Case {
        std::uint64_t offset;
        std::size_t length;
        bool fromBlock;
    };
    const std::vector<Case> cases = {
        {0, 2, false},
        {110, 4, false},
        {0, 497, false},  // one false hit's fields
        {4090, 20, false},
        {50, 8, false},  // past the cached bytes, then back before them
        {8000, 1000, true},
        {8100, 8, true},
        {7990, 20, false},  // the block, and across it
        {100, 9000, false},
        {19990, 20, false},
        {25000, 8, false},  // large, across the end, past it
        {16000, cli::FileSource::kCacheSize, false},
        {16000 + cli::FileSource::kCacheSize - 1, 2, false},
    };
    std::uint64_t fileReads = 0;
    for (const Case& c : cases) {
        std::string expected =
            c.fromBlock ? std::string(c.length, 'W') : std::string(c.length, '\0');
        if (!c.fromBlock && c.offset < size)
            expected.replace(0, std::min<std::size_t>(c.length, size - c.offset),
                             bytes.substr(c.offset, c.length));
        EXPECT_EQ(readText(source, c.offset, c.length), expected) << c.offset << "+" << c.length;
        if (!c.fromBlock && c.offset < size) ++fileReads;
    }
    EXPECT_EQ(work.spent(), fileReads * cli::FileSource::kFileReadCost);
}

// An input cut short after it was opened: a read of bytes no longer there is an error, never
// zeros taken for them, when the cache is filled anew as when a large read goes to the file.
TEST(FileSource, BytesCutOffTheInputAreReportedNotReadAsZeros) {
    TempDir d;
    const std::string bytes = numbered(20000);
    const std::string path = d.write("in.bin", bytes);
    const cli::InputFile input(path);
    const cli::FileSource source(input);
    EXPECT_EQ(readText(source, 9000, 4), bytes.substr(9000, 4));
    std::filesystem::resize_file(path, 10000);
    EXPECT_EQ(readText(source, 5000, 4), bytes.substr(5000, 4));  // still there
    EXPECT_THROW(readText(source, 9998, 8), cli::InputChanged);   // 2 of its 8 bytes are left
    EXPECT_THROW(readText(source, 15000, 4), cli::InputChanged);
    EXPECT_THROW(readText(source, 0, 12000), cli::InputChanged);
}

}  // namespace
