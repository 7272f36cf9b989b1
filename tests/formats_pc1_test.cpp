// The PC trackers' kinds on modules built byte by byte: each broken field makes the hit
// implausible with its reason, and each format's own edge cases (versions, optional chunks, a cut
// between two chunks).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/module_fixtures.hpp"
#include "support/pc1_fixtures.hpp"

namespace {

using formats::Kind;
using formats::Verdict;

// Goes through formats::examine with the registered format, so the kind alone selects the
// examiner. Start stays 0 in these tests; what varies is the bytes after the module.
formats::Examination examineKind(Kind kind, const std::string& input, std::uint64_t start = 0) {
    const formats::MemorySource source(input);
    return formats::examine(formats::formatOf(kind), source, start);
}

// A format may have no cheap checks, in which case mayBeModule is null and nothing is dropped
// before the full examination. That counts as a pass here.
bool cheapChecksPass(Kind kind, const std::string& input) {
    const formats::Format& f = formats::formatOf(kind);
    const formats::MemorySource source(input);
    return f.mayBeModule == nullptr || f.mayBeModule(source, 0);
}

// Where `id` first stands in `module`, counted from its start.
std::size_t at(const std::string& module, std::string_view id) {
    // Only the first match is returned, so an id that also occurs earlier, in a title for
    // instance, would give the wrong place. The check is not fatal because gtest's ASSERT macros
    // need a function returning void; after a failure npos goes back to the caller.
    const auto p = module.find(id);
    EXPECT_NE(p, std::string::npos) << id;
    return p;
}

// Overwrites two bytes in place, high byte first: 300 is 0x012C and is stored as 01 2C. Both
// positions must already exist, as the string is not extended.
void put16be(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v);
}
// High half first, so 13 is stored as 00 00 00 0D.
void put32be(std::string& s, std::size_t at, std::uint32_t v) {
    put16be(s, at, v >> 16);
    put16be(s, at + 2, v & 0xFFFF);
}

struct Broken {
    const char* what;
    // A std::function and not a plain function pointer, because many of the lambdas capture the
    // unbroken module or offsets found in it.
    std::function<void(std::string&)> change;
    const char* reason;  // a part of the reason given
};

void expectImplausible(Kind kind, const std::string& module, const std::vector<Broken>& table) {
    for (const Broken& b : table) {
        // A fresh copy for each row, so that one broken field cannot hide or cause the verdict of
        // the next. The rows overwrite bytes without changing the length, which keeps offsets
        // taken from the unbroken module valid in the copy.
        std::string m = module;
        b.change(m);
        const auto e = examineKind(kind, m);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << b.what << ": " << e.reason;
        EXPECT_NE(e.reason.find(b.reason), std::string::npos) << b.what << ": " << e.reason;
    }
}

// Chunks have a four-byte id and a four-byte size, so id + 8 is the first byte of the body. The
// sample volume at INST + 10 + 9 lies behind that header, the two-byte sample count and nine bytes
// of the sample's entry. Numbers just past a limit, such as 33 channels or 257 orders, test the
// limit itself.
TEST(DtmFormat, EachBrokenFieldMakesTheHitImplausible) {
    const std::string m = fixtures::dtmModule();
    expectImplausible(
        Kind::DTM, m,
        {
            {"header size 13", [](std::string& s) { put32be(s, 4, 13); }, "header size 13"},
            {"header size 300", [](std::string& s) { put32be(s, 4, 300); }, "header size 300"},
            {"type 1", [](std::string& s) { put16be(s, 8, 1); }, "type 1"},
            {"no S.Q.", [&](std::string& s) { s.replace(at(m, "S.Q."), 4, "S.Q!"); }, "S.Q."},
            {"song length 257", [&](std::string& s) { put16be(s, at(m, "S.Q.") + 8, 257); },
             "song length 257"},
            {"no PATT", [&](std::string& s) { s.replace(at(m, "PATT"), 4, "PATX"); }, "PATT"},
            {"33 channels", [&](std::string& s) { put16be(s, at(m, "PATT") + 8, 33); },
             "channel count 33"},
            {"no channels", [&](std::string& s) { put16be(s, at(m, "PATT") + 8, 0); },
             "channel count 0"},
            {"pattern format 2.05",
             [&](std::string& s) { s.replace(at(m, "PATT") + 12, 4, "2.05"); }, "pattern format"},
            {"256 samples", [&](std::string& s) { put16be(s, at(m, "INST") + 8, 256); },
             "sample count 256"},
            {"INST too small for its samples",
             [&](std::string& s) { put16be(s, at(m, "INST") + 8, 2); }, "too small for 2"},
            {"sample volume 65", [&](std::string& s) { s[at(m, "INST") + 10 + 9] = 65; },
             "volume 65"},
            {"pattern of 397 rows", [&](std::string& s) { put16be(s, at(m, "DAPT") + 14, 397); },
             "pattern rows 397"},
            {"pattern longer than its chunk",
             [&](std::string& s) { put16be(s, at(m, "DAPT") + 14, 65); }, "too small"},
            {"pattern before PATT",
             [&](std::string& s) {
                 // The PATT chunk's id and the DAPT's swapped: PATT's body read as a pattern.
                 s.replace(at(m, "PATT"), 4, "DAPT");
             },
             "before PATT"},
        });
}

TEST(DtmFormat, TheCheapChecksPassTheModuleAndDropABadHeaderSize) {
    std::string m = fixtures::dtmModule();
    EXPECT_TRUE(cheapChecksPass(Kind::DTM, m));
    // Four spaces where the header size belongs read as 538976288, a value the cheap checks must
    // refuse without walking the chunks.
    put32be(m, 4, 0x20202020);
    EXPECT_FALSE(cheapChecksPass(Kind::DTM, m));
}

// Without the optional VERS and TEXT chunks, with ProTracker cells and more patterns, the module
// still ends after its last chunk; the title fills the header chunk after its fixed fields.
TEST(DtmFormat, BothPatternFormatsEndAfterTheLastChunk) {
    for (const unsigned patterns : {1u, 3u}) {
        const std::string m =
            fixtures::dtmModule("PT CELLS", fixtures::DtmPatterns::ProTracker, patterns);
        // The 40 bytes of 0x55 spell no chunk id, so the walk has to stop in front of them. With
        // three patterns the end moves along with the extra chunks.
        const auto e = examineKind(Kind::DTM, m + std::string(40, '\x55'));
        EXPECT_EQ(e.verdict, Verdict::Exact) << patterns << ": " << e.reason;
        EXPECT_EQ(e.length, m.size()) << patterns;
        EXPECT_EQ(e.title, "PT CELLS");
    }
}

// The input ends inside the next chunk's header: the module is truncated, however few bytes of
// that header there are; before foreign bytes instead, a module without its sample data ends
// after the patterns.
TEST(DtmFormat, ACutBeforeTheSampleDataIsTruncatedForeignBytesThereAreNot) {
    const std::string m = fixtures::dtmModule();
    const std::size_t data = at(m, "DAIT");
    // A chunk header takes eight bytes, so 0, 3 and 7 all stop short of one. The length is the
    // same each time, data + 8, because a whole header is the least that must still follow; hence
    // Bound::AtLeast.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{3}, std::size_t{7}}) {
        const auto e = examineKind(Kind::DTM, m.substr(0, data + keep));
        EXPECT_EQ(e.verdict, Verdict::Truncated) << keep << ": " << e.reason;
        EXPECT_EQ(e.bound, formats::Bound::AtLeast) << keep;
        EXPECT_EQ(e.length, data + 8) << keep;
    }
    // Now eight bytes can be read and they are no known chunk, so the walk ends at data. The
    // sample data is not required for an Exact verdict.
    const auto e = examineKind(Kind::DTM, m.substr(0, data) + std::string(64, 'x'));
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, data);
}

// Low byte first: 300 is stored as 2C 01 00 00.
void put32le(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(MdlFormat, EachBrokenFieldMakesTheHitImplausible) {
    const std::string m = fixtures::mdlModule();
    // The search for IS includes 0x3C, the low byte of the chunk's size, so that the two letters
    // alone cannot match in a text. That size is 60: one count byte and one sample header of 59.
    // The headers start at is + 7, after the two-byte id, the four-byte size and the count, and
    // sample + 58 is the last byte of the first one.
    const std::size_t in = at(m, "IN"), is = at(m, "IS\x3C"), sample = is + 7;
    // The packing method sits in bits 2 and 3 of its byte, so 0x0C gives 0x0C >> 2 = 3. Song
    // length 257 is written as the bytes 1 and 1.
    expectImplausible(
        Kind::MDL, m,
        {
            {"version 2.0", [](std::string& s) { s[4] = 0x20; }, "version 0x20"},
            {"no IN first", [&](std::string& s) { s.replace(in, 2, "XX"); }, "no IN chunk first"},
            {"song length 257", [&](std::string& s) { s[in + 6 + 52] = 1, s[in + 6 + 53] = 1; },
             "song length 257"},
            {"IN too small for its orders", [&](std::string& s) { put32le(s, in + 2, 91); },
             "IN size 91"},
            {"pattern of 33 channels", [&](std::string& s) { s[at(m, "PA") + 7] = 33; },
             "pattern channel count 33"},
            {"pattern names a track TR lacks", [&](std::string& s) { s[at(m, "PA") + 7 + 18] = 2; },
             "names track 2 of 1"},
            {"track longer than TR", [&](std::string& s) { s[at(m, "TR") + 8] = 9; }, "TR size"},
            {"two samples in one header's room", [&](std::string& s) { s[is + 6] = 2; },
             "too small for 2 samples"},
            {"sample numbered 0", [&](std::string& s) { s[sample] = 0; }, "numbered 0"},
            {"loop past the sample's end", [&](std::string& s) { put32le(s, sample + 49, 300); },
             "loop past its end"},
            {"packing method 3", [&](std::string& s) { s[sample + 58] = 0x0C; },
             "packing method 3"},
            {"SA smaller than its sample", [&](std::string& s) { put32le(s, sample + 45, 100000); },
             "SA size"},
        });
}

// Each id stands once: a second IN (another module, or data that reads like one) ends the first
// module where it starts; the module ends after SA however its sample is stored.
TEST(MdlFormat, EndsAfterItsLastChunkBeforeARepeatedId) {
    for (const auto shape :
         {fixtures::MdlShape::Plain, fixtures::MdlShape::Packed, fixtures::MdlShape::Old}) {
        const std::string m = fixtures::mdlModule("MDL", shape);
        // The second IN claims a size of 0x10101010, about 269 million bytes. A walk that accepted
        // the repeated id would follow it far past the input and call the module truncated, so an
        // Exact verdict shows that the id itself stopped it.
        std::string repeated = "IN";
        repeated.append(4, '\x10');
        const auto e = examineKind(Kind::MDL, m + repeated + std::string(40, '\0'));
        EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
        EXPECT_EQ(e.length, m.size());
        EXPECT_EQ(e.title, "MDL");
    }
}

// The input ends inside the header of the chunk that holds the samples: truncated; foreign
// bytes there instead end the module before them.
TEST(MdlFormat, ACutBeforeTheSampleDataIsTruncatedForeignBytesThereAreNot) {
    const std::string m = fixtures::mdlModule();
    // rfind takes the last SA, since the sample chunk closes the module and the letters could
    // occur earlier. Headers here are six bytes, an id of two and a size of four, so keeping 0 or
    // 5 bytes gives the minimum length data + 6.
    const std::size_t data = m.rfind("SA");
    for (const std::size_t keep : {std::size_t{0}, std::size_t{5}}) {
        const auto e = examineKind(Kind::MDL, m.substr(0, data + keep));
        EXPECT_EQ(e.verdict, Verdict::Truncated) << keep << ": " << e.reason;
        EXPECT_EQ(e.length, data + 6) << keep;
    }
    const auto e = examineKind(Kind::MDL, m.substr(0, data) + std::string(64, 'x'));
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, data);
}

// Low byte first, so 257 is stored as 01 01 and 98 as 62 00.
void put16le(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

TEST(StxFormat, EachBrokenFieldMakesTheHitImplausible) {
    const std::string m = fixtures::stxModule();
    // Addresses in this format count paragraphs of 16 bytes, and the fixture's sample header is in
    // paragraph 9, at 144. That is why a pattern table address of 3 is reported as 48, and why the
    // small addresses 1 and 2 point back into the header.
    constexpr std::size_t kSampleHeader = 9 * 16;
    expectImplausible(
        Kind::STX, m,
        {
            {"tracker name with a control byte", [](std::string& s) { s[23] = 1; },
             "not printable"},
            {"field 30 not 0", [](std::string& s) { s[30] = 1; }, "reserved fields"},
            {"field 44 not 1", [](std::string& s) { s[44] = 2; }, "reserved fields"},
            {"pattern size 63", [](std::string& s) { put16le(s, 28, 63); }, "pattern size 63"},
            {"global volume 65", [](std::string& s) { s[42] = 65; }, "global volume 65"},
            {"65 patterns", [](std::string& s) { put16le(s, 48, 65); }, "pattern count 65"},
            {"97 samples", [](std::string& s) { put16le(s, 50, 97); }, "sample count 97"},
            {"song length 130", [](std::string& s) { put16le(s, 52, 130); }, "song length 130"},
            {"pattern table in the header", [](std::string& s) { put16le(s, 32, 3); },
             "pattern table at 48 inside the header"},
            {"order names pattern 1 of 1", [](std::string& s) { s[6 * 16 + 32] = 1; },
             "order 0 names pattern 1 of 1"},
            {"sample header in the header", [](std::string& s) { put16le(s, 80, 2); },
             "sample 1 header inside the header"},
            {"sample type 2", [](std::string& s) { s[kSampleHeader] = 2; }, "type 2"},
            {"sample data in the header", [](std::string& s) { put16le(s, kSampleHeader + 14, 1); },
             "data inside the header"},
            {"pattern in the header", [](std::string& s) { put16le(s, 64, 1); },
             "pattern 0 inside the header"},
        });
}

// Every S3M carries "SCRM" 16 bytes after where an STX would start: neither the cheap checks nor
// the examiner take it for one.
TEST(StxFormat, AnS3mIsNoStx) {
    // An S3M has SCRM at 44; the 16 zero bytes move it to 60, where an STX has it. The signature
    // therefore fits and the other fields have to settle the matter.
    const std::string input = std::string(16, '\0') + fixtures::s3mModule();
    const formats::MemorySource source(input);
    // Called directly, without the null check of cheapChecksPass, so STX has to keep its cheap
    // checks registered for this line to work.
    EXPECT_FALSE(formats::formatOf(Kind::STX).mayBeModule(source, 0));
    EXPECT_EQ(examineKind(Kind::STX, input).verdict, Verdict::Implausible);
}

// The sample data, named by its header's pointer, ends the module; cut there, the module is
// truncated by the bytes missing.
TEST(StxFormat, TheSampleDataPointerDecidesTheEnd) {
    const std::string m = fixtures::stxModule();
    std::string moved = m + std::string(16, '\x11');
    // Paragraph 20 is byte 320, where it was 19, or 304, before. The 16 bytes appended above make
    // room, so the end moves by exactly 16 although the sample's length is unchanged.
    put16le(moved, 9 * 16 + 14, 20);  // the data one paragraph later
    const auto e = examineKind(Kind::STX, moved);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, m.size() + 16);
    const auto cut = examineKind(Kind::STX, m.substr(0, m.size() - 10));
    EXPECT_EQ(cut.verdict, Verdict::Truncated);
    EXPECT_EQ(cut.length, m.size());
}

TEST(RtmFormat, EachBrokenFieldMakesTheHitImplausible) {
    const std::string m = fixtures::rtmModule();
    // Every object starts with a 42-byte header: the id at 0, fixed bytes at 4 and 37, the size of
    // the object's own header at 40. Sums such as pattern + 42 + 3 are thus offsets into the
    // fields that follow. The instrument row breaks byte 37 and leaves the id whole, to show that
    // both are checked.
    const std::size_t pattern = at(m, "RTND"), instrument = at(m, "RTIN"), sample = at(m, "RTSM");
    expectImplausible(
        Kind::RTM, m,
        {
            {"no 0x20 after the id", [](std::string& s) { s[4] = 0; }, "bytes 4 and 37"},
            {"version 2.0", [](std::string& s) { put16le(s, 38, 0x200); }, "version 0x0200"},
            {"header too short for 1.12", [](std::string& s) { put16le(s, 40, 98); },
             "header size 98 < 130"},
            {"33 tracks", [](std::string& s) { s[42 + 54] = 33; }, "track count 33"},
            {"256 positions", [](std::string& s) { put16le(s, 42 + 56, 256); },
             "position count 256"},
            {"extra data smaller than the orders", [](std::string& s) { s[42 + 94] = 1; },
             "extra data size 1"},
            {"order names pattern 1 of 1", [](std::string& s) { s[42 + 130] = 1; },
             "order 0 names pattern 1 of 1"},
            {"no RTND where the pattern is", [&](std::string& s) { s[pattern + 3] = 'X'; },
             "no RTND object"},
            {"pattern of 5 tracks", [&](std::string& s) { s[pattern + 42 + 2] = 5; },
             "has 5 tracks of 4"},
            {"pattern of 257 rows", [&](std::string& s) { put16le(s, pattern + 42 + 3, 257); },
             "pattern rows 257"},
            {"no RTIN where the instrument is", [&](std::string& s) { s[instrument + 37] = 0; },
             "no RTIN object"},
            {"instrument of 121 samples", [&](std::string& s) { s[instrument + 42] = 121; },
             "121 samples"},
            {"volume envelope of 12 points", [&](std::string& s) { s[instrument + 42 + 123] = 12; },
             "12 points"},
            {"no RTSM where the sample is", [&](std::string& s) { s[sample] = 'X'; },
             "no RTSM object"},
        });
}

// Objects are walked by the sizes their headers give: a longer pattern header than the fields
// it holds moves everything after it, and an instrument with an empty header has no samples.
TEST(RtmFormat, TheObjectHeadersSizesLeadTheWalk) {
    const std::string m = fixtures::rtmModule();
    const std::size_t pattern = at(m, "RTND");
    std::string longer = m;
    // The stated size grows from 9 to 15 and six bytes are inserted behind the nine known ones. A
    // walk that stepped over a fixed 9 bytes would read the pattern's data six bytes too early.
    put16le(longer, pattern + 40, 9 + 6);
    longer.insert(pattern + 42 + 9, std::string(6, '\x33'));
    auto e = examineKind(Kind::RTM, longer + std::string(30, '\0'));
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, m.size() + 6);

    const std::size_t instrument = at(m, "RTIN");
    // Everything after the instrument's 42-byte header is dropped and its size set to 0. There is
    // then no sample count to read, so the module ends right there, before the junk.
    std::string empty = m.substr(0, instrument + 42);
    put16le(empty, instrument + 40, 0);
    e = examineKind(Kind::RTM, empty + "junk after the module");
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, instrument + 42);
}

// Cut inside the sample's object header, the module is truncated, not a stray signature.
TEST(RtmFormat, ACutInsideAnObjectHeaderIsTruncated) {
    const std::string m = fixtures::rtmModule();
    // Leaves 20 of the header's 42 bytes. The id is readable but the sizes at its end are not, so
    // the length can only be a lower bound.
    const auto e = examineKind(Kind::RTM, m.substr(0, at(m, "RTSM") + 20));
    EXPECT_EQ(e.verdict, Verdict::Truncated) << e.reason;
    EXPECT_EQ(e.bound, formats::Bound::AtLeast);
}

// The orders take 256 bytes from 17, the break rows 128 bytes from 273, and sample entries of 32
// bytes follow from 401. The year is 1980 plus the byte without its lowest bit, so 9 << 1 gives
// 1989; 0x3A holds sound card 10 in its low four bits. An order of 128 makes the pattern count
// 129, one more than the highest number named.
TEST(FnkFormat, EachBrokenFieldMakesTheHitImplausible) {
    const std::string m = fixtures::fnkModule();
    expectImplausible(
        Kind::FNK, m,
        {
            {"made in 1989", [](std::string& s) { s[5] = 9 << 1; }, "creation year 1989"},
            {"sound card 10", [](std::string& s) { s[6] = 0x3A; }, "processor and sound card"},
            {"file size 1000", [](std::string& s) { put32le(s, 8, 1000); }, "file size 1000 <"},
            {"no channels", [](std::string& s) { s.replace(12, 4, "F200"); }, "channel count 0"},
            {"order names pattern 128", [](std::string& s) { s[17] = static_cast<char>(128); }, "pattern count 129"},
            {"break at row 64", [](std::string& s) { s[273 + 5] = 64; },
             "pattern 5 breaks at row 64"},
            {"sample as long as the file",
             [&](std::string& s) { put32le(s, 401 + 23, static_cast<std::uint32_t>(m.size())); },
             "not below the file size"},
            {"file size short of the patterns and samples",
             [&](std::string& s) { put32le(s, 8, static_cast<std::uint32_t>(m.size() - 1)); },
             "does not fit"},
            {"file size far past them",
             [&](std::string& s) { put32le(s, 8, static_cast<std::uint32_t>(m.size() + 200)); },
             "does not fit"},
        });
}

// The stated file size decides the end, up to two bytes of each sample the players skip; the
// cheap checks pass the module and drop a signature with a year before 1990.
TEST(FnkFormat, TheStatedFileSizeEndsTheModule) {
    std::string m = fixtures::fnkModule();
    // Written before the two bytes are appended, hence the + 2: the stated size matches the
    // finished module. The text added for the examination lies beyond that size and must not be
    // counted.
    put32le(m, 8, static_cast<std::uint32_t>(m.size() + 2));
    put32le(m, 401 + 32 + 23, 2);  // a second sample of two bytes
    m += "\x01\x02";
    const auto e = examineKind(Kind::FNK, m + "trailing bytes");
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, m.size());
    EXPECT_TRUE(cheapChecksPass(Kind::FNK, m));
    // Year byte 0 means 1980, which is before 1990, so the hit is dropped without a full
    // examination.
    m[5] = 0;
    EXPECT_FALSE(cheapChecksPass(Kind::FNK, m));
}

TEST(LiqFormat, EachBrokenFieldMakesTheHitImplausible) {
    const std::string m = fixtures::liqModule();
    // The id LP is followed by two zeros, and only a string_view with an explicit length can hold
    // them in the search. In the rows below, pattern + 51 is the second byte of the instrument
    // expected after the pattern, so breaking it tests that the walk arrives there.
    const std::size_t pattern = at(m, std::string_view("LP\0\0", 4)), instrument = at(m, "LDSS");
    expectImplausible(
        Kind::LIQ, m,
        {
            {"no 0x1A at 64", [](std::string& s) { s[64] = 0; }, "byte 64 is 0x00"},
            {"no channels", [](std::string& s) { put16le(s, 95, 0); }, "channel count 0"},
            {"65 channels", [](std::string& s) { put16le(s, 95, 65); }, "channel count 65"},
            {"257 patterns", [](std::string& s) { put16le(s, 101, 257); }, "pattern count 257"},
            {"257 instruments", [](std::string& s) { put16le(s, 103, 257); },
             "instrument count 257"},
            {"song length 257", [](std::string& s) { put16le(s, 105, 257); }, "song length 257"},
            {"header smaller than its tables", [](std::string& s) { put16le(s, 107, 116); },
             "header size 116 < 118"},
            {"panning 65", [](std::string& s) { s[110] = 65; }, "channel 2 panning 65"},
            {"no pattern where one is due", [&](std::string& s) { s[pattern + 1] = 'X'; },
             "no pattern 0"},
            {"pattern of 257 rows", [&](std::string& s) { put16le(s, pattern + 34, 257); },
             "257 rows"},
            {"no instrument where one is due", [&](std::string& s) { s[pattern + 51] = 'X'; },
             "no instrument 1"},
            {"instrument header of 143 bytes",
             [&](std::string& s) { put16le(s, instrument + 99, 143); }, "header size 143"},
        });
}

// Version 0.00 keeps its header size where 1.00 keeps the song length: read there, the header
// ends where the patterns begin; an instrument's header size moves its data.
TEST(LiqFormat, TheHeaderSizesOfBothVersionsLeadTheWalk) {
    const std::string old = fixtures::liqModule("OLD", true);
    auto e = examineKind(Kind::LIQ, old + "more bytes");
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, old.size());
    std::string longer = fixtures::liqModule();
    const std::size_t instrument = at(longer, "LDSS");
    // The smallest header is 0x90, or 144 bytes, as 143 is refused above. Here it states 148 and
    // four bytes are inserted at its old end, so the sample data is found only by using the stated
    // size.
    put16le(longer, instrument + 99, 0x90 + 4);
    longer.insert(instrument + 0x90, "\x01\x02\x03\x04");
    e = examineKind(Kind::LIQ, longer + "more bytes");
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, longer.size());
}

// The second form of the same kind has its own layout: the title's length in byte 4, its text from
// 5, the pattern count at 34, the channel count at 36 and the orders from 43. Byte 10 therefore
// falls inside the title.
TEST(LiqFormat, EachBrokenFieldOfTheNoFormMakesTheHitImplausible) {
    const std::string m = fixtures::liqNoModule();
    expectImplausible(
        Kind::LIQ, m,
        {
            {"title length 21", [](std::string& s) { s[4] = 21; }, "title length 21"},
            {"a zero in the title", [](std::string& s) { s[10] = 0; }, "a zero byte in the title"},
            {"no patterns", [](std::string& s) { s[34] = 0; }, "pattern count 0"},
            {"17 channels", [](std::string& s) { s[36] = 17; }, "channel count 17"},
            {"order names pattern 1 of 1", [](std::string& s) { s[43] = 1; },
             "order 0 names pattern 1 of 1"},
            {"instrument volume 65", [](std::string& s) { s[299 + 10 + 8] = 65; },
             "instrument 1 volume 65"},
        });
}

// "NO" and two zeros stand in much data: the cheap checks pass the module and drop the hits whose
// title length byte or channel count could not be one.
TEST(LiqFormat, TheCheapChecksTellANoModuleFromStrayBytes) {
    std::string m = fixtures::liqNoModule();
    EXPECT_TRUE(cheapChecksPass(Kind::LIQ, m));
    EXPECT_TRUE(cheapChecksPass(Kind::LIQ, fixtures::liqModule()));
    m[36] = 0;
    EXPECT_FALSE(cheapChecksPass(Kind::LIQ, m));
    // The explicit length 8 keeps the zeros in the string. Length byte 7 is a possible title
    // length, so the hit must fall on the zeros after it, such as a channel count of 0 at 36.
    // Padding to 64 bytes makes that byte readable, so the refusal is not due to a short input.
    std::string stray("NO\0\0\x07\x00\x00\x00", 8);
    stray.resize(64, '\0');
    EXPECT_FALSE(cheapChecksPass(Kind::LIQ, stray));
}

}  // namespace
