// The every-occurrence literal matcher on every filter path against a plain search of every
// position, with occurrences planted at the ends of the buffer, overlapping ones, and the rest
// of a literal lying in the padding behind the buffer.
#include "scan/literal_matcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <utility>

#include "formats/mod_tags.hpp"

namespace {

using Hits = std::vector<std::pair<std::size_t, std::size_t>>;

Hits plainSearch(const std::string& data, const std::vector<std::string>& literals) {
    Hits hits;
    for (std::size_t pos = 0; pos < data.size(); ++pos)
        for (std::size_t i = 0; i < literals.size(); ++i)
            if (data.compare(pos, literals[i].size(), literals[i]) == 0 &&
                pos + literals[i].size() <= data.size())
                hits.emplace_back(pos, i);
    return hits;
}

Hits matcherSearch(const scan::LiteralMatcher& matcher, const std::string& data,
                   const std::string& padding) {
    std::string buffer = data + padding;
    buffer.resize(data.size() + scan::LiteralMatcher::kPadding, 'M');
    Hits hits;
    matcher.forEach(buffer.data(), data.size(),
                    [&](std::size_t pos, std::size_t index) { hits.emplace_back(pos, index); });
    return hits;
}

constexpr scan::MatcherPath kPaths[] = {scan::MatcherPath::Best, scan::MatcherPath::Avx2,
                                        scan::MatcherPath::Portable};

// Every MOD tag and the other formats' magics: 60-odd literals, many of them sharing their
// first bytes.
std::vector<std::string> moduleTags() {
    std::vector<std::string> tags = {"SCRM",         "!Scream!",
                                     "BMOD2STM",     "if",
                                     "if  ",         "JN",
                                     "MTM",          "FAR\xFE",
                                     "MAS_UTrack_V", "AMF",
                                     "PSM\xFE",      "Extended Module: ",
                                     "IMPM",         std::string("\x1a\x00", 2)};
    for (const formats::ModTag& row : formats::kModTags) tags.emplace_back(row.tag);
    return tags;
}

TEST(LiteralMatcher, EveryPathFindsWhatAPlainSearchFinds) {
    std::mt19937 rng(11);
    const std::vector<std::vector<std::string>> sets = {
        moduleTags(),
        {"if", "if  ", "iff"},               // one pair, nested literals
        {"aa", "aaa", "aaaa"},               // overlapping occurrences of themselves
        {std::string(2, '\0'), "\xff\xfe"},  // bytes at both ends of the range
        {"if", "M\xe9"},                     // the top bit set in the second byte only
        {"\xe9M", "if"},                     // and in the first byte only
        {"MAS_UTrack_V", "AB"},
    };
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::vector<std::string>& literals = sets[s];
        std::string alphabet;
        for (const std::string& l : literals) alphabet += l;
        for (auto path : kPaths) {
            const scan::LiteralMatcher matcher(literals, path);
            for (int round = 0; round < 400; ++round) {
                const std::size_t length = round < 150 ? round : rng() % 5000;
                std::string data(length, '\0');
                // Mostly the literals' own bytes, so that near misses are everywhere.
                for (char& c : data)
                    c = rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng());
                for (int plant = 0; length > 0 && plant < 3; ++plant) {
                    const std::string& l = literals[rng() % literals.size()];
                    const std::size_t at = plant == 0 && length >= l.size()
                                               ? length - l.size()  // ends at the very end
                                               : rng() % length;
                    data.replace(at, std::min(l.size(), length - at), l.substr(0, length - at));
                }
                // The padding continues the buffer's end into a longer literal: it must not count.
                const std::string& tail = literals[rng() % literals.size()];
                const std::string what =
                    "set " + std::to_string(s) + " round " + std::to_string(round);
                EXPECT_EQ(matcherSearch(matcher, data, tail.substr(1)), plainSearch(data, literals))
                    << what;
            }
        }
    }
}

TEST(LiteralMatcher, RandomBytesOverManyBlocksOfGroups) {
    // A megabyte of uniform bytes: the two-byte literals occur by chance, the rest are planted.
    std::mt19937 rng(5);
    const std::vector<std::string> literals = moduleTags();
    std::string data(1 << 20, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    for (int plant = 0; plant < 500; ++plant) {
        const std::string& l = literals[rng() % literals.size()];
        data.replace(rng() % (data.size() - l.size()), l.size(), l);
    }
    const Hits want = plainSearch(data, literals);
    ASSERT_GT(want.size(), 500u);
    for (auto path : kPaths)
        EXPECT_EQ(matcherSearch(scan::LiteralMatcher(literals, path), data, ""), want);
}

TEST(LiteralMatcher, SameLiteralTwiceIsReportedUnderBothIndexes) {
    const scan::LiteralMatcher matcher({"SCRM", "MTM", "SCRM"});
    EXPECT_EQ(matcherSearch(matcher, "xxSCRMxMTMTM", ""), (Hits{{2, 0}, {2, 2}, {7, 1}, {9, 1}}));
    EXPECT_EQ(matcher.longest(), 4u);
}

TEST(LiteralMatcher, ShortBuffersAndEmptySets) {
    const scan::LiteralMatcher matcher({"ab", "abc"});
    EXPECT_EQ(matcherSearch(matcher, "", ""), Hits{});
    EXPECT_EQ(matcherSearch(matcher, "a", "bc"), Hits{});
    EXPECT_EQ(matcherSearch(matcher, "ab", "c"), (Hits{{0, 0}}));
    EXPECT_EQ(matcherSearch(scan::LiteralMatcher({}), "abc", ""), Hits{});
    EXPECT_EQ(scan::LiteralMatcher({}).longest(), 0u);
}

TEST(LiteralMatcher, LiteralShorterThanTwoBytesIsRefused) {
    EXPECT_THROW(scan::LiteralMatcher({"ab", "x"}), std::invalid_argument);
    EXPECT_THROW(scan::LiteralMatcher({""}), std::invalid_argument);
}

}  // namespace

namespace {

// An onHit that returns false ends the search there: on every path, the hits seen are the
// first ones of the whole list, the last of them the one that said stop.
TEST(LiteralMatcher, AHitThatSaysStopEndsTheSearch) {
    const std::vector<std::string> literals = moduleTags();
    std::string data;
    for (int i = 0; i < 2000; ++i) data += (i % 3 == 0 ? "if" : i % 3 == 1 ? "M.K." : "SCRM");
    std::string buffer = data;
    buffer.resize(data.size() + scan::LiteralMatcher::kPadding, 'M');
    for (const scan::MatcherPath path : kPaths) {
        const scan::LiteralMatcher matcher(literals, path);
        const Hits all = matcherSearch(matcher, data, "");
        ASSERT_GT(all.size(), 1000U);
        for (const std::size_t stopAt : {std::size_t{0}, std::size_t{1}, all.size() / 2}) {
            Hits seen;
            matcher.forEach(buffer.data(), data.size(), [&](std::size_t pos, std::size_t index) {
                seen.emplace_back(pos, index);
                return seen.size() <= stopAt;
            });
            ASSERT_EQ(seen.size(), stopAt + 1);
            EXPECT_TRUE(std::equal(seen.begin(), seen.end(), all.begin()));
        }
    }
}

}  // namespace
