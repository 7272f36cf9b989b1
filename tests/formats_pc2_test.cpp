// The PC tracker kinds of the second group: the fields that tell a stray signature from a module,
// and each format's own edge cases. What holds for every kind (exact in junk, cut at the end,
// hostile bytes, the players) is checked on their catalogue rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/examiners.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/module_fixtures.hpp"
#include "support/pc2_fixtures.hpp"

namespace {

using formats::Verdict;

std::string le16(unsigned v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string le32(std::uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
std::string byte(unsigned v) {
    return std::string(1, static_cast<char>(v));
}

formats::Examination examineIn(formats::Kind kind, const std::string& module) {
    const std::string input = fixtures::filler(64, 7) + module + fixtures::filler(64, 8);
    const formats::MemorySource source(input);
    return formats::examine(formats::formatOf(kind), source, 64);
}

// One field broken in an otherwise good module: the hit becomes implausible, for that reason.
struct Broken {
    const char* name;
    formats::Kind kind;
    std::string module;
    std::size_t at;
    std::string bytes;
    std::string reason;  // a part of the reason given
};

TEST(Pc2Formats, RegisteredForTheBatchCommandAloneByNameAndExtension) {
    struct Row {
        formats::Kind kind;
        const char* name;
        const char* ext;
    };
    for (const Row& r : {Row{formats::Kind::ASYLUM, "ASYLUM", "amf"}}) {
        const formats::Format& f = formats::formatOf(r.kind);
        EXPECT_EQ(f.name, r.name);
        EXPECT_EQ(f.ext, r.ext);
        EXPECT_FALSE(formats::inInteractiveScan(r.kind)) << r.name;
    }
}

std::vector<Broken> brokenModules() {
    using formats::Kind;
    const std::string asylum = fixtures::asylumModule(2, 2);
    constexpr std::size_t kAsySample = 294;
    return {
        {"asylum signature", Kind::ASYLUM, asylum, 23, "2", "no ASYLUM signature"},
        {"asylum samples", Kind::ASYLUM, asylum, 34, byte(65), "sample count 65 > 64"},
        {"asylum no patterns", Kind::ASYLUM, asylum, 35, byte(0), "pattern count 0 not in 1-255"},
        {"asylum no orders", Kind::ASYLUM, asylum, 36, byte(0), "song length 0 not in 1-255"},
        {"asylum order", Kind::ASYLUM, asylum, 38 + 1, byte(2), "order 1 names pattern 2 of 2"},
        {"asylum finetune", Kind::ASYLUM, asylum, kAsySample + 37 + 22, byte(16),
         "sample 2 finetune 16 > 15"},
        {"asylum volume", Kind::ASYLUM, asylum, kAsySample + 23, byte(65),
         "sample 1 volume 65 > 64"},
        {"asylum length", Kind::ASYLUM, asylum, kAsySample + 25, le32(0x7F000000),
         "sample 1 length 2130706432 > 16777216"},
    };
}

TEST(Pc2Formats, ABrokenFieldMakesTheHitImplausibleAndSaysWhy) {
    for (Broken b : brokenModules()) {
        b.module.replace(b.at, b.bytes.size(), b.bytes);
        const auto e = examineIn(b.kind, b.module);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << b.name << ": " << e.reason;
        EXPECT_NE(e.reason.find(b.reason), std::string::npos) << b.name << ": " << e.reason;
    }
}

// The sample table holds 64 headers whatever the count: only the first `count` name data, and
// junk in the slots after them changes nothing.
TEST(Pc2Formats, AsylumCountsOnlyTheSamplesItsCountNames) {
    std::string module = fixtures::asylumModule(1, 1);
    module.replace(294 + 37 * 5 + 25, 4, le32(0x00FFFFFF));  // an unused slot's length
    module.replace(294 + 37 * 9 + 23, 1, byte(0xEE));        // and volume
    const auto e = examineIn(formats::Kind::ASYLUM, module);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, module.size());
}

// An input that ends inside the sample table reads the lengths after it as zero: the module is
// truncated, its length only a minimum.
TEST(Pc2Formats, AsylumCutInsideItsSampleTableIsAtLeastTruncated) {
    const std::string module = fixtures::asylumModule(1, 2);
    const std::string input = fixtures::filler(64, 7) + module.substr(0, 294 + 37 + 30);
    const formats::MemorySource source(input);
    const auto e = formats::examine(formats::formatOf(formats::Kind::ASYLUM), source, 64);
    EXPECT_EQ(e.verdict, Verdict::Truncated);
    EXPECT_EQ(e.bound, formats::Bound::AtLeast);
    EXPECT_NE(e.reason.find("at least"), std::string::npos) << e.reason;
}

}  // namespace
