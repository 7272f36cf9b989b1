// The Amiga kinds of group amiga1 on modules built byte by byte: the fields that turn a stray
// signature into an implausible hit (each with its reason), and what each format's own layout
// decides about its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/examiners.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/amiga1_fixtures.hpp"
#include "support/module_fixtures.hpp"

namespace {

using formats::Verdict;

std::string describe(const formats::Examination& e) {
    return std::string(formats::verdictName(e.verdict)) + " " + std::to_string(e.length) + " (" +
           e.reason + ")";
}

// One field broken in an otherwise good module: the hit becomes implausible, for that reason,
// and the kind's cheap first check (where it has one) does not keep it from being examined
// unless the examiner rejects it too.
struct Broken {
    const char* name;
    formats::Kind kind;
    std::string module;
    std::size_t at;
    std::string bytes;
    std::string reason;  // a part of the reason given
};

std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (const unsigned v : values) s += static_cast<char>(v);
    return s;
}

std::vector<Broken> brokenModules() {
    using formats::Kind;
    const std::string ice = fixtures::iceModule();
    const std::string sfx = fixtures::sfxModule(), sfx2 = fixtures::sfxModule(31);
    const std::string digi = fixtures::digiModule();
    const std::string dsym = fixtures::dsymModule();  // sample 1's packing byte at 644
    // The music at 20: instruments at 32, songs at 66, patterns at 104.
    const std::string abk = fixtures::abkModule();
    return {
        {"ice tag", Kind::ICE, ice, 1464, "IT11", "unknown tag \"IT11\""},
        {"ice no orders", Kind::ICE, ice, 950, bytes({0}), "song length 0 not in 1-128"},
        {"ice too many orders", Kind::ICE, ice, 950, bytes({129}), "song length 129 not in 1-128"},
        {"ice no tracks", Kind::ICE, ice, 951, bytes({0}), "track count 0 not in 1-255"},
        {"ice order past the tracks", Kind::ICE, ice, 952 + 3, bytes({2}),
         "order 0 names track 2 of 2"},
        {"ice finetune", Kind::ICE, ice, 20 + 30 * 4 + 24, bytes({16}),
         "sample 5 finetune 16 > 15"},
        {"ice volume", Kind::ICE, ice, 20 + 24 + 1, bytes({65}), "sample 1 volume 65 > 64"},
        {"sfx sample length", Kind::SFX, sfx, 0, bytes({0, 2, 0, 1}),
         "sample 1 length 131073 > 131072"},
        {"sfx 2.0 last sample length", Kind::SFX, sfx2, 4 * 30, bytes({0x40, 0, 0, 0}),
         "sample 31 length 1073741824 > 131072"},
        {"sfx tag", Kind::SFX, sfx2, 124, "SO32", "no \"SONG\" at 60 nor \"SO31\" at 124"},
        {"sfx tempo delay", Kind::SFX, sfx, 64, bytes({0, 177}),
         "tempo delay 177 not in 178-65535"},
        {"sfx volume", Kind::SFX, sfx, 80 + 30 * 14 + 25, bytes({65}), "sample 15 volume 65 > 64"},
        {"sfx no orders", Kind::SFX, sfx, 530, bytes({0}), "song length 0 not in 1-128"},
        {"sfx 2.0 too many orders", Kind::SFX, sfx2, 1074, bytes({129}),
         "song length 129 not in 1-128"},
        {"sfx order", Kind::SFX, sfx, 532, bytes({128}), "order 0 names pattern 128"},
        {"digi magic without its NUL", Kind::DIGI, digi, 19, " ",
         "no \"DIGI Booster module\" and a NUL at 0"},
        {"digi no channels", Kind::DIGI, digi, 25, bytes({0}), "channel count 0 not in 1-8"},
        {"digi nine channels", Kind::DIGI, digi, 25, bytes({9}), "channel count 9 not in 1-8"},
        {"digi orders", Kind::DIGI, digi, 47, bytes({128}), "order count 129 not in 1-128"},
        {"digi order past the patterns", Kind::DIGI, digi, 48, bytes({1}),
         "order 0 names pattern 1 of 1"},
        {"digi volume", Kind::DIGI, digi, 548 + 30, bytes({65}), "sample 31 volume 65 > 64"},
        {"digi packed size below the masks", Kind::DIGI, digi, 1572, bytes({0, 63}),
         "pattern 0 packed size 63"},
        {"digi packed size between cells", Kind::DIGI, digi, 1572, bytes({0, 66}),
         "pattern 0 packed size 66"},
        {"dsym magic", Kind::DSYM, dsym, 7, bytes({0x0C}), "no Digital Symphony magic at 0"},
        {"dsym version", Kind::DSYM, dsym, 8, bytes({2}), "version 2 > 1"},
        {"dsym no channels", Kind::DSYM, dsym, 9, bytes({0}), "channel count 0 not in 1-8"},
        {"dsym orders", Kind::DSYM, dsym, 10, bytes({0x01, 0x10}), "order count 4097 > 4096"},
        {"dsym tracks", Kind::DSYM, dsym, 12, bytes({0x01, 0x10}), "track count 4097 > 4096"},
        {"dsym order past the tracks", Kind::DSYM, dsym, 105 + 2, bytes({5, 0}),
         "order 0 names track 5 of 2"},
        {"dsym sequence packing", Kind::DSYM, dsym, 104, bytes({2}), "sequence packing 2"},
        {"dsym track packing", Kind::DSYM, dsym, 113, bytes({7}), "track chunk packing 7"},
        {"dsym sample packing", Kind::DSYM, dsym, 644, bytes({6}), "sample 1 packing 6"},
        {"abk bank name", Kind::ABK, abk, 12, "Samples ", "bank name is not \"Music   \""},
        {"abk bank number", Kind::ABK, abk, 4, bytes({0, 16}), "bank number 16 not in 1-15"},
        {"abk memory type", Kind::ABK, abk, 6, bytes({0, 2}), "memory type 2 > 1"},
        {"abk short bank", Kind::ABK, abk, 8, bytes({0x80, 0, 0, 19}),
         "bank length 19 leaves no room for the music"},
        {"abk instruments outside", Kind::ABK, abk, 20, bytes({0, 0x10, 0, 0}),
         "instruments at 1048576 outside the bank's 1106 bytes"},
        {"abk songs inside the offsets", Kind::ABK, abk, 24, bytes({0, 0, 0, 4}),
         "songs at 4 outside"},
        {"abk no instruments", Kind::ABK, abk, 32, bytes({0, 0}),
         "instrument count 0 not in 1-255"},
        {"abk sample past the bank", Kind::ABK, abk, 34 + 14, bytes({0x7F, 0xFF}),
         "instrument 1 sample ends at 65640, outside the bank's 1106 bytes"},
        {"abk no songs", Kind::ABK, abk, 66, bytes({0, 0}), "song count 0"},
        {"abk patterns overrun", Kind::ABK, abk, 104, bytes({0xFF, 0xFF}),
         "pattern count 65535 overruns the bank"},
        {"digi packed size past 8 channels", Kind::DIGI, digi, 1572, bytes({0x08, 0x44}),
         "pattern 0 packed size 2116"},
    };
}

TEST(Amiga1Formats, ABrokenFieldMakesTheHitImplausibleAndSaysWhy) {
    for (Broken b : brokenModules()) {
        b.module.replace(b.at, b.bytes.size(), b.bytes);
        const std::string input = fixtures::filler(64, 7) + b.module + fixtures::filler(64, 8);
        const formats::MemorySource source(input);
        const formats::Format& format = formats::formatOf(b.kind);
        const auto e = format.examine(source, 64);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << b.name << ": " << describe(e);
        EXPECT_NE(e.reason.find(b.reason), std::string::npos) << b.name << ": " << e.reason;
    }
}

// The end of a track-based module: the stored tracks, however many orders name them, then the
// samples; order entries past the song length are not read.
TEST(Amiga1Formats, IceEndsAfterItsStoredTracksWhateverTheOrdersRepeat) {
    const std::string once = fixtures::iceModule("ONCE", "IT10", 1, 100);
    const std::string many = fixtures::iceModule("MANY", "IT10", 100, 100);
    EXPECT_EQ(once.size(), many.size());
    std::string stale = once;
    stale[952 + 4 * 5] = static_cast<char>(0xFF);  // an entry of an order past the song's end
    for (const std::string& module : {once, many, stale}) {
        const std::string input = module + fixtures::filler(300, 4);
        const formats::MemorySource source(input);
        const auto e = formats::examineIce(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Exact) << describe(e);
        EXPECT_EQ(e.length, 1468 + 2 * 256 + 200u) << describe(e);
    }
    // Cut inside the tracks, before any sample byte: truncated by the tracks and samples missing.
    const std::string cut = once.substr(0, 1468 + 100);
    const formats::MemorySource source(cut);
    const auto e = formats::examineIce(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Truncated) << describe(e);
    EXPECT_EQ(e.length, once.size());
}

// SoundFX stores the patterns up to the highest that the song's orders name, whatever the order
// list holds past the song's end; 2.0 has four bytes more before them.
TEST(Amiga1Formats, SfxEndsAfterTheHighestPatternOfTheSong) {
    struct Case {
        const char* what;
        std::string module;
        std::uint64_t length;
    };
    std::string stale = fixtures::sfxModule(15, 2, 2, 100);
    stale[532 + 5] = 90;  // an order past the song's end
    const std::vector<Case> cases{
        {"1.x, patterns 0 and 1", fixtures::sfxModule(15, 2, 2, 100), 660 + 2 * 1024 + 100},
        {"1.x, an order past the song", stale, 660 + 2 * 1024 + 100},
        {"1.x, pattern 0 repeated", fixtures::sfxModule(15, 9, 1, 100), 660 + 1024 + 100},
        {"2.0, patterns 0 to 2", fixtures::sfxModule(31, 3, 3, 100), 1208 + 3 * 1024 + 100},
    };
    for (const Case& c : cases) {
        const std::string input = c.module + fixtures::sfxModule();
        const formats::MemorySource source(input);
        const auto e = formats::examineSfx(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Exact) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.length) << c.what;
        EXPECT_EQ(e.length, c.module.size()) << c.what;
    }
}

// A DigiBooster pattern takes its stored size when packed, 64 rows of every channel when not: the
// same header ends elsewhere by that flag alone.
TEST(Amiga1Formats, DigiPatternsEndByTheirPackedSizeOrTheirChannels) {
    struct Case {
        const char* what;
        std::string module;
        std::uint64_t length;
    };
    const std::vector<Case> cases{
        {"packed, 4 channels", fixtures::digiModule("P4", true, 4, 2),
         1572 + (2 + 64 + 4) + (2 + 64) + 1000},
        {"packed, 8 channels", fixtures::digiModule("P8", true, 8, 2),
         1572 + (2 + 64 + 4) + (2 + 64) + 1000},
        {"unpacked, 4 channels", fixtures::digiModule("U4", false, 4, 2), 1572 + 2 * 1024 + 1000},
        {"unpacked, 1 channel", fixtures::digiModule("U1", false, 1, 3), 1572 + 3 * 256 + 1000},
    };
    for (const Case& c : cases) {
        const std::string input = c.module + fixtures::digiModule("NEXT");
        const formats::MemorySource source(input);
        const auto e = formats::examineDigi(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Exact) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.length) << c.what;
        EXPECT_EQ(e.length, c.module.size()) << c.what;
    }
}

// A Digital Symphony stream has no size of its own: it ends where its decoder stops reading,
// rounded up to 4 bytes from its first.
TEST(Amiga1Formats, DsymPackedStreamsEndWhereTheirDecoderStops) {
    const std::string stored = fixtures::dsymModule();
    const std::string head = stored.substr(0, 644);  // up to sample 1's packing byte
    std::string shorter = head;                      // sample 1 of 998 points, not 1000
    shorter[18] = static_cast<char>(499 & 0xFF);
    shorter[19] = static_cast<char>(499 >> 8);
    // Sigma-delta (packing 4): a run length byte, the first point in 8 bits, then points of 8 bits
    // with the top bit set, which keep the width.
    const auto sigmaDelta = [](std::size_t points) {
        std::string s(1, '\x10');
        s += '\x40';
        for (std::size_t i = 1; i < points; ++i) s += '\x81';
        return s;
    };
    struct Case {
        const char* what;
        std::string module;
        std::uint64_t length;
    };
    // 1000 points take 1000 bytes after the run length byte; 998 take 998, rounded up to 1000.
    const std::vector<Case> cases{
        {"sigma-delta, 1000 points", head + '\x04' + sigmaDelta(1000), 645 + 1 + 1000},
        {"sigma-delta, 998 points", shorter + '\x04' + sigmaDelta(998) + std::string(2, '\0'),
         645 + 1 + 1000},
        // Of 1000 points, the first alone: a zero at 8 bits widens to 9, a zero at 9 ends the
        // stream: 8 + 8 + 9 bits, 4 bytes.
        {"sigma-delta, ended early", head + '\x05' + std::string("\x10\x40\0\0\0", 5), 645 + 1 + 4},
        {"lzw", head + '\x01' + fixtures::dsymLzw(std::string(1000, '\x11')),
         645 + fixtures::dsymLzw(std::string(1000, '\x11')).size()},
        // Without the end code the stream ends at the code read once its 1000 bytes are whole: the
        // lengths of the dictionary's strings decide where that is.
        {"lzw without an end code",
         head + '\x01' + fixtures::dsymLzw(std::string(1000, '\x11'), false),
         645 + fixtures::dsymLzw(std::string(1000, '\x11'), false).size()},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.module.size(), c.length) << c.what;
        const std::string input = c.module + fixtures::filler(500, 3);
        const formats::MemorySource source(input);
        const auto e = formats::examineDsym(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Exact) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.length) << c.what;
    }
    // An LZW stream that the input's end cuts: the module ends at least past it.
    const std::string packed = fixtures::dsymModule("PACKED", true);
    const std::string cut = packed.substr(0, packed.size() - 300);
    const formats::MemorySource source(cut);
    const auto e = formats::examineDsym(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Truncated) << describe(e);
    EXPECT_EQ(e.bound, formats::Bound::AtLeast);
    EXPECT_NE(e.reason.find("at least"), std::string::npos) << e.reason;
}

// An AMOS bank ends where its length says, whatever its flag bits, bytes after the music
// included.
TEST(Amiga1Formats, AbkEndsAfterItsBankLength) {
    const std::string bank = fixtures::abkModule("PADDED");
    const auto withLength = [&](std::uint32_t field, std::size_t padding) {
        std::string b = bank + std::string(padding, '\x55');
        for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(field >> (24 - 8 * i));
        return b;
    };
    const std::uint32_t length = static_cast<std::uint32_t>(bank.size() - 12);
    for (const std::uint32_t flags : {0u, 0x40000000u, 0x80000000u, 0x30000000u}) {
        for (const std::size_t padding : {std::size_t{0}, std::size_t{100}}) {
            const std::string b =
                withLength(flags | static_cast<std::uint32_t>(length + padding), padding);
            const std::string input = b + fixtures::abkModule("NEXT");
            const formats::MemorySource source(input);
            const auto e = formats::examineAbk(source, 0);
            EXPECT_EQ(e.verdict, Verdict::Exact) << flags << " " << padding << ": " << describe(e);
            EXPECT_EQ(e.length, b.size()) << flags << " " << padding;
            EXPECT_EQ(e.title, "PADDED");
        }
    }
}

}  // namespace
