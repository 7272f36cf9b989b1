// The packed ProTracker variants that games use: what makes a header implausible, and the
// fields that decide where a module ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/module_fixtures.hpp"
#include "support/packers_fixtures.hpp"

namespace {

using formats::Kind;
using formats::Verdict;

formats::Examination examineAs(Kind kind, const std::string& input) {
    const formats::MemorySource source(input);
    return formats::examine(formats::formatOf(kind), source, 0);
}

void put16be(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

void put32be(std::string& s, std::size_t at, std::uint32_t v) {
    put16be(s, at, v >> 16);
    put16be(s, at + 2, v & 0xFFFF);
}

struct BrokenField {
    const char* what;
    void (*breakIt)(std::string&);
    const char* reason;
};

void expectEachImplausible(Kind kind, const std::string& module, const BrokenField* cases,
                           std::size_t count) {
    ASSERT_EQ(examineAs(kind, module).verdict, Verdict::Exact);
    for (std::size_t i = 0; i < count; ++i) {
        std::string broken = module;
        cases[i].breakIt(broken);
        const auto e = examineAs(kind, broken);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << cases[i].what;
        EXPECT_EQ(e.reason, cases[i].reason) << cases[i].what;
    }
}

// The Player 4.0 with two positions and two samples: the sample headers at 20 and 36, the
// track table at 52 (16 bytes, then 0xFFFF at 68), the tracks from 70, the samples from 86.
TEST(P4x, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    const BrokenField cases[] = {
        {"song length 0", [](std::string& m) { m[5] = 0; }, "song length 0 not in 1-127"},
        {"32 samples", [](std::string& m) { m[6] = 32; }, "sample count 32 not in 1-31"},
        {"track table in the header", [](std::string& m) { put32be(m, 12, 0); },
         "track table address 0 inside the header"},
        {"track data in the table", [](std::string& m) { put32be(m, 8, 60); },
         "track data address 60 inside the track table"},
        {"sample data before the tracks", [](std::string& m) { put32be(m, 16, 10); },
         "sample data address 10 before the track data"},
        {"table without its end", [](std::string& m) { m[68] = 0; },
         "no 0xFFFF after the track table at 68"},
        {"track in the sample data", [](std::string& m) { put16be(m, 52 + 6, 0x100); },
         "track 3 inside the sample data"},
        {"volume over 64", [](std::string& m) { put16be(m, 50, 65); }, "sample 2 volume 65 > 64"},
        {"finetune off the steps of 74", [](std::string& m) { put16be(m, 48, 75); },
         "sample 2 finetune 75 not a multiple of 74"},
        {"finetune over 15 steps", [](std::string& m) { put16be(m, 48, 16 * 74); },
         "sample 2 finetune 1184 > 1110"},
        {"length of 64 KiB", [](std::string& m) { put16be(m, 40, 0x8000); },
         "sample 2 length 32768 > 32767"},
        {"sample before the first", [](std::string& m) { put32be(m, 20, 4); },
         "sample 2 stored before the first sample"},
        {"loop before its sample", [](std::string& m) { put32be(m, 36, 100), put32be(m, 42, 0); },
         "sample 2 loop before the sample"},
    };
    expectEachImplausible(Kind::P4X,
                          fixtures::p4xModule({.tag = "P40B", .positions = 2, .samples = 2}), cases,
                          std::size(cases));
}

// Where a P4x module ends: its addresses may be those of the module in memory, its samples
// may share data, and 4.1 keeps the volume and finetune the other way round.
TEST(P4x, TheAddressesAndTheFurthestSampleDecideTheEnd) {
    // Saved at 0x20000 in memory: every address is off by that much, the end is the same.
    const std::string moved = fixtures::p4xModule({.positions = 2, .samples = 2, .base = 0x20000});
    auto e = examineAs(Kind::P4X, moved);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, moved.size());

    // Sample 2 stored after sample 1's 1000 bytes, 100 words long: the end moves past it, and
    // not by the sum of the lengths where samples share data.
    std::string later = fixtures::p4xModule({.positions = 2, .samples = 3});
    put32be(later, 36, 1000);
    put32be(later, 42, 1000);
    put16be(later, 40, 100);
    later.append(200, '\x10');
    e = examineAs(Kind::P4X, later);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, later.size());
    const std::string cut = later.substr(0, later.size() - 50);
    e = examineAs(Kind::P4X, cut);
    EXPECT_EQ(e.verdict, Verdict::Truncated);
    EXPECT_EQ(e.length, later.size());

    // The 4.1 header read as 4.0: sample 1's volume 64 stands where 4.0 keeps the finetune.
    std::string v41 = fixtures::p4xModule({.tag = "P41A", .positions = 1, .samples = 2});
    ASSERT_EQ(examineAs(Kind::P4X, v41).verdict, Verdict::Exact);
    v41.replace(0, 4, "P40A");
    e = examineAs(Kind::P4X, v41);
    EXPECT_EQ(e.verdict, Verdict::Implausible);
    EXPECT_EQ(e.reason, "sample 1 finetune 64 not a multiple of 74");
}

// Images Music System with two patterns and two samples: sample i's header at 20 + 30 * i, the
// song length at 950, the orders from 952, the offset of the sample data at 1080, the patterns
// of 768 bytes from 1084.
TEST(Ims, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    constexpr std::size_t s1 = 20, s2 = 20 + 30, s31 = 20 + 30 * 30;
    const BrokenField cases[] = {
        {"control byte in the title", [](std::string& m) { m[3] = 0x07; },
         "title with 1 control bytes"},
        {"control byte in a name", [](std::string& m) { m[s2 + 1] = 0x01; },
         "sample 2 name with 1 control bytes"},
        {"finetune byte set", [](std::string& m) { m[20 + 30 * 4 + 24] = 1; },
         "sample 5 finetune byte 1 > 0"},
        {"volume over 64", [](std::string& m) { m[s1 + 25] = 65; }, "sample 1 volume 65 > 64"},
        {"length over 64 KiB", [](std::string& m) { put16be(m, s31 + 22, 0x8001); },
         "sample 31 length in words 32769 > 32768"},
        {"loop past the sample", [](std::string& m) { put16be(m, s2 + 26, 301); },
         "sample 2 loop start in words 301 > 300"},
        {"no sample data",
         [](std::string& m) {
             put16be(m, s1 + 22, 0), put16be(m, s2 + 22, 0), put16be(m, s2 + 26, 0);
         },
         "no sample has data"},
        {"song length 0", [](std::string& m) { m[950] = 0; }, "song length 0 not in 1-128"},
        {"restart past the song", [](std::string& m) { m[951] = 3; }, "restart position 3 > 2"},
        {"sample data off the pattern steps",
         [](std::string& m) { put32be(m, 1080, 1084 + 768 * 2 + 1); },
         "sample data at 2621: not 1084 plus 768 bytes per pattern"},
        {"sample data with no pattern", [](std::string& m) { put32be(m, 1080, 1084); },
         "sample data at 1084: not 1084 plus 768 bytes per pattern"},
        {"sample data after 129 patterns",
         [](std::string& m) { put32be(m, 1080, 1084 + 768 * 129); },
         "sample data at 100156: not 1084 plus 768 bytes per pattern"},
        {"order past the patterns", [](std::string& m) { m[952 + 100] = 2; }, "order 100 2 > 1"},
        {"note 50", [](std::string& m) { m[1084 + 768 + 3 * 7] = 50; },
         "pattern 1 cell with first byte 0x32"},
        {"sample 32 and up", [](std::string& m) { m[1084 + 3 * 5] = '\xBF'; },
         "pattern 0 cell with first byte 0xBF"},
    };
    expectEachImplausible(Kind::IMS,
                          fixtures::imsModule({.title = "BROKEN", .patterns = 2, .loops = true}),
                          cases, std::size(cases));
}

// The offset of the sample data, not the orders, says how many patterns are stored.
TEST(Ims, TheSampleDataOffsetDecidesThePatternsStored) {
    std::string module = fixtures::imsModule({.patterns = 3});
    module[950] = 1;                  // the song plays pattern 0 alone
    module.replace(952, 3, 3, '\0');  // every order names it
    const auto e = examineAs(Kind::IMS, module);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, module.size());
    EXPECT_EQ(e.title, "IMS FIXTURE");
    // Cut inside the third pattern: the end is still the one the offset gives.
    const auto cut = examineAs(Kind::IMS, module.substr(0, 1084 + 2 * 768 + 100));
    EXPECT_EQ(cut.verdict, Verdict::Truncated) << cut.reason;
    EXPECT_EQ(cut.length, module.size());
}

}  // namespace
