/*
 * Writes small synthetic files into a temporary directory and checks what info::GetFileType makes
 * of them: the type name it returns, the title string it sets and the state in which it leaves the
 * input channel. A table covers the signatures, their precedence and files cut one byte short. Two
 * further tests cover when the channel stays open, after success and after failure. Every call
 * gets a fresh os::Channels, so an open channel can only come from the call under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "info/file_type.hpp"
#include "os/channels.hpp"
#include "os/error.hpp"
#include "support/failure.hpp"
#include "support/temp_dir.hpp"

using namespace std::string_view_literals;
using os::Channel;
using testing_support::TempDir;

namespace {

// A file of `size` zero bytes with `value`s written at their offsets.
struct Content {
    std::size_t size;
    // Applied in order, so a later entry overwrites an earlier one where they overlap. The sv
    // suffix on the values keeps embedded NULs: the "sq5" signature has 00 as its second byte and
    // would shrink to one byte without it.
    std::vector<std::pair<std::size_t, std::string_view>> puts;

    // Keeps the length at `size` only while each value ends within it; a longer value would make
    // the file grow, and an offset beyond the end throws std::out_of_range. In "wave-cut", "WAV"
    // at 8 ends exactly at 11, so the file stops one byte before the signature is whole.
    [[nodiscard]] std::string bytes() const {
        std::string b(size, '\0');
        for (const auto& [offset, value] : puts) b.replace(offset, value.size(), value);
        return b;
    }
};

struct Case {
    const char* label;
    Content content;
    std::string_view type;
    // The title comes back as this many spaces, not as text from the file: "riff-no-wave-mk" holds
    // "RIFF" at offset 0, where its title starts, and still expects 20 spaces. A caller gets the
    // length from the string and the place from the channel position. Zero means that the type has
    // no title.
    std::size_t titleLength = 0;
    // Counted from 0 and compared only when titleLength is above 0. For "s3i" the 28 title bytes
    // from 48 end at 76, right where "SCRS" begins.
    std::int64_t titleOffset = 0;
};

// Sizes are mostly the smallest that hold the signature: "M.K." at 1080 needs 1084 bytes, and
// "mk-cut" has 1083. When adding a signature that can occur together with another, add a row with
// both, since single-signature rows cannot show which one wins.
const Case kCases[] = {
    {"pcx", {1, {{0, "\x0A"sv}}}, "PCX graphic"},
    {"arc", {1, {{0, "\x1A"sv}}}, "ARC/PAK archive"},
    {"arj", {2, {{0, "\x60\xEA"sv}}}, "ARJ archive"},
    {"voc", {20, {{0, "Creative Voice File\x1A"sv}}}, "Creative voice file"},
    {"cmf", {4, {{0, "CTMF"sv}}}, "Creative music file"},
    {"far", {100, {{0, "FAR\xFE"sv}}}, "Farandole Composer music module", 28, 4},
    {"ibk", {4, {{0, "IBK\x1A"sv}}}, "Sound Blaster instrument bank"},
    {"669", {2, {{0, "if"sv}}}, "Composer 669 music module"},
    {"gif87", {6, {{0, "GIF87a"sv}}}, "Graphic Interchange Format '87"},
    {"gif89", {6, {{0, "GIF89a"sv}}}, "Graphic Interchange Format '89"},
    {"ult", {12, {{0, "MAS_UTrack_V"sv}}}, "UltraTracker music module"},
    {"midi", {4, {{0, "MThd"sv}}}, "MIDI file"},
    {"mtm", {3, {{0, "MTM"sv}}}, "MultiTracker music module", 20, 4},
    {"exe", {2, {{0, "MZ"sv}}}, "Executable file"},
    {"zip", {4, {{0, "PK\x03\x04"sv}}}, "PKZIP archive"},
    {"psm", {4, {{0, "PSM\xFE"sv}}}, "ProTracker Studio music module", 59, 4},
    {"wav", {12, {{0, "RIFF"sv}, {8, "WAVE"sv}}}, "WAV voice file"},
    {"sbi", {4, {{0, "SBI\x1A"sv}}}, "Sound Blaster instrument"},
    {"sample", {18, {{0, "GlintharborSample\x1A"sv}}}, "Glintharbor sample"},
    {"write", {2, {{0, "\x31\xBE"sv}}}, "Windows Write 3.1 or MS Word for DOS 5.5 document"},
    {"ws2000", {8, {{0, "\x7F WS2000"sv}}}, "Wordstar 2000 document"},
    {"winword1", {2, {{0, "\x95\xA5"sv}}}, "MS Word for Windows 1.x document"},
    {"sq5", {4, {{0, "\x8E\x00\x80\xA3"sv}}}, "Space Quest V saved game"},
    {"winword2", {2, {{0, "\xDB\xA5"sv}}}, "MS Word for Windows 2.0 document"},
    {"mk", {1084, {{1080, "M.K."sv}}}, "4-channel ProTracker music module", 20, 0},
    {"mk!", {1084, {{1080, "M!K!"sv}}}, "4-channel ProTracker music module", 20, 0},
    {"nt", {1084, {{1080, "N.T."sv}}}, "4-channel NoiseTracker music module", 20, 0},
    {"flt4", {1084, {{1080, "FLT4"sv}}}, "4-channel StarTrekker music module", 20, 0},
    {"6chn", {1084, {{1080, "6CHN"sv}}}, "6-channel FastTracker music module", 20, 0},
    {"8chn", {1084, {{1080, "8CHN"sv}}}, "8-channel FastTracker music module", 20, 0},
    {"flt8", {1084, {{1080, "FLT8"sv}}}, "8-channel StarTrekker music module", 20, 0},
    {"16ch", {1084, {{1080, "16CH"sv}}}, "16-channel TakeTracker music module", 20, 0},
    {"32ch", {1084, {{1080, "32CH"sv}}}, "32-channel TakeTracker music module", 20, 0},
    {"s3m", {48, {{44, "SCRM"sv}}}, "Scream Tracker 3.0 music module", 28, 0},
    {"s3i", {80, {{76, "SCRS"sv}}}, "Digiplayer/Scream Tracker 3 sample", 28, 48},
    {"stm", {28, {{20, "!Scream!"sv}}}, "Scream Tracker 2.0 music module", 20, 0},
    {"stm-conv", {28, {{20, "BMOD2STM"sv}}}, "Scream Tracker 2.0 converted music module", 20, 0},
    {"unknown", {11, {{0, "hello world"sv}}}, "?"},
    {"empty", {0, {}}, "?"},
    // The order decides overlaps.
    {"pcx-with-mk", {1084, {{0, "\x0A"sv}, {1080, "M.K."sv}}}, "PCX graphic"},
    {"669-with-mk", {1084, {{0, "if"sv}, {1080, "M.K."sv}}}, "Composer 669 music module"},
    {"riff-no-wave-mk",
     {1084, {{0, "RIFF"sv}, {8, "AVI "sv}, {1080, "M.K."sv}}},
     "4-channel ProTracker music module",
     20,
     0},
    {"riff-no-wave-s3m",
     {48, {{0, "RIFF"sv}, {44, "SCRM"sv}}},
     "Scream Tracker 3.0 music module",
     28,
     0},
    {"riff-no-wave-stm",
     {28, {{0, "RIFF"sv}, {20, "!Scream!"sv}}},
     "Scream Tracker 2.0 music module",
     20,
     0},
    {"s3m-before-stm",
     {48, {{20, "!Scream!"sv}, {44, "SCRM"sv}}},
     "Scream Tracker 3.0 music module",
     28,
     0},
    // Exact, case-sensitive comparisons.
    {"midi-lowercase", {4, {{0, "mthd"sv}}}, "?"},
    {"mk-lowercase", {1084, {{1080, "m.k."sv}}}, "?"},
    // Bytes the file does not hold never complete a rule.
    {"voc-19-bytes", {19, {{0, "Creative Voice File"sv}}}, "?"},
    {"wave-cut", {11, {{0, "RIFF"sv}, {8, "WAV"sv}}}, "?"},
    {"mk-cut", {1083, {{1080, "M.K"sv}}}, "?"},
    {"s3m-cut", {47, {{44, "SCR"sv}}}, "?"},
    {"s3i-cut", {79, {{76, "SCR"sv}}}, "?"},
    {"stm-cut", {27, {{20, "!Scream"sv}}}, "?"},
};

class FileTypeRules : public testing::TestWithParam<Case> {};

TEST_P(FileTypeRules, NamesTheTypeAndLocatesTheTitle) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("f.bin", c.content.bytes());
    os::Channels channels;
    // Starts non-empty so that types without a title prove that the string is cleared, not just
    // left alone.
    std::string title = "left over";

    EXPECT_EQ(info::GetFileType(channels, path, true, title), c.type);
    EXPECT_EQ(title, std::string(c.titleLength, ' '));
    // The call above asked to keep the file open. This must hold before the position is read,
    // hence ASSERT, which ends the test here if the channel is closed.
    ASSERT_TRUE(channels.isOpen(Channel::Input));
    if (c.titleLength > 0) {
        EXPECT_EQ(channels.position(Channel::Input), c.titleOffset);
    }
}

INSTANTIATE_TEST_SUITE_P(All, FileTypeRules, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.label;
    // GoogleTest allows no punctuation in these names, so "mk!" becomes "mk_", still distinct from
    // "mk". New labels must stay distinct after this step too.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(FileType, ClosesTheFileUnlessAskedToKeepIt) {
    TempDir dir;
    struct Row {
        std::string bytes;
        bool keepOpen;
    };
    // Pairs a recognised signature, "MTM", and content that matches none with both settings:
    // whether the file stays open must depend on keepOpen alone, not on the result.
    const Row rows[] = {
        {"MTM title", false}, {"nothing", false}, {"MTM title", true}, {"nothing", true}};
    for (const Row& row : rows) {
        os::Channels channels;
        std::string title;
        info::GetFileType(channels, dir.write("f.bin", row.bytes), row.keepOpen, title);
        EXPECT_EQ(channels.isOpen(Channel::Input), row.keepOpen) << row.bytes;
    }
}

TEST(FileType, FailureEmptiesTheTitleAndKeepsAFileThatOpenedOnlyWhenAsked) {
    TempDir dir;
    struct Row {
        std::string path;
        bool keepOpen;
        const char* message;
        bool openAfter;
    };
    // The first two paths fail before a file is open, so keepOpen has nothing to keep and
    // openAfter is false despite it. The last two need Linux: offsets in /proc/self/mem are the
    // process's own memory addresses, and address 0 is normally unmapped, so the open succeeds and
    // the first read fails.
    const Row rows[] = {
        {dir.file("missing.mod"), true, "File not found", false},
        {dir.path().string(), true, "Path/File access error", false},
        // Opens, but reading at offset 0 fails: a caller that keeps the file open can still ask
        // for its size, one that does not finds the channel closed.
        {"/proc/self/mem", true, "Device I/O error", true},
        {"/proc/self/mem", false, "Device I/O error", false},
    };
    for (const Row& row : rows) {
        os::Channels channels;
        std::string title = "stale";
        EXPECT_EQ(testing_support::failureOf(
                      [&] { info::GetFileType(channels, row.path, row.keepOpen, title); }),
                  row.message)
            << row.path;
        EXPECT_TRUE(title.empty());
        EXPECT_EQ(channels.isOpen(Channel::Input), row.openAfter) << row.path;
    }
}

}  // namespace
