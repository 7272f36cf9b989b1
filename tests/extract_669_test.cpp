// The 669 length rule and what the extraction does with its results.
#include <gtest/gtest.h>

#include "scan/scan.hpp"
#include "support/module_fixtures.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"

using core::Answer;
using testing_support::readFile;
using testing_support::ScriptedHost;
using testing_support::TempDir;

namespace {

// A 669 header: "if", blanks, sample and pattern counts, then the sample records' lengths.
// A title keeps "if  " (the untitled 669's signature) from matching as well.
std::string header669(unsigned samples, unsigned patterns, const std::vector<std::int32_t>& lengths,
                      std::size_t size = 497) {
    // Three characters and 107 blanks fill 110 bytes, which puts the sample count at offset 110
    // and the pattern count at 111.
    std::string h = "ifT" + std::string(107, ' ');
    h += static_cast<char>(samples);
    h += static_cast<char>(patterns);
    // The header grows to hold every record even when the size asked for is smaller, so the writes
    // below stay inside the string.
    h.resize(std::max<std::size_t>(size, 497 + 25 * lengths.size()), '\0');
    // Records are 25 bytes long and start at 497. Each keeps its sample's length at byte 13,
    // lowest byte first. The cast to unsigned lets a negative length be written as its bit
    // pattern.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        for (int b = 0; b < 4; ++b)
            h[497 + 25 * i + 13 + b] =
                static_cast<char>(static_cast<std::uint32_t>(lengths[i]) >> (8 * b));
    return h;
}

// The start is where the module begins in the file; the channel is placed there before the length
// is asked for.
struct LengthCase {
    const char* name;
    std::string file;
    std::int64_t start;
    std::int32_t length;
};

class Length669 : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Length669, FromHeaderAndRecords) {
    const LengthCase& c = GetParam();
    TempDir dir;
    const std::string p = dir.write("f.669", c.file);
    os::Channels ch;
    ch.openBinary(os::Channel::Input, p);
    ch.seek(os::Channel::Input, c.start);
    ScriptedHost host;
    EXPECT_EQ(scan::Get669Length(host, ch, 1), c.length);
    EXPECT_TRUE(host.shown.empty());
}

// The rule is 497 bytes, plus 1536 for each pattern, plus 25 and its length for each sample. Two
// samples of 1000 and 2000 with three patterns give 497 + 4608 + 1025 + 2025 = 8155. Counts past
// the end of the file read as 0. At 22 patterns their bytes alone, 33792, no longer fit a signed
// 16-bit number. The two largest sample lengths add up to -2 in 32 bits, so that case ends at 545.
INSTANTIATE_TEST_SUITE_P(
    Rule, Length669,
    ::testing::Values(
        LengthCase{"NoSamplesNoPatterns", header669(0, 0, {}), 0, 497},
        LengthCase{"TwoSamplesThreePatterns", header669(2, 3, {1000, 2000}), 0, 8155},
        LengthCase{"Fixture", fixtures::module669(), 0, 8155},
        LengthCase{"AtAnOffset", fixtures::filler(300) + header669(2, 3, {1000, 2000}), 300, 8155},
        LengthCase{"CountsPastTheEnd", "if" + std::string(100, 'x'), 0, 497},
        // The second record's length lies past the end and reads as 0; it still adds 25.
        LengthCase{"RecordsPastTheEnd", header669(2, 0, {700}).substr(0, 497 + 25 + 5), 0,
                   497 + 725 + 25},
        LengthCase{"TwentyTwoPatternsGetTheFullLength", header669(0, 22, {}), 0, 497 + 22 * 1536},
        LengthCase{"MostPatterns", header669(0, 255, {}), 0, 497 + 255 * 1536},
        LengthCase{"SumsWrapAt32Bits", header669(2, 0, {0x7FFFFFFF, 0x7FFFFFFF}), 0,
                   static_cast<std::int32_t>(497u + 0xFFFFFFFEu + 50u)},
        LengthCase{"NegativeSample", header669(1, 0, {-1000}), 0, 497 + 25 - 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Length669, FailureShowsItsOwnMessageAndGivesZero) {
    os::Channels ch;  // nothing open: the position cannot be asked
    ScriptedHost host;
    host.answer(Answer::OK, "Too large to extract or not a valid 669.");
    // The number passed in appears only in the title of the message. The result of 0 is the value
    // for which the extraction offers no prompt.
    EXPECT_EQ(scan::Get669Length(host, ch, 3), 0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "669 File #3");
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::OK);
}

void extract(ScriptedHost& host, const std::string& path) {
    os::Channels ch;
    std::vector<scan::FoundModule> found;
    scan::ScanAndExtract(host, ch, path, found);
    // A scripted answer left over means that an expected prompt never came, so this check belongs
    // to each extraction.
    EXPECT_TRUE(host.scriptDone());
}

// Data follows the module, so a copy that ran to the end of the input would carry 9000 bytes too
// many. The typed name has no dot and gets .669 added.
TEST(Extract669, CopiesItsOwnLengthOnly) {
    const std::string module = fixtures::module669();
    TempDir dir;
    const std::string p =
        dir.write("in.bin", fixtures::filler(5000) + module + fixtures::filler(9000));
    ScriptedHost host;
    host.type(dir.file("tune"));
    extract(host, p);
    EXPECT_EQ(readFile(dir.file("tune.669")), module);
}

// The header claims 497 + 25 + 2000 = 2522 bytes but the file has 600, so 1922 zero bytes follow
// them in the output.
TEST(Extract669, LengthPastTheEndIsPaddedWithZeroBytes) {
    const std::string head = header669(1, 0, {2000}, 600);
    TempDir dir;
    const std::string p = dir.write("in.669", head);
    ScriptedHost host;
    host.type(dir.file("out.669"));
    extract(host, p);
    EXPECT_EQ(readFile(dir.file("out.669")),
              head + std::string(497 + 25 + 2000 - head.size(), '\0'));
}

TEST(Extract669, ZeroLengthIsNeverOffered) {
    // 497 + 25 - 522 = 0: skipped without a prompt. The MOD behind it lies in the same chunk
    // and comes first in the signature table, so it is entry 1 and the 669 entry 2.
    std::string file = header669(1, 0, {-522}, 600) + fixtures::modModule("AFTER");
    TempDir dir;
    const std::string p = dir.write("in.bin", file);
    ScriptedHost host;
    host.type("", "Enter filename to save MOD #1 (AFTER) to, or click on Cancel to skip.");
    extract(host, p);
    // One prompt in total, the MOD's, shows that the 669 was passed over silently.
    EXPECT_EQ(host.shown.size(), 1u);
}

// The length is 497 + 25 - 1000 = -478. Unlike 0 it is offered, and the copy then fails. Retry
// meets the same error, Ignore goes on, and the final status tells of the failure.
TEST(Extract669, NegativeLengthFailsTheCopyAndWritesNothing) {
    TempDir dir;
    const std::string p = dir.write("in.669", header669(1, 0, {-1000}, 600));
    ScriptedHost host;
    host.type(dir.file("neg.669"))
        .answer(Answer::Retry, "Illegal function call")
        .answer(Answer::Ignore, "Illegal function call");
    extract(host, p);
    EXPECT_EQ(readFile(dir.file("neg.669")), "");
    EXPECT_EQ(host.status, "Done (with errors)");
}

}  // namespace
