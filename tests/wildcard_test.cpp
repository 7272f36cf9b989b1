#include "os/wildcard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    std::string patterns;
    std::string name;
    bool expected;
};

class PatternListMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternListMatch, MatchesAsTheFileListDoes) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(os::PatternList(c.patterns).matches(c.name), c.expected)
        << "patterns \"" << c.patterns << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternListMatch,
    ::testing::Values(
        // "*.*" lists every file, with an extension or without.
        MatchCase{"*.*", "SONG.MOD", true}, MatchCase{"*.*", "README", true},
        MatchCase{"*.*", "archive.tar.gz", true}, MatchCase{"*.*", "trailing.", true},
        // Any pattern ending in ".*" also takes names without a dot, but only those.
        MatchCase{"SONG.*", "song", true}, MatchCase{"SONG.*", "Song.xm", true},
        MatchCase{"S*.*", "sample", true}, MatchCase{"S*.*", "track", false},
        MatchCase{"SONG.*", "songs", false},
        // Case does not matter, in either the pattern or the name.
        MatchCase{"*.MOD", "song.mod", true}, MatchCase{"*.mod", "SONG.MOD", true},
        MatchCase{"*.MoD", "x.mOd", true}, MatchCase{"*.MOD", "song.mod.bak", false},
        MatchCase{"*.MOD", "MOD", false}, MatchCase{"*.MOD", "x.MOD ", false},
        // Several patterns: any one of them lists the file.
        MatchCase{"*.MOD;*.S3M", "a.s3m", true}, MatchCase{"*.MOD;*.S3M", "a.MOD", true},
        MatchCase{"*.MOD;*.S3M", "a.xm", false},
        // Empty lists and empty items match nothing; the other items still count.
        MatchCase{"", "a.mod", false}, MatchCase{";", "a.mod", false}, MatchCase{";;", "a", false},
        MatchCase{"*.MOD;", "x.mod", true}, MatchCase{";*.MOD", "x.mod", true},
        // "?" is exactly one character; a UTF-8 sequence is one character.
        MatchCase{"?.MOD", "a.mod", true}, MatchCase{"?.MOD", "ab.mod", false},
        MatchCase{"?.MOD", ".mod", false}, MatchCase{"?.mod", "\xC3\xA9.mod", true},
        MatchCase{"??.mod", "\xC3\xA9.mod", false}, MatchCase{"*?", "\xE2\x82\xAC", true},
        MatchCase{"a?c",
                  "a\xE2\x82\xAC"
                  "c",
                  true},
        // "*" runs over anything, also nothing, and backtracks.
        MatchCase{"*", "x", true}, MatchCase{"a*b*c", "aXbYbZc", true},
        MatchCase{"a*b*c", "aXbYbZ", false}, MatchCase{"*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaa", false},
        MatchCase{"**.mod", "x.mod", true},
        // Only "*" and "?" are wildcards; brackets and backslashes stand for themselves.
        MatchCase{"[a].mod", "[a].mod", true}, MatchCase{"[a].mod", "a.mod", false},
        MatchCase{"a\\b.mod", "a\\b.mod", true}, MatchCase{"a\\*", "a\\xyz", true},
        // Names with spaces and control characters match like any other.
        MatchCase{"* *.mod", "my song.mod", true}, MatchCase{"*.mod", "tab\tname.mod", true},
        MatchCase{"?.mod", "\x01.mod", true},
        // Case is folded for ASCII letters only.
        MatchCase{"\xC3\xA4"
                  "b.mod",
                  "\xC3\x84"
                  "B.MOD",
                  false},
        MatchCase{"\xC3\xA4"
                  "b.mod",
                  "\xC3\xA4"
                  "B.MOD",
                  true}));

}  // namespace
