// The Amiga kinds of this group (Quadra Composer EMOD, ProTracker 3.6 MODL, the MED files before
// MMD, Megatracker, Symphonie, Archimedes Tracker, Fuchs Tracker): the broken fields that make a
// hit implausible, each with its reason, and the cuts and size readings of their own layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/amiga2_fixtures.hpp"
#include "support/module_fixtures.hpp"

namespace {

using formats::Kind;
using formats::Verdict;

formats::Examination examineBytes(Kind kind, const std::string& bytes) {
    const formats::MemorySource source(bytes);
    return formats::examine(formats::formatOf(kind), source, 0);
}

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
std::string le32(std::uint32_t v) {  // as Archimedes Tracker stores them
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}
std::string be16(unsigned v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

struct Broken {
    const char* what;
    Kind kind;
    std::size_t at;
    std::string bytes;
    std::string reason;  // a part of the reason given
};

// Offsets in emodModule(): EMIC body at 20 (sample count at 63, the sample at 64, the pattern
// count at 99, the pattern at 100, song length at 126, the order at 127); PATT at 128, 8SMP at
// 1160, the FORM's end at 1200. In pt36Module(): VERS at 12, INFO at 30, CMNT at 102, PTDT at
// 142 with the module at 150, the FORM's end at 3258.
std::vector<Broken> brokenFields() {
    return {
        {"emod no samples", Kind::EMOD, 63, std::string(1, '\0'), "sample count 0 not in 1-255"},
        {"emod volume", Kind::EMOD, 65, "\x41", "sample 1 volume 65 > 64"},
        {"emod finetune", Kind::EMOD, 89, "\x08", "sample 1 finetune 0x08 not in -8 to 7"},
        {"emod no patterns", Kind::EMOD, 99, std::string(1, '\0'), "pattern count 0 not in 1-255"},
        {"emod song length", Kind::EMOD, 126, std::string(1, '\0'), "song length 0 not in 1-255"},
        {"emod order", Kind::EMOD, 127, "\x03", "order 0 names no pattern: 3"},
        {"emod EMIC small", Kind::EMOD, 16, be32(100), "EMIC size 100 too small for its tables"},
        {"emod EMIC past FORM", Kind::EMOD, 16, be32(5000), "past the FORM's end at 1200"},
        {"emod no PATT", Kind::EMOD, 128, "PATX", "no PATT chunk where expected"},
        {"emod PATT small", Kind::EMOD, 132, be32(1000), "PATT size 1000 < the 1024 bytes"},
        {"emod 8SMP small", Kind::EMOD, 1164, be32(20), "8SMP size 20 < the 32 bytes"},
        {"emod FORM long", Kind::EMOD, 4, be32(1200), "FORM ends at 1208, its last chunk at 1200"},
        {"emod FORM short", Kind::EMOD, 4, be32(1100), "no 8SMP chunk where expected"},
        {"emod not first", Kind::EMOD, 12, "EMIX", "no EMIC chunk first"},
        {"pt36 not first", Kind::PT36, 12, "VERX", "no VERS chunk first"},
        {"pt36 VERS size", Kind::PT36, 16, be32(4), "VERS size 4 smaller than its header"},
        {"pt36 foreign chunk", Kind::PT36, 30, "INFX", "unknown chunk \"INFX\" before PTDT"},
        {"pt36 FORM long", Kind::PT36, 4, be32(3266), "FORM ends at 3274, PTDT at 3266"},
        {"pt36 PTDT short", Kind::PT36, 146, be32(3092), "FORM ends at 3258, PTDT at 3242"},
        {"pt36 FORM before PTDT", Kind::PT36, 4, be32(100), "no PTDT chunk before the FORM's end"},
        {"pt36 module tag", Kind::PT36, 150 + 1080, "X.K.", "PTDT: unknown tag \"X.K.\""},
        {"pt36 module past FORM", Kind::PT36, 150 + 42, be16(510),
         "the module in PTDT ends at 3278, past the FORM's end"},
    };
}

// Offsets in med2Module(): instrument 1's volume at 1285, the pattern count at 1444, the orders
// at 1446, song length at 1546, tempo at 1548. In med3Module(): instrument 2's volume at 46, the
// orders at 59, the sample's type at 112. In med4Module(): instrument 1's volume at 14, the
// pattern's control block size at 63 and channels at 64, the sample mask at 75, the type at 87.
std::vector<Broken> brokenMedFields() {
    return {
        {"med2 volume", Kind::OLDMED, 1285, "\x41", "instrument 1 volume 65 > 64"},
        {"med2 no patterns", Kind::OLDMED, 1444, be16(0), "pattern count 0 not in 1-256"},
        {"med2 song length", Kind::OLDMED, 1546, be16(101), "song length 101 not in 1-100"},
        {"med2 order", Kind::OLDMED, 1446, "\x01", "order 0 names pattern 1 of 1"},
        {"med2 tempo", Kind::OLDMED, 1548, be16(0), "tempo 0 not in 1-240"},
        {"med3 volume", Kind::OLDMED, 46, "\x41", "instrument 2 volume 65 > 64"},
        {"med3 order", Kind::OLDMED, 59, "\x03", "order 0 names pattern 3 of 1"},
        {"med3 sample type", Kind::OLDMED, 112, be16(1), "sample 2 type 0x01 is not 0"},
        {"med4 volume", Kind::OLDMED, 14, "\x41", "instrument 1 volume 65 > 64"},
        {"med4 no channels", Kind::OLDMED, 64, std::string(1, '\0'),
         "pattern 0 channel count 0 not in 1-16"},
        {"med4 channels", Kind::OLDMED, 64, "\x11", "pattern 0 channel count 17 not in 1-16"},
        {"med4 control block", Kind::OLDMED, 63, "\x03", "pattern 0 control block of 3 bytes"},
        {"med4 sample mask", Kind::OLDMED, 75, be32(0x20000000),
         "sample mask names instrument 2 of 1"},
        {"med4 instrument type", Kind::OLDMED, 87, be16(1), "instrument 1 type 0x01"},
        {"med version", Kind::OLDMED, 3, "\x05", "MED version 0x05 is not 2-4"},
    };
}

// Offsets in mgtModule(): the counts at 8 (channels), 14 (patterns), 16 (tracks) and 18
// (instruments), the song's offset at 26; song length at 94, the orders at 112, the sample
// length at 150, the pattern's rows at 194 and first track at 196, track 1's offset at 208, its
// rows at 212 and its last event at 232.
std::vector<Broken> brokenMgtFields() {
    return {
        {"mgt magic", Kind::MGT, 7, "X", "no \"MGT\" and \"\\xBDMCS\""},
        {"mgt channels", Kind::MGT, 8, be16(0), "channel count 0 not in 1-64"},
        {"mgt patterns", Kind::MGT, 14, be16(0), "pattern count 0 not in 1-256"},
        {"mgt tracks", Kind::MGT, 16, be16(6), "track count 6 not in 1-5"},
        {"mgt instruments", Kind::MGT, 18, be16(65), "instrument count 65 > 64"},
        {"mgt song offset", Kind::MGT, 26, be32(10), "song offset 10 outside the module"},
        {"mgt song past the end", Kind::MGT, 26, be32(5000), "song offset 5000 outside"},
        {"mgt song length", Kind::MGT, 94, be16(0), "song length 0 not in 1-256"},
        {"mgt order", Kind::MGT, 112, be16(1), "order 0 names pattern 1 of 1"},
        {"mgt sample length", Kind::MGT, 150, be32(0x20000000), "sample 1 length 536870912 too"},
        {"mgt pattern rows", Kind::MGT, 194, be16(300), "pattern 0 rows 300 > 256"},
        {"mgt pattern track", Kind::MGT, 196, be16(3), "pattern 0 names track 3 of 2"},
        {"mgt track offset", Kind::MGT, 208, be32(20), "track 1 offset 20 inside the header"},
        {"mgt track rows", Kind::MGT, 212, be16(256), "track rows 256 > 255"},
        {"mgt track events", Kind::MGT, 232, "\x03", "a track's events run past its rows"},
    };
}

// Offsets in symmodModule(): the version at 4, the entries from 8 (channel count's value at 12,
// track length's at 20, event size's at 28, positions at 48, sequences at 1384). In
// symmodModule(true), the packed pattern events' unpacked length at 110.
std::vector<Broken> brokenSymmodFields() {
    return {
        {"symmod version", Kind::SYMMOD, 4, be32(2), "version 2 is not 1"},
        {"symmod first entry", Kind::SYMMOD, 8, be32(5), "first entry type 5 is not negative"},
        {"symmod channels", Kind::SYMMOD, 12, be32(0), "channel count 0 not in 1-256"},
        {"symmod track length", Kind::SYMMOD, 20, be32(2000), "track length 2000 not in 1-1024"},
        {"symmod event size", Kind::SYMMOD, 28, be32(6), "event size 6 is not 4"},
        {"symmod no positions", Kind::SYMMOD, 48, be32(0xFFFFFFFD), "no position list"},
        {"symmod no sequences", Kind::SYMMOD, 1384, be32(0x7F000000), "no sequence list"},
        {"symmod pro packed", Kind::SYMMOD, 110, be32(0x01000000),
         "packed part at 96 unpacks to 16777216 bytes from 23"},
    };
}

// Offsets in musxModule(): MVOX's value at 28, MLEN's at 136, PNUM's at 148, the pattern
// lengths at 160, the orders at 232, PATT's size at 364, SAMP's size at 1396 and its SNAM at
// 1400.
std::vector<Broken> brokenMusxFields() {
    return {
        {"musx no channels", Kind::MUSX, 28, le32(0), "channel count 0 not in 1-8"},
        {"musx channels", Kind::MUSX, 28, le32(9), "channel count 9 not in 1-8"},
        {"musx no MVOX", Kind::MUSX, 20, "MVOY", "no MVOX chunk"},
        {"musx song length", Kind::MUSX, 136, le32(0), "song length 0 not in 1-128"},
        {"musx no patterns", Kind::MUSX, 148, le32(0), "pattern count 0 not in 1-64"},
        {"musx missing PATT", Kind::MUSX, 148, le32(2), "1 PATT chunks for 2 patterns"},
        {"musx rows", Kind::MUSX, 160, std::string(1, '\0'), "pattern 0 rows 0 not in 1-64"},
        {"musx order", Kind::MUSX, 232, "\x01", "order 0 names pattern 1 of 1"},
        {"musx PATT small", Kind::MUSX, 364, le32(1000), "pattern 0 PATT size 1000 < 1024"},
        {"musx SAMP small", Kind::MUSX, 1396, le32(50), "SAMP 1 size 50 < 84"},
        {"musx SNAM", Kind::MUSX, 1403, "X", "SAMP 1 without SNAM first"},
    };
}

// Offsets in fuchsModule(): the sample data's size at 10, sample 1's volume at 46 and loop
// start at 78, song length at 110, the positions at 112, "SONG" at 192, "INST" at 1224.
std::vector<Broken> brokenFuchsFields() {
    return {
        {"fuchs sample data", Kind::FUCHS, 10, be32(2), "sample data size 2 not in 3-1048559"},
        {"fuchs sample sum", Kind::FUCHS, 10, be32(100),
         "sample sizes add up to 512, not 3 to 100"},
        {"fuchs volume", Kind::FUCHS, 46, be16(65), "sample 1 volume 65 > 64"},
        {"fuchs loop", Kind::FUCHS, 78, be16(600), "sample 1 loop start 600 past its size 512"},
        {"fuchs song length", Kind::FUCHS, 110, be16(0), "song length 0 not in 1-40"},
        {"fuchs position", Kind::FUCHS, 112, be16(41), "position 0 names pattern 41 > 40"},
        {"fuchs SONG", Kind::FUCHS, 195, "X", "no \"SONG\" at 192"},
        {"fuchs INST", Kind::FUCHS, 1227, "X", "no \"INST\" after the patterns at 1224"},
    };
}

std::string intactModule(const Broken& b) {
    if (b.kind == Kind::FUCHS) return fixtures::fuchsModule();
    if (b.kind == Kind::MUSX) return fixtures::musxModule();
    if (b.kind == Kind::SYMMOD)
        return fixtures::symmodModule(std::string(b.what).find("pro") != std::string::npos);
    if (b.kind == Kind::MGT) return fixtures::mgtModule();
    if (b.kind == Kind::EMOD) return fixtures::emodModule();
    if (b.kind == Kind::PT36) return fixtures::pt36Module();
    const std::string what = b.what;
    if (what.rfind("med2", 0) == 0) return fixtures::med2Module();
    if (what.rfind("med3", 0) == 0) return fixtures::med3Module();
    return fixtures::med4Module();
}

TEST(Amiga2Formats, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    std::vector<Broken> table = brokenFields();
    for (Broken& b : brokenMedFields()) table.push_back(std::move(b));
    for (Broken& b : brokenMgtFields()) table.push_back(std::move(b));
    for (Broken& b : brokenSymmodFields()) table.push_back(std::move(b));
    for (Broken& b : brokenMusxFields()) table.push_back(std::move(b));
    for (Broken& b : brokenFuchsFields()) table.push_back(std::move(b));
    for (const Broken& b : table) {
        std::string module = intactModule(b);
        ASSERT_EQ(examineBytes(b.kind, module).verdict, Verdict::Exact) << b.what;
        module.replace(b.at, b.bytes.size(), b.bytes);
        const auto e = examineBytes(b.kind, module + fixtures::filler(300, 7));
        EXPECT_EQ(e.verdict, Verdict::Implausible) << b.what << ": " << e.reason;
        EXPECT_NE(e.reason.find(b.reason), std::string::npos) << b.what << ": " << e.reason;
    }
}

// Cut inside a header part of its own, a module still ends where its FORM size says; a MED3
// cut before its sample mask ends at least after it.
TEST(Amiga2Formats, CutInsideTheHeaderChunksTheFormSizeGivesTheEnd) {
    struct Cut {
        const char* what;
        Kind kind;
        std::string module;
        std::size_t keep;
    };
    for (const Cut& c : {Cut{"emod inside EMIC", Kind::EMOD, fixtures::emodModule(), 100},
                         Cut{"emod before 8SMP", Kind::EMOD, fixtures::emodModule(), 1162},
                         Cut{"pt36 inside INFO", Kind::PT36, fixtures::pt36Module(), 60},
                         Cut{"pt36 before PTDT", Kind::PT36, fixtures::pt36Module(), 145}}) {
        const auto e = examineBytes(c.kind, c.module.substr(0, c.keep));
        EXPECT_EQ(e.verdict, Verdict::Truncated) << c.what << ": " << e.reason;
        EXPECT_EQ(e.length, c.module.size()) << c.what;
    }
    const auto med3 = examineBytes(Kind::OLDMED, fixtures::med3Module().substr(0, 100));
    EXPECT_EQ(med3.verdict, Verdict::Truncated) << med3.reason;
    EXPECT_EQ(med3.bound, formats::Bound::AtLeast);
    EXPECT_EQ(med3.length, 108u);
    EXPECT_NE(med3.reason.find("at least"), std::string::npos) << med3.reason;
}

// The PTDT size with or without its header, and the title: INFO's, else the module's own.
TEST(Amiga2Formats, Pt36TakesEitherPtdtSizeAndTheInfoTitle) {
    for (const bool full : {false, true}) {
        const std::string module = fixtures::pt36Module("INFO TITLE", true, full);
        const auto e = examineBytes(Kind::PT36, module);
        EXPECT_EQ(e.verdict, Verdict::Exact) << full << ": " << e.reason;
        EXPECT_EQ(e.length, module.size());
        EXPECT_EQ(e.title, "INFO TITLE");
    }
    const auto untitled = examineBytes(Kind::PT36, fixtures::pt36Module(""));
    EXPECT_EQ(untitled.verdict, Verdict::Exact) << untitled.reason;
    EXPECT_EQ(untitled.title, "PTDT MODULE");
}

// Symphonie's stream has no end mark: every entry of a known type after the samples belongs to
// the module, and a stream that stops at the input's end before the parts a player needs is
// cut, not foreign.
TEST(Amiga2Formats, SymmodEndsBeforeTheFirstForeignEntry) {
    const std::string module = fixtures::symmodModule();
    const std::string text("\xFF\xFF\xFF\xF0\x00\x00\x00\x02hi", 10);  // a text part
    const auto longer = examineBytes(Kind::SYMMOD, module + text + fixtures::filler(100, 3));
    EXPECT_EQ(longer.verdict, Verdict::Exact) << longer.reason;
    EXPECT_EQ(longer.length, module.size() + text.size());

    const auto cut = examineBytes(Kind::SYMMOD, module.substr(0, 1120));
    EXPECT_EQ(cut.verdict, Verdict::Truncated) << cut.reason;
    EXPECT_EQ(cut.bound, formats::Bound::AtLeast);
    EXPECT_EQ(cut.length, 1124u);
}

// Archimedes Tracker's chunks go on while their ids are known; cut before a chunk it needs, the
// module lies at least a chunk header past the input's end.
TEST(Amiga2Formats, MusxEndsAfterItsLastKnownChunk) {
    const std::string module = fixtures::musxModule();
    const std::string anam = std::string("ANAM\x20\x00\x00\x00", 8) + std::string(32, 'x');
    const auto longer = examineBytes(Kind::MUSX, module + anam + fixtures::filler(100, 3));
    EXPECT_EQ(longer.verdict, Verdict::Exact) << longer.reason;
    EXPECT_EQ(longer.length, module.size() + anam.size());

    const auto cut = examineBytes(Kind::MUSX, module.substr(0, 140));
    EXPECT_EQ(cut.verdict, Verdict::Truncated) << cut.reason;
    EXPECT_EQ(cut.bound, formats::Bound::AtLeast);
    EXPECT_EQ(cut.length, 148u);
}

// Fuchs Tracker's pattern data: the size stored where "INST" follows it, else as many patterns
// as the highest position names (writers that leave the size 0).
TEST(Amiga2Formats, FuchsPatternDataByItsSizeOrByThePositions) {
    const std::string module = fixtures::fuchsModule();
    std::string unsized = module;
    unsized.replace(196, 4, be32(0));
    // Position 1 names a second pattern that is not stored: the size given says so.
    std::string sized = module;
    sized.replace(114, 2, be16(1));
    for (const auto& [what, bytes] : {std::pair{"size 0", unsized}, {"size given", sized}}) {
        const auto e = examineBytes(Kind::FUCHS, bytes + fixtures::filler(3000, 4));
        EXPECT_EQ(e.verdict, Verdict::Exact) << what << ": " << e.reason;
        EXPECT_EQ(e.length, module.size()) << what;
    }
}

}  // namespace
