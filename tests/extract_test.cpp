// The extraction phase of the Scan command, driven through ScanAndExtract with a scripted host.
#include "scan/extract.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "scan/scan.hpp"
#include "support/faults.hpp"
#include "support/module_fixtures.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"

using core::Answer;
using testing_support::readFile;
using testing_support::ScriptedHost;
using testing_support::TempDir;

namespace {

// Builds the full prompt text, so a test that passes it also checks the kind, the number and the
// title.
std::string prompt(const std::string& kind, int n, const std::string& title) {
    return "Enter filename to save " + kind + " #" + std::to_string(n) + " (" + title +
           ") to, or click on Cancel to skip.";
}

void scanAndExtract(ScriptedHost& host, const std::string& path) {
    os::Channels ch;
    std::vector<scan::FoundModule> found;
    scan::ScanAndExtract(host, ch, path, found);
    // Both channels must be closed again whichever way the extraction went, also after errors that
    // were ignored.
    EXPECT_FALSE(ch.isOpen(os::Channel::Input));
    EXPECT_FALSE(ch.isOpen(os::Channel::Output));
    EXPECT_TRUE(host.scriptDone());
}

struct TitleCase {
    std::string kind;
    std::string module;
    std::string title;  // as the prompt shows it
};

class ExtractTitles : public ::testing::TestWithParam<TitleCase> {};

// An empty answer stands for Cancel. Nothing is saved then, so the status keeps the count from the
// scan and does not become "Done".
TEST_P(ExtractTitles, PromptShowsKindNumberAndTitle) {
    const TitleCase& c = GetParam();
    TempDir dir;
    const std::string p = dir.write("in.bin", fixtures::filler(1200) + c.module);
    ScriptedHost host;
    host.type("", prompt(c.kind, 1, c.title));
    scanAndExtract(host, p);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Extract " + c.kind);
    EXPECT_EQ(host.status, " 1 possible music file(s) found.");
}

// Blanks around a title are trimmed, and a title of blanks alone is replaced by the entry's
// number, here "1". MOD and STM appear with a second signature each. Test names must be unique
// within the suite, so the index follows the kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExtractTitles,
    ::testing::Values(TitleCase{"MOD", fixtures::modModule("  Padded Song  "), "Padded Song"},
                      TitleCase{"MOD", fixtures::modModule("EIGHT", "FLT8"), "EIGHT"},
                      TitleCase{"S3M", fixtures::s3mModule("S3M FIXTURE"), "S3M FIXTURE"},
                      TitleCase{"S3M", fixtures::s3mModule("    "), "1"},
                      TitleCase{"STM", fixtures::stmModule("STM FIXTURE"), "STM FIXTURE"},
                      TitleCase{"STM", fixtures::stmModule("CONVERTED", "BMOD2STM"), "CONVERTED"},
                      TitleCase{"669", fixtures::module669("DEMO 669 SONG"), "DEMO 669 SONG"},
                      TitleCase{"MTM", fixtures::mtmModule(), "Tracker Tune"},
                      TitleCase{"FAR", fixtures::farModule(), "FAR FIXTURE"},
                      TitleCase{"ULT", fixtures::ultModule(), "ULT FIXTURE"},
                      TitleCase{"AMF", fixtures::amfModule(), "DSMI Tune"},
                      TitleCase{"PSM", fixtures::psmModule(), "PSM FIXTURE"}),
    [](const auto& info) { return info.param.kind + std::to_string(info.index); });

TEST(Extract, EveryKindEmbeddedIsOfferedInOrderAndSavedExactly) {
    const fixtures::Container c = fixtures::embed(fixtures::allKinds());
    TempDir dir;
    const std::string p = dir.write("all.bin", c.bytes);
    ScriptedHost host;
    // The names have no dot, so each file gets its kind as extension, which the loop below relies
    // on to find it.
    for (std::size_t i = 0; i < c.modules.size(); ++i) host.type(dir.file("m" + std::to_string(i)));
    scanAndExtract(host, p);
    for (std::size_t i = 0; i < c.modules.size(); ++i) {
        const fixtures::Placed& m = c.modules[i];
        const std::string out = readFile(dir.file("m" + std::to_string(i) + "." + m.kind));
        // A 669 has its own length; every other kind runs to the end of the input.
        const std::int64_t size =
            m.kind == "669" ? m.size : static_cast<std::int64_t>(c.bytes.size()) - m.start;
        EXPECT_EQ(out,
                  c.bytes.substr(static_cast<std::size_t>(m.start), static_cast<std::size_t>(size)))
            << m.kind;
        // The i-th prompt belongs to the i-th module only if no error message came in between, so
        // this also shows that the copies ran without one.
        EXPECT_EQ(host.shown[i].title, "Extract " + m.kind);
    }
    EXPECT_EQ(host.status, "Done");
}

TEST(Extract, ModAt5000OfA12000ByteFileGivesItsLast7000Bytes) {
    std::string file = fixtures::filler(12000, 2);
    // A MOD has its signature 1080 bytes after its start. Placed at 6080 it means a module at
    // 5000, and the 7000 bytes from there to the end are copied.
    file.replace(5000 + 1080, 4, "M.K.");
    TempDir dir;
    const std::string p = dir.write("in.bin", file);
    ScriptedHost host;
    host.type(dir.file("song"));
    scanAndExtract(host, p);
    EXPECT_EQ(readFile(dir.file("song.MOD")), file.substr(5000));
    // Only the last two label changes are compared; what the scan logged before them does not
    // matter here.
    const std::vector<std::string> tail(host.labelLog.end() - 2, host.labelLog.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"status=Extracting MOD #1...", "status=Done"}));
}

// The only dot is in the directory's name, yet it is enough to keep .S3M from being added. The old
// file holds 50000 bytes, and the exact comparison would fail if any of them remained behind the
// module.
TEST(Extract, NameWithADotAnywhereGetsNoExtensionAndAnOldFileIsEmptied) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("my.dir"));
    const std::string target = dir.file("my.dir/SONG");
    dir.write("my.dir/SONG", std::string(50000, 'x'));
    const std::string module = fixtures::s3mModule();
    const std::string p = dir.write("in.bin", module);
    ScriptedHost host;
    host.type(target);
    scanAndExtract(host, p);
    EXPECT_EQ(readFile(target), module);
    EXPECT_FALSE(std::filesystem::exists(target + ".S3M"));
}

// Without a title the header also matches the signature of an untitled 669, so the same module is
// found twice. Each entry shows its own number in place of the title.
TEST(Extract, UntitledSixSixNineIsOfferedTwiceAndCancelCreatesNothing) {
    TempDir dir;
    const std::string p = dir.write("in.bin", fixtures::module669(""));
    ScriptedHost host;
    host.type("", prompt("669", 1, "1")).type("", prompt("669", 2, "2"));
    // Counting the directory's entries before and after catches a file of whatever name, even an
    // empty one.
    const std::size_t before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    scanAndExtract(host, p);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
    EXPECT_EQ(host.status, " 2 possible music file(s) found.");
}

TEST(Extract, OutputNamingTheInputFailsAndKeepsIt) {
    TempDir dir;
    const std::string module = fixtures::modModule();
    const std::string p = dir.write("in.mod", module);
    ScriptedHost host;
    // Ignoring the first error does not end the work on this entry: the next steps run and fail in
    // turn, so three answers are needed. The input must come through unchanged.
    host.type(p)
        .answer(Answer::Ignore, "File already open")
        .answer(Answer::Ignore, "File already open")
        .answer(Answer::Ignore, "Bad file name or number");
    scanAndExtract(host, p);
    EXPECT_EQ(readFile(p), module);
}

// Even with the scanned file not open, a name that leads to it (here through a hard link) is
// refused before anything is emptied.
TEST(Extract, OutputNamingTheSourceIsRefusedWhenTheSourceIsNotOpen) {
    TempDir dir;
    const std::string module = fixtures::modModule();
    const std::string p = dir.write("in.mod", module);
    // The two names differ as text but lead to one file, so comparing paths would not be enough to
    // notice the clash.
    std::filesystem::create_hard_link(p, dir.file("same.mod"));
    ScriptedHost host;
    for (int i = 0; i < 3; ++i)
        host.answer(Answer::Ignore, "Bad file name or number");  // the title: seek, read, seek
    host.type(dir.file("same.mod"))
        .answer(Answer::Ignore, "File already open")
        .answer(Answer::Ignore, "File already open")
        .answer(Answer::Ignore, "Bad file name or number");  // the length of the copy
    os::Channels ch;
    // Calls the extraction without the scan, which is what leaves the source unopened. The entry
    // is given by hand as a MOD at offset 0.
    scan::ExtractModules(host, ch, p, {scan::FoundModule{"MOD", 0}});
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(readFile(p), module);
}

TEST(Extract, MissingDirectoryAndFullDiskShowTheirMessages) {
    TempDir dir;
    // Written before the size limit below takes effect, which would otherwise hit this file too.
    const std::string p = dir.write("in.bin", fixtures::s3mModule());
    {
        ScriptedHost host;
        host.type(dir.file("no/such/dir/x.s3m"))
            .answer(Answer::Ignore, "Path not found")
            .answer(Answer::Ignore, "Path not found")
            .answer(Answer::Ignore, "Bad file name or number");
        scanAndExtract(host, p);
    }
    {
        // Limits files to 100 bytes until the end of the block, so the copy runs out of room. The
        // limit still holds at Retry, and the same message returns.
        testing_support::FileSizeLimit limit(100);
        ScriptedHost host;
        host.type(dir.file("full.s3m"))
            .answer(Answer::Retry, "Disk full")
            .answer(Answer::Ignore, "Disk full");
        scanAndExtract(host, p);
        EXPECT_EQ(host.status, "Done (with errors)");
    }
}

TEST(Extract, NegativeModStartFailsToPositionThenOffersTheEntry) {
    // "M.K." at offset 0: the module would start 1080 bytes before the file.
    TempDir dir;
    // The start works out as 0 - 1080 = -1080, a position no file has.
    const std::string p = dir.write("in.bin", "M.K." + fixtures::filler(100));
    ScriptedHost host;
    // The file is open here, so of the title's three steps only the two seeks fail, and the read
    // between them succeeds.
    host.answer(Answer::Ignore, "Illegal function call")
        .answer(Answer::Ignore, "Illegal function call")
        .type("");
    scanAndExtract(host, p);
    // The title read happened where the scan left the file, past its end: zero bytes.
    EXPECT_EQ(host.shown[2].text, prompt("MOD", 1, std::string(20, '\0')));
}

}  // namespace
