// The MOD tags as one table: every row is a signature of the registry, its module is measured
// exactly (with the channels and quirks of its row) in junk, alone and inside a package; the
// range check that writes its own reasons; the 8-channel "M.K." told by the size of its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/examiners.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "formats/mod_tags.hpp"
#include "formats/outcome.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"

namespace {

using formats::Kind;
using formats::kModTags;
using formats::ModQuirk;
using formats::Verdict;

formats::Examination examineMod(std::string_view bytes, std::uint64_t start) {
    const formats::MemorySource source(bytes);
    return formats::examine(formats::formatOf(Kind::MOD), source, start);
}

std::string describe(const formats::Examination& e) {
    return std::string(formats::verdictName(e.verdict)) + " " + std::to_string(e.length) + " (" +
           e.reason + ")";
}

// The bytes a module of the row's tag takes, from the layout: header, the tag's extra word,
// one pattern of 64 rows of 4-byte cells per channel, the 1000-byte sample.
std::size_t expectedSize(const formats::ModTag& row) {
    return 1084 + (row.quirk == ModQuirk::ExtraHeaderWord ? 4 : 0) + 64 * 4 * row.channels + 1000;
}

TEST(ModTags, TheRegistrySearchesForEveryTagOfTheTableAndNoOther) {
    const auto signatures = formats::formatOf(Kind::MOD).signatures;
    ASSERT_EQ(signatures.size(), kModTags.size());
    for (std::size_t i = 0; i < kModTags.size(); ++i) {
        EXPECT_EQ(signatures[i].bytes, kModTags[i].tag);
        EXPECT_EQ(signatures[i].headerOffset, 1080) << kModTags[i].tag;
        EXPECT_EQ(formats::findModTag(kModTags[i].tag), &kModTags[i]);
    }
    for (const char* other : {"M.K", "XXXX", "0CHN", "33CH", "FA05", "TDZ5", "CD71", "m.k."})
        EXPECT_EQ(formats::findModTag(other), nullptr) << other;
}

TEST(ModTags, EachTagsModuleEndsExactlyInJunkAndAlone) {
    for (const formats::ModTag& row : kModTags) {
        const std::string tag(row.tag);
        const std::string module = fixtures::modModule("TAG " + tag, tag);
        ASSERT_EQ(module.size(), expectedSize(row)) << tag;
        for (const std::size_t before : {0u, 777u}) {
            const std::string input =
                fixtures::filler(before, 3) + module + fixtures::filler(999, 4);
            const auto e = examineMod(input, before);
            EXPECT_EQ(e.verdict, Verdict::Exact) << tag << " at " << before << ": " << describe(e);
            EXPECT_EQ(e.length, module.size()) << tag << " at " << before;
            EXPECT_EQ(e.title, "TAG " + tag);
        }
        const auto alone = examineMod(module, 0);
        EXPECT_EQ(alone.verdict, Verdict::Exact) << tag << ": " << describe(alone);
        EXPECT_EQ(alone.length, module.size()) << tag;
        // Cut short, the same length is given, and so is the shortfall.
        const auto cut = examineMod(module.substr(0, module.size() - 10), 0);
        EXPECT_EQ(cut.verdict, Verdict::Truncated) << tag << ": " << describe(cut);
        EXPECT_EQ(cut.length, module.size()) << tag;
    }
}

TEST(ModTags, AFinetuneByteOver15IsDataUnderTheHisMastersNoiseTagsOnly) {
    for (const formats::ModTag& row : kModTags) {
        const std::string tag(row.tag);
        std::string module = fixtures::modModule("FINE", tag);
        module[20 + 30 + 24] = '\x31';  // sample 2's finetune byte
        const auto e = examineMod(module, 0);
        if (row.quirk == ModQuirk::FinetuneIsData) {
            EXPECT_EQ(e.verdict, Verdict::Exact) << tag << ": " << describe(e);
            EXPECT_TRUE(formats::formatOf(Kind::MOD).mayBeModule(formats::MemorySource(module), 0));
        } else {
            EXPECT_EQ(e.verdict, Verdict::Implausible) << tag;
            EXPECT_EQ(e.reason, "sample 2 finetune 49 > 15") << tag;
        }
        // The volume is a volume whatever the tag.
        module[20 + 25] = '\x41';
        EXPECT_EQ(examineMod(module, 0).reason, "sample 1 volume 65 > 64") << tag;
    }
}

TEST(ModTags, EachTagsModuleInsideAPackageIsItsMusic) {
    for (const formats::ModTag& row : kModTags) {
        const std::string module = fixtures::modModule("INNER", row.tag);
        const std::string package = fixtures::umxPackage(module, "Song");
        const std::string input = fixtures::filler(300, 2) + package + fixtures::filler(99, 3);
        const formats::MemorySource source(input);
        const auto e = formats::examineUmx(source, 300);
        ASSERT_EQ(e.verdict, Verdict::Exact) << row.tag << ": " << e.reason;
        ASSERT_TRUE(e.inner.has_value()) << row.tag;
        EXPECT_EQ(e.inner->kind, Kind::MOD) << row.tag;
        EXPECT_EQ(e.inner->length, module.size()) << row.tag;
    }
}

TEST(ModTags, AnMkModuleOfEightChannelsIsToldByTheSizeOfItsInput) {
    const std::string eight = fixtures::modEightChannelsTaggedMk();
    const std::size_t asFourChannels = eight.size() - 2 * 64 * 4 * 4;
    // The first two 4-channel patterns of the 8-channel module, then its sample data.
    const std::string fourChannels =
        eight.substr(0, 1084 + 2 * 1024) + eight.substr(1084 + 2 * 2048);
    std::string silentFour = fourChannels;
    std::fill(silentFour.begin() + 1084 + 2 * 1024, silentFour.end(), '\0');
    struct Case {
        std::string what, input;
        std::uint64_t start, length;
    };
    const Case cases[] = {
        {"alone", eight, 0, eight.size()},
        // One byte of padding after it, as one tracker leaves.
        {"alone with a padding byte", eight + std::string(1, '\0'), 0, eight.size()},
        // After other data, ending where the input ends: nothing follows that could be the rest.
        {"after junk", fixtures::filler(500, 7) + eight, 500, eight.size()},
        // Anywhere else the bytes where 4 channels would put the sample data tell: here they
        // are the cells of the second 8-channel pattern.
        {"after junk with a padding byte", fixtures::filler(500, 7) + eight + std::string(1, '\0'),
         500, eight.size()},
        {"before junk", eight + fixtures::filler(2048, 7), 0, eight.size()},
        {"between junk", fixtures::filler(500, 7) + eight + fixtures::filler(2048, 7), 500,
         eight.size()},
        // The same header with 4-channel patterns: its sample data are no pattern cells.
        {"4 channels between junk",
         fixtures::filler(500, 7) + fourChannels + fixtures::filler(3000, 7), 500,
         fourChannels.size()},
        // Silent sample data reads as empty cells, but plays no note: 4 channels.
        {"4 channels, silent samples, between junk",
         fixtures::filler(500, 7) + silentFour + fixtures::filler(3000, 7), 500, silentFour.size()},
    };
    for (const Case& c : cases) {
        const auto e = examineMod(c.input, c.start);
        EXPECT_EQ(e.verdict, Verdict::Exact) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.length) << c.what;
    }
    // A sample away from the default finetune and volume, or a restart position: not the
    // converter's, 4 channels even alone.
    for (const std::size_t at : {20u + 24u, 20u + 25u, 951u}) {
        std::string changed = eight;
        changed[at] = '\x01';
        const auto e = examineMod(changed, 0);
        EXPECT_EQ(e.length, asFourChannels) << at << ": " << describe(e);
    }
    // A 4-channel "M.K." alone keeps its 4 channels.
    const std::string four = fixtures::modModule();
    EXPECT_EQ(examineMod(four, 0).length, four.size());
}

TEST(RequireRange, NothingInsideTheRangeAndAReasonFromTheSameNumbersOutside) {
    const struct {
        std::uint64_t n, lo, hi;
        const char* reason;  // none inside the range
    } cases[] = {
        {0, 0, 64, nullptr},
        {64, 0, 64, nullptr},
        {65, 0, 64, "sample count 65 > 64"},
        {212, 0, 64, "sample count 212 > 64"},
        {1, 1, 128, nullptr},
        {128, 1, 128, nullptr},
        {0, 1, 128, "sample count 0 not in 1-128"},
        {129, 1, 128, "sample count 129 not in 1-128"},
        {~std::uint64_t{0}, 0, 15, "sample count 18446744073709551615 > 15"},
    };
    for (const auto& c : cases) {
        const auto reason = formats::requireRange("sample count", c.n, c.lo, c.hi);
        if (c.reason == nullptr) {
            EXPECT_FALSE(reason.has_value()) << c.n << ": " << *reason;
        } else {
            ASSERT_TRUE(reason.has_value()) << c.n;
            EXPECT_EQ(*reason, c.reason);
        }
    }
}

}  // namespace
