// The scan pass against a straightforward reference scan, and its labels and failures.
#include "scan/scan_pass.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <utility>

#include "core/steps.hpp"
#include "support/module_fixtures.hpp"
#include "support/scan_reference.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

using core::Answer;
using scan::FoundModule;
using testing_support::referenceScan;
using testing_support::ScriptedHost;
using testing_support::TempDir;

namespace {

const std::string kBar0 = std::string(31, '\xB0') + " 0%";

// Overwrites bytes in place, so the length stays the same as long as at + sig.size() is within the
// file; a signature reaching past the end would make the file longer. The file is taken by value,
// and callers move it in to avoid copying large ones.
std::string placed(std::string file, std::int64_t at, std::string_view sig) {
    file.replace(static_cast<std::size_t>(at), sig.size(), sig);
    return file;
}

// Result of one scan: extract is what ScanPass returned, true when there is something to extract,
// and found is the list it filled.
struct ScanRun {
    bool extract;
    std::vector<FoundModule> found;
};

// The channels belong to the caller, so a test can still check after the scan whether the input is
// open and where it stands.
ScanRun scanFile(ScriptedHost& host, const std::string& path, os::Channels& ch,
                 const scan::EngineConfig& config = {}) {
    ScanRun r;
    r.extract = scan::ScanPass(host, ch, path, r.found, config);
    return r;
}

// 100000 bytes make three chunks of 32000 and one of 4000. Before each chunk the status and then
// the progress label are set, and the end adds the last count, the 100% bar and the closing text.
// With no hits the input must be closed again.
TEST(ScanPass, ProgressTextsOfA100000ByteFile) {
    TempDir dir;
    const std::string p = dir.write("f.bin", fixtures::filler(100000));
    ScriptedHost host;
    os::Channels ch;
    EXPECT_FALSE(scanFile(host, p, ch).extract);
    const std::string full(1, '\xDB'), light(1, '\xB0');
    // The block counts follow percent / 3 rounded down: 32 gives 10, 64 gives 21 and 96 gives 32.
    // Padding only fills up to 31 characters, so the 96% bar is one character longer than the full
    // bar at 100%.
    const auto bar = [&](int blocks, const char* tail) {
        std::string s;
        for (int i = 0; i < blocks; ++i) s += full;
        while (s.size() < 31) s += light;
        return "progress=" + s + tail;
    };
    const std::string none = "status= 0 possible music file(s) found.";
    const std::vector<std::string> expected{none,
                                            bar(0, " 0%"),
                                            none,
                                            bar(10, " 32%"),
                                            none,
                                            bar(21, " 64%"),
                                            none,
                                            bar(32, " 96%"),
                                            none,
                                            bar(31, " 100%"),
                                            "status=No music files found!"};
    EXPECT_EQ(host.labelLog, expected);
    EXPECT_FALSE(ch.isOpen(os::Channel::Input));
}

// Where signatures sit relative to the 32000-byte chunks; each file is compared with the
// reference scan, labels included.
struct EdgeCase {
    // Also becomes part of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores, and no duplicates.
    const char* name;
    std::size_t size;
    // Offsets into the file, written over the filler in this order, so a later entry would replace
    // an earlier one that it overlaps.
    std::vector<std::pair<std::int64_t, std::string>> signatures;
    // Starts of the modules, not of their signatures: a MOD starts 1080 bytes before its signature
    // and an S3M 44 bytes before. The start is signed because it can lie before the file, as with
    // "M.K." at 0, which gives -1080.
    std::vector<FoundModule> expected;
};

class ScanEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ScanEdges, MatchTheReferenceScan) {
    const EdgeCase& c = GetParam();
    std::string file = fixtures::filler(c.size, 3);
    for (const auto& [at, sig] : c.signatures) file = placed(std::move(file), at, sig);
    TempDir dir;
    const std::string p = dir.write("f.bin", file);
    const auto ref = referenceScan(file);
    // The thread count and the matcher path may change how the work is done, but neither the hits
    // nor the labels.
    for (const scan::EngineConfig& config :
         {scan::EngineConfig{}, scan::EngineConfig{3, 1, scan::MatcherPath::Best},
          scan::EngineConfig{2, 2, scan::MatcherPath::Portable}}) {
        ScriptedHost host;
        os::Channels ch;
        const ScanRun r = scanFile(host, p, ch, config);
        // The list written by hand is compared as well as the reference scan, so a mistake made
        // alike by the scan and the reference would still show.
        EXPECT_EQ(r.found, c.expected);
        EXPECT_EQ(r.found, ref.found);
        EXPECT_EQ(host.labelLog, ref.labels);
        EXPECT_EQ(r.extract, !c.expected.empty());
        // The input stays open exactly when there is something to extract; the code that extracts
        // can then go on using it.
        EXPECT_EQ(ch.isOpen(os::Channel::Input), r.extract);
        if (r.extract) {
            // The position counts the bytes read, so after a whole scan it equals the file size.
            EXPECT_EQ(ch.position(os::Channel::Input), static_cast<std::int64_t>(c.size));
        }
    }
}

// Within a chunk only the first occurrence of each signature counts, and hits come in the order of
// the signature table, not of their offsets. "if  " matches both the plain and the padded entry,
// which is why one place can give two 669 hits. A signature has to lie wholly inside one chunk:
// "FLT4" at 31996 ends exactly at 32000 and is found, while "M.K." at 31998 crosses the edge and
// is not.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ScanEdges,
    ::testing::Values(
        EdgeCase{"ModAtZeroStartsBeforeTheFile", 5000, {{0, "M.K."}}, {{"MOD", -1080}}},
        EdgeCase{"MtmAtZero", 5000, {{0, "MTM"}}, {{"MTM", 0}}},
        EdgeCase{"ScrmAt1044", 5000, {{1044, "SCRM"}}, {{"S3M", 1000}}},
        EdgeCase{
            "TwiceInOneChunkIsOneHit", 40000, {{2000, "M.K."}, {9000, "M.K."}}, {{"MOD", 920}}},
        EdgeCase{"SameInTwoChunksIsTwoHits",
                 40000,
                 {{2000, "M.K."}, {33000, "M.K."}},
                 {{"MOD", 920}, {"MOD", 31920}}},
        EdgeCase{"LastBytesOfAChunkAndFirstOfTheNext",
                 70000,
                 {{31996, "FLT4"}, {32000, "FLT8"}, {63998, "if"}},
                 {{"MOD", 30916}, {"MOD", 30920}, {"669", 63998}}},
        EdgeCase{
            "SplitAcrossChunksIsNotFound", 70000, {{31998, "M.K."}, {63990, "MAS_UTrack_V"}}, {}},
        EdgeCase{"TableOrderWithinAChunk",
                 32001,
                 {{100, "PSM\xFE"}, {200, "if  "}, {300, "M!K!"}, {32000, "A"}},
                 {{"MOD", -780}, {"669", 200}, {"669", 200}, {"PSM", 100}}},
        EdgeCase{"PlainIfBeforeIfWithBlanks",
                 32000,
                 {{10, "if"}, {50, "if  "}},
                 {{"669", 10}, {"669", 50}}},
        EdgeCase{"OneByteSecondChunk", 32001, {{31999, "i"}, {32000, "f"}}, {}},
        EdgeCase{"CaseMatters", 9000, {{10, "m.k."}, {100, "scrm"}, {200, "IF"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanPass, ManyChunksAndThreadsMatchTheReference) {
    // Random bytes, with signatures strewn over chunk edges and common "if"s everywhere.
    std::mt19937 rng(42);
    // That is 62 full chunks and a last one of 16123 bytes. Signatures are aimed at the full
    // chunks; the short one holds random bytes.
    std::string file(2'000'000 + 123, '\0');
    for (char& c : file) c = static_cast<char>(rng());
    for (int i = 0; i < 3000; ++i) {
        const auto& sig = scan::kSignatures[rng() % scan::kSignatureCount].bytes;
        const std::int64_t chunk = rng() % 62, where = rng() % 3;
        // Picks the first bytes of a chunk, its last bytes, or some place inside it.
        std::int64_t at = chunk * 32000 + (where == 0   ? 0
                                           : where == 1 ? 32000 - sig.size()
                                                        : rng() % 31000);
        // One time in three the signature moves back a byte. One meant for offset 64000 then
        // starts at 63999 and is split by the chunk edge, so it must not be found. In chunk 0 this
        // can give -1, which the test below drops.
        at -= rng() % 3 == 0 ? 1 : 0;
        if (at >= 0 &&
            at + static_cast<std::int64_t>(sig.size()) <= static_cast<std::int64_t>(file.size()))
            file = placed(std::move(file), at, sig);
    }
    TempDir dir;
    const std::string p = dir.write("big.bin", file);
    const auto ref = referenceScan(file);
    // Makes sure the comparisons below work on a long list and could not pass with two nearly
    // empty ones.
    ASSERT_GT(ref.found.size(), 200u);
    for (const scan::EngineConfig& config :
         {scan::EngineConfig{}, scan::EngineConfig{1, 5, scan::MatcherPath::Best},
          scan::EngineConfig{4, 1, scan::MatcherPath::Best},
          scan::EngineConfig{3, 7, scan::MatcherPath::Portable},
          scan::EngineConfig{2, 20, scan::MatcherPath::Best}}) {
        ScriptedHost host;
        os::Channels ch;
        const ScanRun r = scanFile(host, p, ch, config);
        EXPECT_EQ(r.found, ref.found);
        EXPECT_EQ(host.labelLog, ref.labels);
    }
}

TEST(ScanPass, OptionsOffRecordNothingOfTheirs) {
    const std::string file =
        placed(placed(placed(fixtures::filler(40000), 2000, "M.K."), 3000, "SCRM"), 35000, "if  ");
    TempDir dir;
    const std::string p = dir.write("f.bin", file);
    {
        ScriptedHost host;
        host.options = core::ScanOptions::none();
        os::Channels ch;
        const ScanRun r = scanFile(host, p, ch);
        EXPECT_TRUE(r.found.empty());
        // The second argument is the mask of enabled signatures. With none enabled the scan still
        // walks through all chunks and sets the same progress labels.
        EXPECT_EQ(host.labelLog, referenceScan(file, 0).labels);
        EXPECT_EQ(host.status, "No music files found!");
    }
    {
        // MOD4 and titled 669 off: only S3M and the blank-padded "if".
        ScriptedHost host;
        host.options.set(core::ScanOption::Mod4, false).set(core::ScanOption::Titled669, false);
        os::Channels ch;
        const ScanRun r = scanFile(host, p, ch);
        // "SCRM" at 3000 gives 3000 - 44 = 2956. The "if  " at 35000 is listed once here, because
        // the plain "if" entry that would also match it is off.
        const std::vector<FoundModule> expected{{"S3M", 2956}, {"669", 35000}};
        EXPECT_EQ(r.found, expected);
        // Clears bits 0 to 2 for the MOD signatures and bit 9 for the plain "if", which leaves the
        // mask 0xFDF8.
        EXPECT_EQ(host.labelLog, referenceScan(file, 0xFFFF & ~0x7u & ~(1u << 9)).labels);
    }
}

TEST(ScanPass, EmptyFileReadsNoChunk) {
    TempDir dir;
    const std::string p = dir.write("empty", "");
    ScriptedHost host;
    os::Channels ch;
    // Starts with an old entry to show that ScanPass empties the list itself. scanFile always
    // passes a new list, so it is not used here.
    std::vector<FoundModule> found{{"MOD", 5}};
    EXPECT_FALSE(scan::ScanPass(host, ch, p, found));
    EXPECT_TRUE(found.empty());
    const std::vector<std::string> expected{"status= 0 possible music file(s) found.",
                                            "progress=" + std::string(31, '\xDB') + " 100%",
                                            "status=No music files found!"};
    EXPECT_EQ(host.labelLog, expected);
}

// Puts the file back when the error prompt comes up, before answering it from the script.
class RestoringHost : public ScriptedHost {
  public:
    // Runs at the first error prompt only.
    std::function<void()> onError;
    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons b) override {
        // The exchange clears onError before calling it, so a second prompt would not write the
        // file again. It has to run before the answer is returned, because Retry opens the file
        // straight away.
        if (title == "Error" && onError) std::exchange(onError, nullptr)();
        return ScriptedHost::messageBox(text, title, b);
    }
};

TEST(ScanPass, VanishedFileAsksOnceThenGoesOnAsAnswered) {
    TempDir dir;
    const std::string p = dir.file("vanished.bin");
    // The same labels as for an empty file: an input that could not be opened counts as having no
    // length.
    const std::vector<std::string> nothing{"status= 0 possible music file(s) found.",
                                           "progress=" + std::string(31, '\xDB') + " 100%",
                                           "status=No music files found!"};
    {
        // Ignore: the steps that need the open file are not asked about again.
        ScriptedHost host;
        host.answer(Answer::Ignore, "File not found");
        os::Channels ch;
        EXPECT_FALSE(scanFile(host, p, ch).extract);
        EXPECT_TRUE(host.scriptDone());
        EXPECT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.labelLog, nothing);
        EXPECT_FALSE(ch.isOpen(os::Channel::Input));
        EXPECT_FALSE(std::filesystem::exists(p)) << "a scan never creates its input";
    }
    {
        // Retry once the file is back: the scan runs as usual.
        const std::string file = placed(fixtures::filler(2000, 3), 100, "MTM");
        RestoringHost host;
        host.onError = [&] { dir.write("vanished.bin", file); };
        host.answer(Answer::Retry, "File not found");
        os::Channels ch;
        const ScanRun run = scanFile(host, p, ch);
        EXPECT_TRUE(host.scriptDone());
        EXPECT_EQ(host.shown.size(), 1u);
        // The failed first attempt must leave no trace, so hits and labels equal those of a scan
        // that never failed.
        EXPECT_EQ(run.found, referenceScan(file).found);
        EXPECT_EQ(host.labelLog, referenceScan(file).labels);
    }
    // The Retry case wrote the file, and the Abort case needs it to be missing again.
    std::filesystem::remove(p);
    {
        ScriptedHost host;
        host.answer(Answer::Abort, "File not found");
        os::Channels ch;
        // Abort leaves ScanPass by an exception, so no result is returned and nothing more is
        // asked.
        EXPECT_THROW(scanFile(host, p, ch), core::AbortProgram);
        EXPECT_EQ(host.shown.size(), 1u);
    }
}

TEST(ScanPass, UnreadableFileShowsPermissionDeniedAndAbortEnds) {
    TempDir dir;
    const std::string p = dir.write("locked.bin", "M.K.");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(p.c_str(), 0);
    // Permission bits stop only an ordinary user; the child reports what it was asked.
    const std::string outcome = testing_support::runUnprivileged([&] {
        ScriptedHost host;
        host.answer(Answer::Abort);
        os::Channels ch;
        std::vector<FoundModule> found;
        // Stays as it is when ScanPass returns normally, so the report tells a missing abort from
        // a real one.
        std::string ended = "not aborted";
        try {
            scan::ScanPass(host, ch, p, found);
        } catch (const core::AbortProgram&) {
            ended = "aborted";
        }
        std::string log;
        for (const auto& shown : host.shown) log += shown.text + "\n";
        return log + ended;
    });
    EXPECT_EQ(outcome, "Permission denied\naborted");
}

// Makes channel 1's reads fail ("Device I/O error") from a chosen chunk on, by putting
// /proc/self/mem under its descriptor, whose length reads as 0; the error prompt's answer
// puts the file back first when it is Retry.
class FailingReadHost : public ScriptedHost {
  public:
    // Captions are counted from 1, and the first is the 0% one before the first chunk. A value of
    // 2 breaks the reads before the second chunk, and 0 is never reached, so the caption count
    // then breaks nothing.
    FailingReadHost(os::Channels& ch, int failAtProgressCaption)
        : ch_(ch), failAt_(failAtProgressCaption) {}
    ~FailingReadHost() override {
        // Still set only when no Retry restored the file; otherwise restore has closed it already.
        if (saved_ >= 0) ::close(saved_);
    }
    void setProgressText(std::string_view text) override {
        ScriptedHost::setProgressText(text);
        if (++progressCaptions_ == failAt_) breakReads();
    }
    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons b) override {
        // The script decides first. After Retry the file must be back before this returns, because
        // the read is then tried again at once; after Ignore the reads stay broken.
        const core::Answer a = ScriptedHost::messageBox(text, title, b);
        if (a == core::Answer::Retry) restore();
        return a;
    }
    // Keeps a duplicate of the descriptor and then puts another file under the same number, so the
    // channel goes on using its number without noticing. Must not run twice without a restore in
    // between: saved_ would then hold the replacement and the real file would be lost.
    void breakReads() {
        const int fd = ch_.descriptor(os::Channel::Input);
        saved_ = ::dup(fd);
        const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        ::dup2(mem, fd);
        ::close(mem);
    }
    // The duplicate shares its file offset with the original, and reads of the replacement do not
    // move it, so the file comes back where it stood. Setting saved_ to -1 makes further calls do
    // nothing.
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, ch_.descriptor(os::Channel::Input));
        ::close(saved_);
        saved_ = -1;
    }

  private:
    // Held by reference, so the channels have to be declared before the host and outlive it.
    os::Channels& ch_;
    int failAt_;
    int progressCaptions_ = 0;
    int saved_ = -1;
};

// Exactly three chunks with a different signature in each, so a chunk that was skipped or read
// twice shows in the list of hits.
std::string threeChunkFile() {
    std::string f = fixtures::filler(96000, 5);
    f = placed(std::move(f), 1000, "SCRM");
    f = placed(std::move(f), 33000, "MTM");
    f = placed(std::move(f), 70000, "AMF");
    return f;
}

TEST(ScanPass, RetryAfterAFailedReadReadsThatChunkAgain) {
    const std::string file = threeChunkFile();
    TempDir dir;
    const std::string p = dir.write("f.bin", file);
    os::Channels ch;
    FailingReadHost host(ch, 2);
    host.answer(Answer::Retry, "Device I/O error");
    std::vector<FoundModule> found;
    EXPECT_TRUE(scan::ScanPass(host, ch, p, found));
    EXPECT_TRUE(host.scriptDone());
    EXPECT_EQ(found, referenceScan(file).found);
    // The labels must match too, so a read that is tried again sets no label a second time.
    EXPECT_EQ(host.labelLog, referenceScan(file).labels);
}

TEST(ScanPass, IgnoredReadLeavesThePositionSoTheNextChunkStartsThere) {
    const std::string file = threeChunkFile();
    TempDir dir;
    const std::string p = dir.write("f.bin", file);
    os::Channels ch;
    FailingReadHost host(ch, 2);
    // The failed chunk counts as zero bytes; the reads stay broken until the fd is restored.
    host.answer(Answer::Ignore, "Device I/O error");
    std::vector<FoundModule> found;
    // The third chunk's read fails too; Retry puts the file back.
    host.answer(Answer::Retry, "Device I/O error");
    EXPECT_TRUE(scan::ScanPass(host, ch, p, found));
    // Chunk 2 was ignored; chunk 3 starts where chunk 2 did, at 32000, and finds the MTM there.
    const std::vector<FoundModule> expected{{"S3M", 956}, {"MTM", 33000}};
    EXPECT_EQ(found, expected);
    // Three chunks were attempted but only two delivered 32000 bytes, and the scan does not add
    // another to make up for the lost one. It therefore stops at 64000 and does not reach the
    // "AMF" at 70000.
    EXPECT_EQ(ch.position(os::Channel::Input), 64000);
    EXPECT_EQ(host.status, " 2 possible music file(s) found.");
}

TEST(ScanPass, PipelinedBlocksThatFailAreReadAgainInOrder) {
    std::string file = fixtures::filler(400000, 9);
    // The signatures fall into chunks 0, 2, 4 and 10 of 13, so hits handed over out of order would
    // change the list.
    for (std::int64_t at : {100, 64100, 128100, 320100}) file = placed(std::move(file), at, "8CHN");
    TempDir dir;
    const std::string p = dir.write("f.bin", file);
    // Reads break before the workers start (the options are read first) and heal at the first
    // prompt: whatever blocks the workers could not read, the scan reads itself. With one
    // thread, the scan pass's own thread searched every block ahead itself.
    struct BreakAtOptions : FailingReadHost {
        using FailingReadHost::FailingReadHost;
        core::ScanOptions scanOptions() override {
            // The flag keeps a second request for the options from breaking the reads again after
            // they were restored.
            if (!broken) breakReads(), broken = true;
            return ScriptedHost::scanOptions();
        }
        bool broken = false;
    };
    for (unsigned threads : {3u, 1u}) {
        os::Channels ch;
        // With 0 no caption breaks the reads, so only the request for the options does.
        BreakAtOptions host(ch, 0);
        // A single Retry has to be enough: once the file is back, the blocks that failed earlier
        // are read without further prompts.
        host.answer(Answer::Retry, "Device I/O error");
        std::vector<FoundModule> found;
        EXPECT_TRUE(scan::ScanPass(host, ch, p, found, {threads, 1, scan::MatcherPath::Best}));
        EXPECT_TRUE(host.scriptDone()) << threads;
        EXPECT_EQ(found, referenceScan(file).found) << threads;
        EXPECT_EQ(host.labelLog, referenceScan(file).labels) << threads;
    }
}

TEST(ScanPass, ThousandsOfHitsAllRecorded) {
    // "if" in every chunk, a thousand chunks: the list is not limited to 128 entries.
    std::string file = fixtures::filler(32'000'000, 11);
    // Each offset stays below 31000 within its chunk, so no "if" crosses an edge and each chunk
    // adds one hit.
    for (std::int64_t c = 0; c < 1000; ++c) file.replace(c * 32000 + (c * 37) % 31000, 2, "if");
    TempDir dir;
    const std::string p = dir.write("f.bin", file);
    ScriptedHost host;
    os::Channels ch;
    const ScanRun r = scanFile(host, p, ch);
    ASSERT_EQ(r.found.size(), 1000u);
    // For the last chunk 999 * 37 = 36963, which leaves 5963 after division by 31000, so the hit
    // lies at 31968000 + 5963 = 31973963.
    EXPECT_EQ(r.found.back(), (FoundModule{"669", 999 * 32000 + (999 * 37) % 31000}));
    EXPECT_EQ(host.status, " 1000 possible music file(s) found.");
}

}  // namespace
