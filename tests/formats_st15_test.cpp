// Soundtracker's 15-sample modules (M15), which carry no signature: what makes a header
// implausible, how the pre-check of the range search agrees with where a header lies, and how
// the scan finds them where it examines in full and where only the pre-check looks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/file_scan.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/kind_catalogue.hpp"
#include "support/module_fixtures.hpp"
#include "support/st15_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace {

using formats::Kind;
using formats::Verdict;

formats::Examination examineM15(const std::string& input, std::size_t start = 0) {
    const formats::MemorySource source(input);
    return formats::examine(formats::formatOf(Kind::M15), source, start);
}

void put16be(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

// Offsets in the header: sample i's fields at 20 + 30 * i.
constexpr std::size_t sampleAt(std::size_t i) {
    return 20 + 30 * i;
}

TEST(M15, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    struct Case {
        const char* what;
        void (*breakIt)(std::string&);
        const char* reason;
    };
    const Case cases[] = {
        {"title of control bytes",
         [](std::string& m) {
             for (int i = 0; i < 6; ++i) m[i] = '\x01';
         },
         "title with 6 bytes that are no text"},
        {"names of binary bytes",
         [](std::string& m) {
             for (std::size_t i = 0; i < 15; ++i)
                 for (std::size_t k = 0; k < 4; ++k) m[sampleAt(i) + 10 + k] = '\xF0';
         },
         "sample names with 52 bytes that are no text"},
        {"finetune byte set", [](std::string& m) { m[sampleAt(0) + 24] = 3; },
         "sample 1 finetune byte 3 > 0"},
        {"volume over 64", [](std::string& m) { m[sampleAt(1) + 25] = 65; },
         "sample 2 volume 65 > 64"},
        {"length over 32768 words", [](std::string& m) { put16be(m, sampleAt(2) + 22, 40000); },
         "sample 3 length in words 40000 > 32768"},
        {"loop start past the sample", [](std::string& m) { put16be(m, sampleAt(0) + 26, 1001); },
         "sample 1 loop start 1001 > 1000"},
        {"loop length over 32768 words",
         [](std::string& m) { put16be(m, sampleAt(0) + 28, 50000); },
         "sample 1 loop length in words 50000 > 32768"},
        {"no sample data",
         [](std::string& m) {
             put16be(m, sampleAt(0) + 22, 0);
             put16be(m, sampleAt(1) + 22, 0);
         },
         "no sample has data"},
        {"every sample silent",
         [](std::string& m) {
             for (std::size_t i = 0; i < 15; ++i) m[sampleAt(i) + 25] = 0;
         },
         "every sample is silent"},
        {"song length 0", [](std::string& m) { m[470] = 0; }, "song length 0 not in 1-128"},
        {"song length 129", [](std::string& m) { m[470] = '\x81'; },
         "song length 129 not in 1-128"},
        {"tempo over 220", [](std::string& m) { m[471] = '\xDD'; }, "tempo 221 > 220"},
        {"order past 63", [](std::string& m) { m[472 + 5] = 64; }, "order 5 64 > 63"},
        {"pattern of data",
         [](std::string& m) {
             for (std::size_t i = 0; i < 23 * 4; i += 4) m[600 + i] = '\x50';
         },
         "more than 22 pattern cells name no sample or note"},
        {"no note", [](std::string& m) { m.replace(600, 8, 8, '\0'); }, "no note in the patterns"},
    };
    const std::string module = fixtures::m15Module();
    ASSERT_EQ(examineM15(module).verdict, Verdict::Exact);
    for (const Case& c : cases) {
        std::string broken = module;
        c.breakIt(broken);
        const auto e = examineM15(broken);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << c.what;
        EXPECT_EQ(e.reason, c.reason) << c.what;
    }
}

// A few bad cells are tolerated (old editors left some), and patterns cut by the input's end
// are no sign of a module without notes: the module is truncated.
TEST(M15, BadCellsUpToTheToleranceAndCutPatternsKeepTheModule) {
    std::string module = fixtures::m15Module({.patterns = 3});
    for (std::size_t i = 8; i < 8 + 22 * 4; i += 4) module[600 + i] = '\x50';
    const auto tolerated = examineM15(module);
    EXPECT_EQ(tolerated.verdict, Verdict::Exact) << tolerated.reason;

    // Only the first pattern's first bytes are left, before its notes.
    const auto cut = examineM15(fixtures::m15Module().substr(0, 602));
    EXPECT_EQ(cut.verdict, Verdict::Truncated) << cut.reason;
    EXPECT_EQ(cut.length, fixtures::m15Module().size());
}

// Cut patterns whose cells in the input hold data that names no note, and no note, are no
// module's: a header of small numbers near the end of an image read this way.
TEST(M15, CutPatternsOfBadCellsWithoutANoteMakeTheHitImplausible) {
    std::string module = fixtures::m15Module();
    put16be(module, 600, 0x0101);      // no period
    put16be(module, 600 + 4, 0x0201);  // no period
    const auto e = examineM15(module.substr(0, 600 + 16));
    EXPECT_EQ(e.verdict, Verdict::Implausible) << e.reason;
    EXPECT_EQ(e.reason, "no note in the patterns");

    // One cell of data before a note in the input keeps it.
    std::string oneBad = fixtures::m15Module();
    put16be(oneBad, 600 + 8, 0x0101);
    const auto kept = examineM15(oneBad.substr(0, 600 + 16));
    EXPECT_EQ(kept.verdict, Verdict::Truncated) << kept.reason;
    EXPECT_EQ(kept.length, oneBad.size());
}

cli::FileScan scanBytes(const std::vector<Kind>& kinds, const std::string& bytes) {
    const cli::Scanner scanner(cli::ScanSettings{kinds});
    const testing_support::TempDir dir;
    const cli::InputFile file(dir.write("input.bin", bytes));
    std::atomic<std::uint64_t> done{0};
    const std::atomic<bool> stop{false};
    cli::ScanBuffers buffers;
    return scanner.scan(file, buffers, done, stop);
}

std::vector<std::uint64_t> startsOf(const cli::FileScan& scan, Kind kind) {
    std::vector<std::uint64_t> starts;
    for (const cli::Found& f : scan.found)
        if (f.format->kind == kind) starts.push_back(f.start);
    return starts;
}

// A name with a byte that is no text fails the pre-check but not the examination: such a module
// is found where the scan examines in full (the input's start, after a module), not in junk.
TEST(M15, AStrayNameByteIsFoundWhereTheScanExaminesInFullOnly) {
    const std::string stray = fixtures::m15Module({.title = "STRAY", .strayNameByte = true});
    ASSERT_EQ(examineM15(stray).verdict, Verdict::Exact);
    const std::string mod = fixtures::modModule("BEFORE");
    const std::string junk = fixtures::filler(3000, 17);
    const std::vector<Kind> kinds{Kind::MOD, Kind::M15};
    EXPECT_EQ(startsOf(scanBytes(kinds, stray + junk), Kind::M15), std::vector<std::uint64_t>{0});
    EXPECT_EQ(startsOf(scanBytes(kinds, junk + mod + stray + junk), Kind::M15),
              std::vector<std::uint64_t>{junk.size() + mod.size()});
    EXPECT_TRUE(startsOf(scanBytes(kinds, junk + stray + junk), Kind::M15).empty());
}

// Inputs without such a module are scanned as before: with M15 asked for or not, the same
// modules, tallies and notes come out of a corpus of every other kind's fixtures in junk.
TEST(M15, InputsWithoutSuchModulesScanAsWithoutTheKind) {
    std::vector<std::pair<std::string, std::string>> modules;
    for (const fixtures::KindFixture& f : fixtures::kindCatalogue())
        if (f.kind != Kind::M15) modules.emplace_back(f.name, f.module);
    const fixtures::Container corpus = fixtures::embed(modules, 5000);
    std::vector<Kind> others;
    for (const formats::Format& format : formats::allFormats())
        if (format.kind != Kind::M15) others.push_back(format.kind);
    std::vector<Kind> all = others;
    all.push_back(Kind::M15);
    for (const std::string& input : {corpus.bytes, modules.front().second + corpus.bytes}) {
        const cli::FileScan without = scanBytes(others, input);
        const cli::FileScan with = scanBytes(all, input);
        ASSERT_EQ(with.found.size(), without.found.size());
        ASSERT_GT(without.found.size(), modules.size() / 2);
        for (std::size_t i = 0; i < with.found.size(); ++i) {
            EXPECT_EQ(with.found[i].start, without.found[i].start) << i;
            EXPECT_EQ(with.found[i].format, without.found[i].format) << i;
            EXPECT_EQ(with.found[i].saved, without.found[i].saved) << i;
            EXPECT_EQ(with.found[i].examination.reason, without.found[i].examination.reason) << i;
        }
        EXPECT_EQ(with.tally.implausibleDropped, without.tally.implausibleDropped);
        // Inside a module of another kind a table may pass the pre-check (SoundFX and Ice
        // Tracker keep sample headers of the same shape): such hits count as inside it.
        EXPECT_GE(with.tally.insideModules, without.tally.insideModules);
    }
}

// ProRunner 1: each broken field makes the hit implausible with its reason.
TEST(Pru1, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    struct Case {
        const char* what;
        void (*breakIt)(std::string&);
        const char* reason;
    };
    const Case cases[] = {
        {"marker byte", [](std::string& m) { m[951] = 0x7E; }, "byte 951 126 not in 127-127"},
        {"finetune over 15", [](std::string& m) { m[sampleAt(4) + 24] = 16; },
         "sample 5 finetune 16 > 15"},
        {"volume over 64", [](std::string& m) { m[sampleAt(30) + 25] = 65; },
         "sample 31 volume 65 > 64"},
        {"song length 0", [](std::string& m) { m[950] = 0; }, "song length 0 not in 1-128"},
        {"order 128", [](std::string& m) { m[952 + 127] = '\x80'; }, "order 127 128 > 127"},
        {"sample past 31", [](std::string& m) { m[1084 + 4 * 9] = 32; },
         "pattern 0 cell sample 32 > 31"},
        {"note past the table in the second pattern",
         [](std::string& m) { m[1084 + 1024 + 4 * 6 + 1] = 37; }, "pattern 1 cell note 37 > 36"},
        {"effect of two nibbles", [](std::string& m) { m[1084 + 2] = 0x1C; },
         "pattern 0 cell effect 28 > 15"},
    };
    const std::string module = fixtures::pru1Module("BROKEN", 2);
    const formats::MemorySource whole(module);
    ASSERT_EQ(formats::examine(formats::formatOf(Kind::PRU1), whole, 0).verdict, Verdict::Exact);
    for (const Case& c : cases) {
        std::string broken = module;
        c.breakIt(broken);
        const formats::MemorySource source(broken);
        const auto e = formats::examine(formats::formatOf(Kind::PRU1), source, 0);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << c.what;
        EXPECT_EQ(e.reason, c.reason) << c.what;
    }
}

// ProRunner 2: each broken field makes the hit implausible with its reason; the sample data's
// offset decides the end.
TEST(Pru2, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    struct Case {
        const char* what;
        void (*breakIt)(std::string&);
        const char* reason;
    };
    // Sample i's header at 8 + 8 * i; the patterns from 770 (260 bytes each in the fixture).
    const Case cases[] = {
        {"finetune over 15", [](std::string& m) { m[8 + 8 * 2 + 2] = 16; },
         "sample 3 finetune 16 > 15"},
        {"volume over 64", [](std::string& m) { m[8 + 8 * 30 + 3] = 65; },
         "sample 31 volume 65 > 64"},
        {"song length 0", [](std::string& m) { m[256] = 0; }, "song length 0 not in 1-128"},
        {"order 128", [](std::string& m) { m[258 + 9] = '\x80'; }, "order 9 128 > 127"},
        {"cell of no note", [](std::string& m) { m[770 + 260 + 3] = 0x4A; },
         "pattern 1 cell with first byte 0x4A"},
        {"sample data inside the patterns", [](std::string& m) { put16be(m, 6, 1000); },
         "sample data at 1000 inside the patterns"},
    };
    const std::string module = fixtures::pru2Module(2);
    const formats::Format& pru2 = formats::formatOf(Kind::PRU2);
    const formats::MemorySource whole(module);
    ASSERT_EQ(formats::examine(pru2, whole, 0).verdict, Verdict::Exact);
    for (const Case& c : cases) {
        std::string broken = module;
        c.breakIt(broken);
        const formats::MemorySource source(broken);
        const auto e = formats::examine(pru2, source, 0);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << c.what;
        EXPECT_EQ(e.reason, c.reason) << c.what;
    }
    // Sample data stored 100 bytes after the patterns (and so 100 bytes more in all): the
    // offset names the end.
    std::string later = module;
    later.insert(770 + 2 * 260, 100, '\0');
    put16be(later, 6, 770 + 2 * 260 + 100);
    const formats::MemorySource source(later);
    const auto e = formats::examine(pru2, source, 0);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, later.size());
    // Cut inside the second pattern: the zeros read past the end are not taken for cells that
    // run into the sample data.
    const std::string cut = module.substr(0, 770 + 260 + 100);
    const formats::MemorySource cutSource(cut);
    const auto truncated = formats::examine(pru2, cutSource, 0);
    EXPECT_EQ(truncated.verdict, Verdict::Truncated) << truncated.reason;
    EXPECT_EQ(truncated.length, module.size());
}

}  // namespace
