/*
 * Checks how typed offsets become numbers and how a byte range is copied from a source file to an
 * output file. Each extraction test builds its files in a temporary directory, queues the expected
 * prompts and answers on a host object, and calls customRip with a set of channels. It then
 * compares the output bytes, the prompts and usually the final status label. Answers have to be
 * queued before the call, because customRip asks for them while it runs. Typed offsets count from
 * zero and the last one is included, while typedPosition counts from one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/channels.hpp"
#include "rip/custom_rip.hpp"
#include "rip/read_number.hpp"
#include "support/faults.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace {

using core::Answer;
using testing_support::readFile;
using testing_support::ScriptedHost;
using testing_support::TempDir;

constexpr const char* kOutOfRange = "Parameters are out of range, or input file is blank.";

TEST(ReadNumber, TypedOffsetsAndTheirPositions) {
    struct Case {
        const char* text;
        double number;
        // Empty when the sum does not fit a signed 64-bit integer. 9223372036854775807 is already
        // too large, because the nearest double is 2 to the power 63.
        std::optional<std::int64_t> position;  // number + 1, rounded half to even
    };
    // Numbers beyond the range of a double, whether written with an exponent or as a long run of
    // digits, are expected as infinity with their sign kept.
    const double inf = HUGE_VAL;
    const std::vector<Case> cases = {
        {"", 0, 1},
        {"abc", 0, 1},
        {" \t\n12", 12, 13},
        {"\r12", 0, 1},  // CR is not skipped
        {"12abc", 12, 13},
        {"1 2", 1, 2},
        {"+7", 7, 8},
        {"-", 0, 1},
        {".", 0, 1},
        {"--1", 0, 1},
        {"-0.5", -0.5, 0},
        {"-0.4", -0.4, 1},
        {"0.5", 0.5, 2},
        {"1.5", 1.5, 2},
        {"2.5", 2.5, 4},
        {".5", 0.5, 2},
        {"5.", 5, 6},
        {"1e3", 1000, 1001},
        {"1E+2", 100, 101},
        {"2.5e-1", 0.25, 1},
        {"1e", 1, 2},
        {"1e+", 1, 2},
        {"1e-999", 0, 1},
        {"&H10", 16, 17},
        {"&h1f", 31, 32},
        {"&HFFx", 255, 256},
        {"&O17", 15, 16},
        {"&O8", 0, 1},
        {"&H", 0, 1},
        {"&17", 0, 1},
        {"0x10", 0, 1},
        {"inf", 0, 1},
        {"nan", 0, 1},
        {"4294967296", 4294967296.0, 4294967297},
        {"1e30", 1e30, std::nullopt},
        {"9223372036854775807", 9223372036854775807.0, std::nullopt},
        {"1e999", inf, std::nullopt},
        {"-1e999", -inf, std::nullopt},
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         inf, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(rip::ReadNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(rip::typedPosition(c.text), c.position) << '"' << c.text << '"';
    }
}

// Bytes that differ from their neighbours, so a shifted copy shows.
std::string patternBytes(std::size_t n) {
    std::string s(n, '\0');
    // Since 131 is odd, the product alone repeats only every 256 bytes, and 32000 is a multiple of
    // 256, so a block copied from the wrong place could look right. The i / 251 term breaks that
    // up: byte 0 is 0, byte 256 is 1 and byte 32000 is 127.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

// A range is accepted when its first position is at least 1, its last offset lies inside the file
// and it is no shorter than zero bytes. First 10 with last 9 is therefore a valid copy of nothing,
// while first 10 with last 8 is refused, and so is every range in an empty source.
TEST(CmdExtract, CopiesTheRangeOrRefusesIt) {
    struct Case {
        const char* title;
        std::size_t size;
        const char* start;
        const char* end;
        // Counted from zero after rounding, with count = last - first + 1. For "2.5" to "9" the
        // start is position 4, which is offset 3, so 7 bytes are copied. Empty means the range is
        // refused.
        std::optional<std::pair<std::size_t, std::size_t>> copied;  // offset, count
    };
    using Range = std::pair<std::size_t, std::size_t>;
    const std::vector<Case> cases = {
        {"whole file", 1000, "0", "999", Range{0, 1000}},
        {"last offset one below first", 1000, "10", "9", Range{10, 0}},
        {"two full blocks", 70000, "5", "64004", Range{5, 64000}},
        {"a block and a byte", 40000, "0", "32000", Range{0, 32001}},
        {"last offset at the length", 1000, "0", "1000", std::nullopt},
        {"empty source", 0, "0", "-1", std::nullopt},
        {"last offset two below first", 1000, "10", "8", std::nullopt},
        {"-0.5 rounds below the first byte", 1000, "-0.5", "9", std::nullopt},
        {"-0.4 is the first byte", 1000, "-0.4", "9", Range{0, 10}},
        {"2.5 is offset 3", 1000, "2.5", "9", Range{3, 7}},
        {"1.5 is offset 1", 1000, "1.5", "9", Range{1, 9}},
        {"hexadecimal", 1000, "&H10", "&H1F", Range{16, 16}},
        {"exponent", 2000, "1e3", "1e3", Range{1000, 1}},
        {"no number is offset 0", 1000, "abc", "", Range{0, 1}},
        {"offset too large", 1000, "1e30", "9", std::nullopt},
    };
    // Longer than the largest copy in the table (64000 bytes), so an output that was not cut to
    // its new length would still end in Z. For refused ranges the same bytes prove that the output
    // was left alone.
    const std::string oldOutput(100000, 'Z');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        const std::string source = patternBytes(c.size);
        const std::string sourcePath = dir.write("SOURCE.BIN", source);
        const std::string outPath = dir.write("out.bin", oldOutput);
        ScriptedHost host;
        // Only a refused range queues a prompt; the accepted ones must run without asking
        // anything.
        if (!c.copied) host.answer(Answer::OK, kOutOfRange);
        os::Channels channels;

        // Hide is the result for a refused range as well as for a finished copy, so the return
        // value does not tell the two apart.
        EXPECT_EQ(rip::customRip(host, channels, outPath, c.start, c.end, sourcePath),
                  rip::After::Hide);
        EXPECT_TRUE(host.scriptDone());
        EXPECT_FALSE(channels.isOpen(os::Channel::Input));
        EXPECT_FALSE(channels.isOpen(os::Channel::Output));
        if (c.copied) {
            const auto [offset, count] = *c.copied;
            EXPECT_EQ(readFile(outPath), source.substr(offset, count));
            EXPECT_EQ(host.status, "Done extracting " + std::to_string(count) + " bytes");
        } else {
            EXPECT_EQ(host.shown.at(0).title, "");
            EXPECT_EQ(readFile(outPath), oldOutput);
            // The refusal comes before any label is set.
            EXPECT_TRUE(host.labelLog.empty());
        }
    }
}

TEST(CmdExtract, EmptyOutputNameDoesNothing) {
    TempDir dir;
    const std::string sourcePath = dir.write("SOURCE.BIN", "abc");
    ScriptedHost host;
    os::Channels channels;
    // StayOpen sets this case apart from a refused range, which gives Hide and shows a prompt.
    EXPECT_EQ(rip::customRip(host, channels, "", "0", "1", sourcePath), rip::After::StayOpen);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(host.labelLog.empty());
    EXPECT_EQ(testing_support::readFile(sourcePath), "abc");
}

// The first prompt comes from opening the output and the second from using the channel that never
// opened. Ignoring both ends the run without touching the source, even when the output names the
// source itself.
TEST(CmdExtract, FailuresShowTheErrorPromptAndKeepTheSource) {
    TempDir dir;
    const std::string source = patternBytes(100);
    const std::string sourcePath = dir.write("SOURCE.BIN", source);
    struct Case {
        std::string output;
        std::vector<std::string> prompts;  // each answered Ignore
    };
    // The second row spells the source's path differently, so comparing the two names as text
    // would not be enough to catch it.
    const std::vector<Case> cases = {
        {sourcePath, {"File already open", "Bad file name or number"}},
        {dir.file("./SOURCE.BIN"), {"File already open", "Bad file name or number"}},
        {dir.file("missing/out.bin"), {"Path not found", "Bad file name or number"}},
        {"/dev/full", {"Path/File access error", "Bad file name or number"}},
        {dir.file("pipe.bin"), {"Path/File access error", "Bad file name or number"}},
    };
    // A pipe without a reader makes an open for writing alone wait until one appears, so the
    // access error also shows that the run does not hang here.
    ASSERT_EQ(::mkfifo(dir.file("pipe.bin").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        ScriptedHost host;
        for (const std::string& p : c.prompts) host.answer(Answer::Ignore, p);
        os::Channels channels;
        EXPECT_EQ(rip::customRip(host, channels, c.output, "0", "9", sourcePath), rip::After::Hide);
        EXPECT_TRUE(host.scriptDone());
        for (const auto& shown : host.shown) EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(readFile(sourcePath), source);
        EXPECT_FALSE(channels.isOpen(os::Channel::Input));
    }
}

// Each step that needs the missing source asks for itself, and ignoring the unknown length still
// lets the range through. The output gets its full 10 bytes, all zero because no read filled them.
TEST(CmdExtract, IgnoringAMissingSourceGoesOnStepByStep) {
    TempDir dir;
    ScriptedHost host;
    host.answer(Answer::Ignore, "File not found");
    for (int i = 0; i < 3; ++i)
        host.answer(Answer::Ignore, "Bad file name or number");  // length, seek, read
    os::Channels channels;
    rip::customRip(host, channels, dir.file("out.bin"), "0", "9", dir.file("GONE.BIN"));
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(readFile(dir.file("out.bin")), std::string(10, '\0'));
    EXPECT_EQ(host.status, "Done extracting 10 bytes (with errors)");
}

// The source cannot be opened (no descriptor is free) and the user ignores that: the output,
// named as the source, is still refused by the file's identity and the source keeps its bytes.
TEST(CmdExtract, AnOutputNamingASourceThatFailedToOpenIsRefused) {
    TempDir dir;
    const std::string source = patternBytes(5000);
    const std::string sourcePath = dir.write("SOURCE.BIN", source);
    testing_support::ActingHost host;
    // Set up after the source is written, since writing that file needs a free descriptor itself.
    testing_support::OpenFileLimit limit;
    // Lifting the limit at the prompt lets the later open of the output get a descriptor, so that
    // it fails because of the file's identity and not for lack of one.
    host.beforeAnswer = [&](std::string_view) { limit.lift(); };
    host.answer(Answer::Ignore, "Too many files")
        .answer(Answer::Ignore, "Bad file name or number")   // length
        .answer(Answer::Ignore, "Bad file name or number")   // seek
        .answer(Answer::Ignore, "File already open")         // the output
        .answer(Answer::Ignore, "Bad file name or number")   // the reads, asked once
        .answer(Answer::Ignore, "Bad file name or number");  // the writes, asked once
    os::Channels channels;
    rip::customRip(host, channels, sourcePath, "0", "9", sourcePath);
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(readFile(sourcePath), source);
    EXPECT_EQ(host.status, "Done extracting 10 bytes (with errors)");
}

// The disk fills up in the second of seven blocks: one prompt for the copy, and the label says
// the output is not whole.
TEST(CmdExtract, AFullDiskIsAskedOnceAndTheStatusSaysSo) {
    TempDir dir;
    const std::string sourcePath = dir.write("SOURCE.BIN", patternBytes(200000));
    const std::string outPath = dir.file("out.bin");
    // Must come after the 200000-byte source is written, which is itself larger than the limit.
    testing_support::FileSizeLimit limit(40000);
    ScriptedHost host;
    host.answer(Answer::Ignore, "Disk full");
    os::Channels channels;
    rip::customRip(host, channels, outPath, "0", "199999", sourcePath);
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(host.shown.size(), 1u);
    // The label gives the length of the requested range, not the bytes that reached the disk.
    EXPECT_EQ(host.status, "Done extracting 200000 bytes (with errors)");
    // The first block of 32000 bytes and 8000 bytes of the second fit. patternBytes depends only
    // on the index, so the shorter pattern equals the start of the longer one.
    EXPECT_EQ(readFile(outPath), patternBytes(40000));
}

TEST(CmdExtract, ReadOnlyOutputAsksAndIsKept) {
    TempDir dir;
    const std::string sourcePath = dir.write("SOURCE.BIN", patternBytes(100));
    const std::string outPath = dir.write("ro.bin", "keep");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(outPath.c_str(), 0444);
    // Permission bits stop only an ordinary user; the child reports what it was asked.
    const std::string asked = testing_support::runUnprivileged([&] {
        ScriptedHost host;
        // These answers name no text, so the prompts are checked through the returned log instead.
        host.answer(Answer::Ignore).answer(Answer::Ignore).answer(Answer::Ignore);
        os::Channels channels;
        rip::customRip(host, channels, outPath, "0", "9", sourcePath);
        std::string log;
        for (const auto& p : host.shown) log += p.text + "\n";
        return log;
    });
    // Only the first line is compared, which is the prompt for opening the output. If nothing was
    // asked, the log is empty and the comparison fails.
    EXPECT_EQ(asked.substr(0, asked.find('\n')), "Permission denied") << asked;
    EXPECT_EQ(readFile(outPath), "keep");
}

// Makes the missing output directory when the prompt shows, then answers Retry.
class FixingHost : public ScriptedHost {
  public:
    explicit FixingHost(std::filesystem::path dir) : dir_(std::move(dir)) {}
    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons buttons) override {
        // Called so that the prompt is recorded and checked against the script; its answer is
        // dropped because this host returns Retry every time.
        ScriptedHost::messageBox(text, title, buttons);
        std::filesystem::create_directory(dir_);
        return Answer::Retry;
    }

  private:
    std::filesystem::path dir_;
};

TEST(CmdExtract, RetryAfterTheCauseIsRemovedFinishes) {
    TempDir dir;
    const std::string source = patternBytes(100);
    const std::string sourcePath = dir.write("SOURCE.BIN", source);
    FixingHost host(dir.path() / "later");
    host.answer(Answer::Retry, "Path not found");
    os::Channels channels;
    rip::customRip(host, channels, dir.file("later/out.bin"), "0", "99", sourcePath);
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(readFile(dir.file("later/out.bin")), source);
    // A failure cured by Retry leaves no "(with errors)" in the label.
    EXPECT_EQ(host.status, "Done extracting 100 bytes");
}

TEST(CmdExtract, RangesBeyondTwoGibibytes) {
    TempDir dir;
    const std::string sourcePath = dir.file("BIG.BIN");
    // The offset is 2684354567, above the largest signed 32-bit value of 2147483647, so a position
    // cut to 32 bits would miss the marker.
    const std::int64_t markerAt = (std::int64_t{5} << 29) + 7;  // 2.5 GiB and a bit
    {
        const int fd = ::open(sourcePath.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, std::int64_t{3} << 30), 0);  // sparse: no real space used
        ASSERT_EQ(::pwrite(fd, "MARK", 4, markerAt), 4);
        ::close(fd);
    }
    ScriptedHost host;
    os::Channels channels;
    // The range takes one byte on either side of the four marker bytes, 6 in all. Both neighbours
    // lie in the file's hole and read as zero, so a shift by one in either direction shows.
    const std::string first = std::to_string(markerAt - 1);
    const std::string last = std::to_string(markerAt + 4);
    rip::customRip(host, channels, dir.file("out.bin"), first, last, sourcePath);
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(readFile(dir.file("out.bin")), std::string("\0MARK\0", 6));
    EXPECT_EQ(host.status, "Done extracting 6 bytes");
}

}  // namespace
