// The every-occurrence scan of one file and the pieces of the batch command below the command
// line: block boundaries, candidate order, names, sizes and JSON text.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "cli/console.hpp"
#include "cli/file_scan.hpp"
#include "cli/json.hpp"
#include "cli/naming.hpp"
#include "cli/options.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace {

using cli::Scanner;
using testing_support::TempDir;

std::vector<formats::Kind> everyKind() {
    std::vector<formats::Kind> kinds;
    for (const auto& f : formats::allFormats()) kinds.push_back(f.kind);
    return kinds;
}

cli::FileScan scanFile(const std::string& path, cli::ScanSettings settings = {everyKind()}) {
    const Scanner scanner(std::move(settings));
    const cli::InputFile file(path);
    std::atomic<std::uint64_t> done{0};
    const std::atomic<bool> stop{false};
    cli::ScanBuffers buffers;
    auto result = scanner.scan(file, buffers, done, stop);
    EXPECT_EQ(done.load(), file.size());
    return result;
}

struct Planted {
    std::string name;
    std::string module;
    std::size_t signatureAt;  // inside the module
    std::size_t signatureSize;
};

// Modules whose signature lies across the boundary of two blocks, at every split of its bytes,
// and modules that begin in one block and have their signature in the next.
TEST(BatchScan, SignaturesAcrossBlockBoundariesAreFoundOnce) {
    const std::vector<Planted> kinds = {
        {"XM", fixtures::xmModule("Across"), 0, 17},
        {"S3M", fixtures::s3mModule("Across"), 44, 4},
        {"MOD", fixtures::modModule("Across"), 1080, 4},
        {"IT", fixtures::itModule("Across"), 0, 4},
    };
    TempDir d;
    // The edge of a block inside a range, and the edge between two ranges (which other
    // threads may search).
    for (const std::size_t edge : {Scanner::kBlockSize, std::size_t{Scanner::kRangeSize}}) {
        for (const auto& k : kinds) {
            for (std::size_t split = 0; split <= k.signatureSize; ++split) {
                const std::size_t start = edge - k.signatureAt - split;
                const std::string bytes = fixtures::filler(start, 3) + k.module +
                                          fixtures::filler(Scanner::kBlockSize, 5);
                const auto path = d.write("f.bin", bytes);
                const auto result = scanFile(path);
                ASSERT_FALSE(result.error);
                ASSERT_EQ(result.found.size(), 1U)
                    << k.name << " split " << split << " edge " << edge;
                EXPECT_EQ(result.found[0].start, start) << k.name << " split " << split;
                EXPECT_EQ(result.found[0].saved, k.module.size()) << k.name;
                EXPECT_EQ(result.found[0].format->name, k.name);
                EXPECT_EQ(result.tally.insideModules, 0U) << k.name << " split " << split;
            }
        }
    }
}

// A module whose start lies in one range and its signature in the next (a MOD's tag at 1080)
// is decided before the hits inside it that the first range found: here the XM signature that
// its title holds, at its very start. Decided out of order, that hit would be examined on its
// own (and dropped as implausible) instead of counted inside the module.
TEST(BatchScan, AModuleWhoseSignatureLiesInTheNextRangeIsDecidedBeforeTheHitsInsideIt) {
    const std::string mod = fixtures::modModule("Extended Module: ");
    TempDir d;
    const std::size_t start = Scanner::kRangeSize - 500;
    const std::string bytes = fixtures::filler(start, 3) + mod + fixtures::filler(1000, 4);
    const auto result = scanFile(d.write("f.bin", bytes));
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.found.size(), 1U);
    EXPECT_EQ(result.found[0].start, start);
    EXPECT_EQ(result.found[0].format->kind, formats::Kind::MOD);
    EXPECT_EQ(result.found[0].saved, mod.size());
    EXPECT_EQ(result.tally.insideModules, 1U);
}

// More hits than a range keeps waiting end it early, and the rest is searched as a range of
// its own: every hit is still decided once, and the module after the flood is found.
TEST(BatchScan, AFloodOfHitsSplitsARangeAndLosesNone) {
    TempDir d;
    std::string flood;
    for (std::size_t i = 0; i < Scanner::kMaxCandidates * 3 / 2; ++i) flood += "if";
    const std::string m = fixtures::module669("After the flood");
    const auto path = d.write("f.bin", flood + fixtures::filler(100) + m);
    const auto result = scanFile(path);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.found.size(), 1U);
    EXPECT_EQ(result.found[0].start, flood.size() + 100);
    EXPECT_EQ(result.found[0].saved, m.size());
    EXPECT_EQ(result.tally.implausibleDropped, Scanner::kMaxCandidates * 3 / 2);
}

// With --all or -v every hit of a flood may become a row or a note kept until it is shown: a
// range then ends after fewer hits, counting the notes of hits its first fields dropped. Both
// floods: "if" (dropped by its first fields) and "MED\x04" (examined, then implausible).
TEST(BatchScan, ARangeThatKeepsRowsOrNotesEndsAfterFewerHits) {
    TempDir d;
    std::string ifs, meds;
    for (std::size_t i = 0; i < Scanner::kMaxKeptCandidates * 4; ++i) {
        ifs += "if";
        meds += "MED\x04";
    }
    struct Case {
        const char* name;
        const std::string& bytes;
        bool all, verbose;
    };
    for (const Case& c : {Case{"if -v", ifs, false, true}, Case{"MED -v", meds, false, true},
                          Case{"MED --all", meds, true, false}}) {
        SCOPED_TRACE(c.name);
        cli::ScanSettings settings{everyKind()};
        settings.all = c.all;
        settings.verbose = c.verbose;
        const Scanner scanner(settings);
        ASSERT_EQ(scanner.maxCandidates(), Scanner::kMaxKeptCandidates);
        const cli::InputFile file(d.write("f.bin", c.bytes));
        std::atomic<std::uint64_t> done{0};
        const std::atomic<bool> stop{false};
        cli::ScanBuffers buffers;
        const cli::RangeHits hits = scanner.search(file, 0, file.size(), buffers, done, stop);
        EXPECT_LT(hits.end, file.size());
        EXPECT_LE(hits.candidates.size() + hits.dropped.size(), Scanner::kMaxKeptCandidates);
        // Whatever the cuts, the whole scan tells every hit once.
        const auto result = scanFile(file.path(), settings);
        const std::uint64_t hitsTold = c.all ? result.found.size() : result.dropped.size();
        EXPECT_EQ(hitsTold, Scanner::kMaxKeptCandidates * 4);
    }
}

// A 669 found through "if" and through its longer form at the same start is one module.
TEST(BatchScan, SeveralSignaturesAtOneStartGiveOneModule) {
    TempDir d;
    const std::string m = fixtures::module669("");
    const auto path = d.write("f.bin", fixtures::filler(100) + m + fixtures::filler(100));
    const auto result = scanFile(path);
    ASSERT_EQ(result.found.size(), 1U);
    EXPECT_EQ(result.found[0].start, 100U);
    EXPECT_EQ(result.found[0].saved, m.size());
}

TEST(BatchScan, ModulesFromManyBlocksComeInOrderOfTheirStart) {
    TempDir d;
    std::string bytes;
    std::vector<std::size_t> starts;
    for (int i = 0; i < 12; ++i) {
        bytes += fixtures::filler(
            Scanner::kBlockSize / 3 + std::size_t{1000} * static_cast<std::size_t>(i),
            static_cast<unsigned>(i));
        starts.push_back(bytes.size());
        bytes += i % 2 == 0 ? fixtures::modModule("Even " + std::to_string(i))
                            : fixtures::s3mModule("Odd " + std::to_string(i));
    }
    const auto result = scanFile(d.write("f.bin", bytes));
    ASSERT_EQ(result.found.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(result.found[i].start, starts[i]);
}

TEST(BatchScan, SizeLimitsAndKindsApplyToWhatIsKept) {
    TempDir d;
    const std::string mod = fixtures::modModule();
    const std::string s3m = fixtures::s3mModule();
    const auto path = d.write("f.bin", fixtures::filler(10) + mod + fixtures::filler(10) + s3m);
    auto onlyS3m = scanFile(path, {{formats::Kind::S3M}});
    ASSERT_EQ(onlyS3m.found.size(), 1U);
    EXPECT_EQ(onlyS3m.found[0].format->kind, formats::Kind::S3M);

    cli::ScanSettings small{everyKind()};
    small.maxSize = std::min(mod.size(), s3m.size());
    const auto kept = scanFile(path, small);
    ASSERT_EQ(kept.found.size(), 1U);
    EXPECT_EQ(kept.found[0].saved, small.maxSize);
    EXPECT_EQ(kept.tally.outsideSizeRange, 1U);
}

TEST(BatchScan, AStopEndsTheScanBetweenBlocks) {
    TempDir d;
    const auto path =
        d.write("f.bin", fixtures::filler(4 * Scanner::kBlockSize) + fixtures::modModule());
    const Scanner scanner({everyKind()});
    const cli::InputFile file(path);
    std::atomic<std::uint64_t> done{0};
    const std::atomic<bool> stop{true};
    cli::ScanBuffers buffers;
    const auto result = scanner.scan(file, buffers, done, stop);
    EXPECT_TRUE(result.interrupted);
    EXPECT_TRUE(result.found.empty());
}

// An IT whose one sample pointer lies far past the end of the input claims the rest of it, but
// only as a truncated module: the modules after it are still found, and the first of them cuts
// the IT where it begins. Modules after an exact one are inside it, as before.
TEST(BatchScan, AModuleThatIsNotExactNeverSwallowsTheModulesAfterIt) {
    std::string it = fixtures::itModule("Bad Pointer");
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<std::uint8_t>(it[at]) |
                                        static_cast<std::uint8_t>(it[at + 1]) << 8);
    };
    // The sample pointers follow the orders and the instrument pointers.
    const std::size_t samplePointer = 0xC0 + u16(0x20) + 4 * u16(0x22);
    it.replace(samplePointer, 4, std::string("\x00\x00\x00\x40", 4));  // 1 GiB
    TempDir d;
    std::string bytes = fixtures::filler(100) + it;
    std::vector<std::size_t> starts;
    for (int i = 0; i < 9; ++i) {
        bytes += fixtures::filler(333, static_cast<unsigned>(i));
        starts.push_back(bytes.size());
        bytes += i % 2 == 0 ? fixtures::modModule("After " + std::to_string(i))
                            : fixtures::s3mModule("After " + std::to_string(i));
    }
    const auto result = scanFile(d.write("f.bin", bytes));
    ASSERT_EQ(result.found.size(), 10U);
    const cli::Found& cut = result.found[0];
    EXPECT_EQ(cut.format->kind, formats::Kind::IT);
    EXPECT_EQ(cut.examination.verdict, formats::Verdict::Truncated);
    EXPECT_EQ(cut.saved, starts[0] - 100);
    EXPECT_NE(cut.examination.reason.find("cut at " + std::to_string(starts[0]) +
                                          " by the MOD module that begins there"),
              std::string::npos)
        << cut.examination.reason;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(result.found[i + 1].start, starts[i]);
        EXPECT_EQ(result.found[i + 1].examination.verdict, formats::Verdict::Exact);
    }
    EXPECT_EQ(result.tally.insideModules, 0U);

    // A module cut at the input's end keeps the rest of the input when nothing exact follows.
    const std::string tail = fixtures::filler(100) + it + fixtures::filler(5000);
    const auto alone = scanFile(d.write("g.bin", tail));
    ASSERT_EQ(alone.found.size(), 1U);
    EXPECT_EQ(alone.found[0].saved, tail.size() - 100);
    EXPECT_EQ(alone.found[0].examination.reason.find("cut at"), std::string::npos);
}

// An MO3 whose music data is too large to unpack claims the rest of the input without knowing
// its end: the modules after it are still found, and the first cuts it.
TEST(BatchScan, AnMo3WhoseEndIsNotComputedHidesNothing) {
    std::string mo3 = fixtures::mo3Module();
    const std::uint32_t huge = 20U << 20;
    mo3.replace(4, 4,
                std::string{static_cast<char>(huge & 0xFF), static_cast<char>(huge >> 8 & 0xFF),
                            static_cast<char>(huge >> 16 & 0xFF), static_cast<char>(huge >> 24)});
    const std::string mod = fixtures::modModule("After MO3");
    TempDir d;
    const std::size_t modAt = 100 + mo3.size() + 500;
    const auto result =
        scanFile(d.write("f.bin", fixtures::filler(100) + mo3 + fixtures::filler(500) + mod));
    ASSERT_EQ(result.found.size(), 2U);
    EXPECT_EQ(result.found[0].format->kind, formats::Kind::MO3);
    EXPECT_EQ(result.found[0].examination.verdict, formats::Verdict::Truncated);
    EXPECT_EQ(result.found[0].saved, modAt - 100);
    EXPECT_EQ(result.found[1].start, modAt);
    EXPECT_EQ(result.found[1].examination.verdict, formats::Verdict::Exact);
}

TEST(BatchNaming, TemplatesAreCheckedBeforeTheRun) {
    for (const char* good : {"{input}_{offset}.{ext}", "{kind}/{title}-{index}.{ext}", "x"})
        EXPECT_FALSE(cli::templateProblem(good)) << good;
    for (const char* bad : {"", "/abs/{input}", "{input}/", "{nope}", "{input", "a}", "../x",
                            "a/../b", "a//b", "./x"})
        EXPECT_TRUE(cli::templateProblem(bad)) << bad;
}

TEST(BatchNaming, FieldsExpandSafely) {
    const cli::NameFields f{"game.dat", "data/music",           0x16C, "MOD",
                            "mod",      "A/B: \x01 \xB0song..", 7};
    EXPECT_EQ(cli::expandName("{input}_{offset}.{ext}", f), "game.dat_0000016C.mod");
    EXPECT_EQ(cli::expandName("{kind}-{index}-{title}", f), "MOD-7-A_B_song");
    EXPECT_EQ(cli::expandName("{dir}/{input}.{ext}", f), "data/music/game.dat.mod");
    const cli::NameFields big{"..", "", 0x123456789AULL, "IT", "it", "", 1};
    EXPECT_EQ(cli::expandName("{input}{offset}{title}", big), "unnamed123456789Auntitled");
    // {input} and {dir} as a name's parts: no control bytes, no bytes that are not UTF-8, no
    // way out of the output directory; an input in the current directory has no directory part.
    struct Case {
        const char* dir;
        const char* input;
        const char* name;
    };
    for (const Case c : {Case{"", "a\nb\xFF.mod", "a_b_.mod.mod"}, Case{".", "x", "x.mod"},
                         Case{"/abs/../up", "x", "abs/up/up/x.mod"},
                         Case{"./a\x1B[31m//b", "x", "a_31m/b/x.mod"}}) {
        const cli::NameFields g{c.input, c.dir, 0, "MOD", "mod", "", 1};
        EXPECT_EQ(cli::expandName("{dir}/{input}.{ext}", g), c.name) << c.dir << c.input;
    }
    EXPECT_EQ(cli::safeTitle("...__"), "untitled");
    EXPECT_EQ(cli::safeTitle(std::string(200, 'a')).size(), 64U);
}

TEST(BatchNaming, ClaimedNamesNeverRepeat) {
    cli::NameBook book;
    EXPECT_EQ(book.claim("a.mod"), "a.mod");
    EXPECT_EQ(book.claim("a.mod"), "a-2.mod");
    EXPECT_EQ(book.claim("a-3.mod"), "a-3.mod");
    EXPECT_EQ(book.claim("a.mod"), "a-4.mod");  // a-3.mod was given out directly
    EXPECT_EQ(book.claim("dir.x/noext"), "dir.x/noext");
    EXPECT_EQ(book.claim("dir.x/noext"), "dir.x/noext-2");
}

TEST(BatchOptions, ByteSizes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    for (const Case& c : std::vector<Case>{{"0", 0},
                                           {"4096", 4096},
                                           {"64K", 65536},
                                           {"2m", 2097152},
                                           {"1G", 1073741824},
                                           {"3KiB", 3072},
                                           {"", std::nullopt},
                                           {"K", std::nullopt},
                                           {"1.5M", std::nullopt},
                                           {"-1", std::nullopt},
                                           {"99999999999999G", std::nullopt},
                                           {"12Q", std::nullopt}})
        EXPECT_EQ(cli::parseByteSize(c.text), c.value) << c.text;
}

TEST(BatchOptions, ParsedForms) {
    const std::vector<std::string> args = {"rip",   "-oout", "--kinds=mod,XM", "-j", "3", "a",
                                           "--all", "--",    "--json",         "-"};
    const auto o = cli::parseOptions(args);
    EXPECT_EQ(o.command, cli::Command::Rip);
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(o.jobs, 3U);
    EXPECT_TRUE(o.all);
    EXPECT_FALSE(o.json);
    EXPECT_EQ(o.kinds, (std::vector<formats::Kind>{formats::Kind::MOD, formats::Kind::XM}));
    EXPECT_EQ(o.paths, (std::vector<std::string>{"a", "--json", "-"}));
    const std::vector<std::string> bare = {"list"};
    EXPECT_EQ(cli::parseOptions(bare).paths, std::vector<std::string>{"-"});
    const std::vector<std::string> crossed = {"list", "--min-size", "2K", "--max-size", "1K"};
    EXPECT_THROW(cli::parseOptions(crossed), cli::UsageError);
}

TEST(BatchProgress, BarShowsShareRateAndTimeLeftInOneLine) {
    const std::string half = cli::progressLine(512ULL << 20, 1ULL << 30, 2.0);
    EXPECT_EQ(half, "[############------------]  50% 512 MiB of 1.00 GiB  256 MiB/s  0:02 left");
    // While the inputs are still being counted: bytes and rate only.
    const std::string counting = cli::progressLine(3ULL << 40, std::nullopt, 10.0);
    EXPECT_EQ(counting, "[????????????????????????] 3.00 TiB  307 GiB/s");
    const std::string huge = cli::progressLine(1, ~0ULL, 1e-9);
    EXPECT_LE(huge.size(), 79U);
    EXPECT_EQ(cli::byteText(1023), "1023 B");
    EXPECT_EQ(cli::byteText(1536), "1.50 KiB");
}

TEST(BatchJson, StringsAreAlwaysValidJson) {
    std::string out;
    cli::json::appendString(out, std::string("a\"b\\c\n\x01\xC3\xA9\xFF\xE2\x82", 12));
    const auto parsed = nlohmann::json::parse(out);
    EXPECT_EQ(parsed, "a\"b\\c\n\x01\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    out.clear();
    cli::json::appendCp437String(out, std::string("\0\x7F\xFE\xE1Z", 5));
    EXPECT_EQ(out, "\"\\u0000\\u2302\\u25A0\\u00DFZ\"");
    EXPECT_FALSE(cli::json::validUtf8("\xC0\x80"));      // an overlong NUL
    EXPECT_FALSE(cli::json::validUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_TRUE(cli::json::validUtf8("\xF0\x9F\x8E\xB5"));
}

}  // namespace
