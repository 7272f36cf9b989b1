// The formats library on modules built byte by byte: exact ends inside junk, truncation at the
// end of the input, titles, and a verdict (never a crash) for headers that make no sense.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/examination_promises.hpp"
#include "support/module_fixtures.hpp"

namespace {

using formats::Kind;
using formats::Verdict;

// One built module with the answers its examiner must give: `kind` picks the examiner, the size of
// `module` is the expected length, and `title` is the title without padding. Since the size is the
// expectation, a fixture must not carry stray bytes after its module.
struct Case {
    Kind kind;
    std::string module;
    std::string title;
};

// This table drives the tests of signatures, exact ends, truncation and bounded reads, so a new
// row passes through all four. The title doubles as a key: the truncation test skips its 500-byte
// cut for the row titled "PACKED", and renaming that row would bring the cut back.
std::vector<Case> builtModules() {
    return {
        {Kind::MOD, fixtures::modModule("TEST SONG", "M.K."), "TEST SONG"},
        {Kind::MOD, fixtures::modModule("SIX", "6CHN"), "SIX"},
        {Kind::MOD, fixtures::modModule("EIGHT", "8CHN"), "EIGHT"},
        {Kind::MOD, fixtures::modModule("STARTREKKER", "FLT8"), "STARTREKKER"},
        {Kind::S3M, fixtures::s3mModule(), "S3M FIXTURE"},
        {Kind::STM, fixtures::stmModule(), "STM FIXTURE"},
        {Kind::STM, fixtures::stmModule("CONVERTED", "BMOD2STM"), "CONVERTED"},
        {Kind::F669, fixtures::module669(), "DEMO 669 SONG"},
        {Kind::MTM, fixtures::mtmModule(), "Tracker Tune"},
        {Kind::FAR, fixtures::farModule(), "FAR FIXTURE"},
        {Kind::ULT, fixtures::ultModule(), "ULT FIXTURE"},
        {Kind::AMF, fixtures::amfModule("V8", 8), "V8"},
        {Kind::AMF, fixtures::amfModule("V9", 9), "V9"},
        {Kind::AMF, fixtures::amfModule("V10", 10), "V10"},
        {Kind::AMF, fixtures::amfModule("V10 COMPACT", 10, true), "V10 COMPACT"},
        {Kind::AMF, fixtures::amfModule("V11", 11), "V11"},
        {Kind::AMF, fixtures::amfModule("V12", 12), "V12"},
        {Kind::AMF, fixtures::amfModule("V13", 13), "V13"},
        {Kind::AMF, fixtures::amfModule(), "DSMI Tune"},
        {Kind::PSM, fixtures::psmModule(), "PSM FIXTURE"},
        {Kind::PSM, fixtures::psmChunkModule(), "PSM CHUNKS"},
        {Kind::XM, fixtures::xmModule(), "XM FIXTURE"},
        {Kind::IT, fixtures::itModule(), "IT FIXTURE"},
        {Kind::IT, fixtures::itModule("PACKED", true), "PACKED"},
    };
}

// Runs the registry's examiner for `kind` with the module assumed to begin at `start`. Callers
// pass temporary strings as `bytes`; these live until the calling expression ends, which covers
// the whole examination.
formats::Examination examine(Kind kind, std::string_view bytes, std::uint64_t start) {
    const formats::MemorySource source(bytes);
    return formats::formatOf(kind).examine(source, start);
}

// Puts a whole examination into one failure message, for example: truncated 500 (ends 1 byte past
// the end of the input) "SIX".
std::string describe(const formats::Examination& e) {
    return std::string(formats::verdictName(e.verdict)) + " " + std::to_string(e.length) + " (" +
           e.reason + ") \"" + e.title + "\"";
}

// Overwrites bytes from `at` and returns the changed copy. The size stays the same while the patch
// fits; one that runs over the end lengthens the string, and an `at` past the end throws. A zero
// byte has to come as std::string(1, '\0') or from le16, because a literal "\x00" converts to an
// empty view and would change nothing.
std::string patched(std::string module, std::size_t at, std::string_view bytes) {
    module.replace(at, bytes.size(), bytes);
    return module;
}

// Low byte first: 4001 is 0x0FA1 and gives A1 0F. Bits above the sixteenth are dropped, so larger
// values need le32.
std::string le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The low half goes first, and each half is low byte first: 100000 is 0x000186A0 and gives A0 86
// 01 00.
std::string le32(std::uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// Pins the registry's shape: a kind's numeric value is its index, and an entry has either
// signatures or a structure finder, not both and not neither. A new kind needs its enum value, its
// registry entry and the last-kind constant to agree.
TEST(Formats, RegistryListsEveryKindInOrderWithItsSignatures) {
    const auto all = formats::allFormats();
    // Fatal on a mismatch, as the checks below take the last entry and use indices as kinds.
    ASSERT_EQ(all.size(), formats::kKindCount);
    EXPECT_EQ(all.back().kind, formats::kLastKind);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(all[i].kind), i);
        // Compares addresses, not contents: formatOf must hand out the registry's own entry, so
        // that two pointers to a format are equal exactly when they mean the same entry.
        EXPECT_EQ(&formats::formatOf(all[i].kind), &all[i]);
        // Found by signatures, or else (M15) by a structure finder.
        EXPECT_NE(all[i].signatures.empty(), all[i].structure == nullptr) << all[i].name;
        EXPECT_NE(all[i].examine, nullptr) << all[i].name;
    }
    EXPECT_EQ(formats::formatOf(Kind::F669).name, "669");
    EXPECT_EQ(formats::formatOf(Kind::XM).ext, "xm");
    EXPECT_EQ(formats::verdictName(Verdict::Truncated), "truncated");
}

// Ties the fixtures to the registry. If a signature or its offset changed on one side alone,
// examiners called directly with a known start could still pass, while a search by signature would
// miss the module.
TEST(Formats, EachBuiltModuleCarriesOneOfItsSignaturesWhereTheRegistrySays) {
    for (const Case& c : builtModules()) {
        const auto sigs = formats::formatOf(c.kind).signatures;
        const bool found = std::any_of(sigs.begin(), sigs.end(), [&](const formats::Signature& s) {
            // The offset counts from the module's first byte. A module that ends within the
            // signature compares unequal, but an offset beyond its size would throw.
            return c.module.compare(static_cast<std::size_t>(s.headerOffset), s.bytes.size(),
                                    s.bytes) == 0;
        });
        EXPECT_TRUE(found) << c.title;
    }
}

TEST(Formats, ModuleInsideJunkEndsExactlyWhereItEnds) {
    for (const Case& c : builtModules()) {
        // An examiner must add the start to each offset it reads. Start 1 breaks any assumed
        // alignment, and 70001 does not fit in 16 bits, so a start narrowed on the way would read
        // the wrong bytes.
        for (const std::size_t before : {0u, 1u, 777u, 70001u}) {
            const std::string input =
                fixtures::filler(before, 3) + c.module + fixtures::filler(999, 4);
            const auto e = examine(c.kind, input, before);
            EXPECT_EQ(e.verdict, Verdict::Exact)
                << c.title << " at " << before << ": " << describe(e);
            EXPECT_EQ(e.length, c.module.size()) << c.title << " at " << before;
            EXPECT_EQ(e.title, c.title);
            // An exact verdict leaves the reason empty; the reason is text for the other verdicts.
            EXPECT_TRUE(e.reason.empty()) << e.reason;
        }
        // Alone in its file, too.
        const auto alone = examine(c.kind, c.module, 0);
        EXPECT_EQ(alone.verdict, Verdict::Exact) << c.title << ": " << describe(alone);
        EXPECT_EQ(alone.length, c.module.size());
    }
}

// Nothing follows the cut, so the module's missing tail is also the input's end. The length must
// still be that of the whole module, worked out from headers that remain readable.
TEST(Formats, ModuleCutShortAtTheEndOfTheInputIsTruncatedByTheMissingBytes) {
    for (const Case& c : builtModules()) {
        // Each built module has to be longer than 500 bytes: with a shorter one the unsigned
        // subtraction below would wrap, and substr would return the module uncut.
        for (const std::size_t missing : {1u, 500u}) {
            // Cut inside its first block, a compressed sample's later block sizes are lost.
            if (c.title == "PACKED" && missing > 40) continue;
            const std::string input =
                fixtures::filler(321, 5) + c.module.substr(0, c.module.size() - missing);
            const auto e = examine(c.kind, input, 321);
            EXPECT_EQ(e.verdict, Verdict::Truncated) << c.title << ": " << describe(e);
            EXPECT_EQ(e.length, c.module.size()) << c.title;
            // The plain wording "ends N bytes past" stands for a length that is fully known. Other
            // tests expect "ends at least" where a lost header could add more, and "ends about"
            // where the length is a guess. The singular is for exactly one byte.
            EXPECT_EQ(e.reason, "ends " + std::to_string(missing) +
                                    std::string(missing == 1 ? " byte" : " bytes") +
                                    " past the end of the input")
                << c.title;
            EXPECT_EQ(e.title, c.title);
        }
    }
}

TEST(Formats, CompressedSampleCutBeforeItsLastBlockCountsTheBlocksItCannotSee) {
    // The second compressed block takes up the module's last 40 bytes. A cut of 100 therefore
    // removes all of it and the last 60 bytes of the first block.
    const std::string m = fixtures::itModule("PACKED", true);
    // Cut inside the first block: the second block's length word is past the end.
    const auto e = examine(Kind::IT, m.substr(0, m.size() - 100), 0);
    EXPECT_EQ(e.verdict, Verdict::Truncated) << describe(e);
    // The first block's length word is still in the input and puts that block's end 60 bytes past
    // it: 100 missing bytes less the 40 of the block that cannot be seen.
    EXPECT_EQ(e.length, m.size() - 40);
    EXPECT_EQ(e.reason, "ends at least 60 bytes past the end of the input");
}

TEST(Formats, HeadersCutOffByTheEndOfTheInputGiveAMinimumLength) {
    struct Cut {
        Kind kind;
        std::string module;
        std::size_t keep;  // bytes of the module in the input
    };
    // Each cut falls inside or before a header that later sizes depend on. The XM keeps 613 bytes:
    // 336 of file header, 9 of pattern header, 258 of pattern data and the first 10 of the
    // instrument header.
    const std::vector<Cut> cuts{
        {Kind::XM, fixtures::xmModule(), 336 + 9 + 258 + 10},  // inside the instrument header
        {Kind::IT, fixtures::itModule(), 210},                 // inside the sample header
        {Kind::S3M, fixtures::s3mModule(), 100},               // before the instrument header
        {Kind::F669, fixtures::module669(), 500},              // inside the sample table
    };
    for (const Cut& c : cuts) {
        const auto e = examine(c.kind, c.module.substr(0, c.keep), 0);
        EXPECT_EQ(e.verdict, Verdict::Truncated) << formats::formatOf(c.kind).name << describe(e);
        // rfind with position 0 can match at the very front alone, so this tests for a prefix
        // without searching the rest of the text.
        EXPECT_EQ(e.reason.rfind("ends at least ", 0), 0u) << e.reason;
        // A minimum has to lie between two bounds: beyond the bytes present, or the module would
        // not be truncated, and no more than the real size, or it would not be a minimum.
        EXPECT_GT(e.length, c.keep);
        EXPECT_LE(e.length, c.module.size());
    }
}

// MilkyTracker stores instruments without samples as bare 29-byte headers, last among them.
// Cut in the sample count's high byte, the count is still known (it is at most 32): the module
// ends with that header, 1 byte past the input's end. Cut before the low byte, the instrument
// may hold samples, and the length is a minimum.
TEST(Formats, AnXmEndingInAnInstrumentWithoutSamplesCutInItsCount) {
    std::string xm = fixtures::xmModule("EMPTY LAST", 2);
    const std::size_t emptyAt = xm.size();
    // The 29 bytes are the size field itself (4), the name (22), the type (1) and the sample count
    // (2). The count is thus the last two bytes, low byte first, which is what the cuts below rely
    // on.
    xm += le32(29) + std::string(22, '\0') + std::string(3, '\0');
    ASSERT_EQ(xm.size(), emptyAt + 29);
    const auto whole = examine(Kind::XM, xm, 0);
    // The uncut module has to pass first; otherwise a failure below might come from the appended
    // header and not from the cut.
    ASSERT_EQ(whole.verdict, Verdict::Exact) << describe(whole);
    ASSERT_EQ(whole.length, xm.size());

    // Takes away the count's high byte. The low byte, 0, is still there.
    const auto highCut = examine(Kind::XM, xm.substr(0, xm.size() - 1), 0);
    EXPECT_EQ(highCut.verdict, Verdict::Truncated) << describe(highCut);
    EXPECT_EQ(highCut.length, xm.size());
    EXPECT_EQ(highCut.reason, "ends 1 byte past the end of the input");

    // Takes away both bytes of the count. The 2 in the reason covers the rest of this header;
    // samples that might follow it are why it says "at least".
    const auto lowCut = examine(Kind::XM, xm.substr(0, xm.size() - 2), 0);
    EXPECT_EQ(lowCut.verdict, Verdict::Truncated) << describe(lowCut);
    EXPECT_EQ(lowCut.reason, "ends at least 2 bytes past the end of the input");
}

// FastTracker 2 keeps an instrument's sample header even when the sample has no data, so many
// XMs end with a 40-byte header of length 0. Cut in its name, the length, type and packing byte
// before it still tell the data's size (none): 1 byte past the input's end. Cut in the packing
// byte, the data may be ADPCM or plain, and the length is a minimum.
TEST(Formats, AnXmEndingInASampleHeaderCutInItsName) {
    std::string xm = fixtures::xmModule("EMPTY SAMPLE", 2);
    // These fields make 33 bytes: size (4), name (22), type (1), a sample count of 1 (2) and the
    // sample header size of 40 (4). The 230 zeros appended next fill the header up to its stated
    // 263.
    xm += le32(263) + std::string(22, '\0') + std::string(1, '\0') + le16(1) + le32(40);
    xm += std::string(263 - 33, '\0');
    xm += std::string(40, '\0');  // length 0, no loop, no name
    const auto whole = examine(Kind::XM, xm, 0);
    ASSERT_EQ(whole.verdict, Verdict::Exact) << describe(whole);
    ASSERT_EQ(whole.length, xm.size());

    // The sample's name is the last 22 bytes of its 40-byte header, so this cut leaves 18 bytes,
    // the last of them the packing byte at offset 17.
    const auto nameCut = examine(Kind::XM, xm.substr(0, xm.size() - 22), 0);
    EXPECT_EQ(nameCut.verdict, Verdict::Truncated) << describe(nameCut);
    EXPECT_EQ(nameCut.length, xm.size());
    EXPECT_EQ(nameCut.reason, "ends 22 bytes past the end of the input");

    // One byte more is gone: 17 bytes of the sample header are left, and the packing byte is the
    // first one lost.
    const auto packingCut = examine(Kind::XM, xm.substr(0, xm.size() - 23), 0);
    EXPECT_EQ(packingCut.verdict, Verdict::Truncated) << describe(packingCut);
    EXPECT_EQ(packingCut.reason, "ends at least 23 bytes past the end of the input");
}

TEST(Formats, TracksCutOffByTheEndOfTheInputGiveAGuessedLength) {
    // Events past the end read as zero, which stands for no event of the real size.
    const std::string ult = fixtures::ultModule();
    // Adds up to 377, where the track events begin. The cut below keeps 6 bytes of them, so all
    // the tables are whole and just the events are incomplete.
    const std::size_t tracksAt = 48 + 1 + 66 + 256 + 2 + 4;
    const auto e = examine(Kind::ULT, ult.substr(0, tracksAt + 6), 0);
    EXPECT_EQ(e.verdict, Verdict::Truncated) << describe(e);
    // No length is checked here, since "about" promises neither an exact size nor a lower bound.
    EXPECT_EQ(e.reason.rfind("ends about ", 0), 0u) << e.reason;
}

TEST(Formats, TrackerExtensionsAfterTheSamplesBelongToTheModule) {
    // A song message chunk, then extended instrument and song properties.
    const std::string text = "text" + le32(5) + "hello";
    // Each field is a four-character code, a 16-bit size and that many bytes. The XTPM list takes
    // 12 bytes and the STPM list 14.
    const std::string properties = "XTPM" + std::string("VR..") + le16(2) + "ab" + "STPM" +
                                   std::string("DT..") + le16(4) + "wxyz";
    const std::string xm = fixtures::xmModule() + text + properties;
    const auto alone = examine(Kind::XM, xm, 0);
    EXPECT_EQ(alone.verdict, Verdict::Exact) << describe(alone);
    EXPECT_EQ(alone.length, xm.size());
    // Inside other data the chunk with a length counts; lists that end only where a code stops
    // do not, as the junk after them could pass for more codes.
    const std::string junk = fixtures::filler(300, 21);
    const auto inside = examine(Kind::XM, junk + xm + junk, junk.size());
    // Alone, the module grew by 39 bytes: 13 of text chunk (4 for its name, 4 for its length, 5
    // for "hello") and 26 of properties. With junk behind it, the 13 alone are counted.
    EXPECT_EQ(inside.length, fixtures::xmModule().size() + text.size());

    // The IT has no instruments, so song properties only.
    const std::string it = fixtures::itModule() + "STPM" + "DT.." + le16(4) + "wxyz";
    EXPECT_EQ(examine(Kind::IT, it, 0).length, it.size());
    EXPECT_EQ(examine(Kind::IT, junk + it + junk, junk.size()).length, fixtures::itModule().size());
    // A chunk cut by the end of the input makes the module end past it.
    const std::size_t chunkEnd = fixtures::xmModule().size() + text.size();
    // Leaves "he" of "hello". The chunk's length word is intact, so the end is known to the byte
    // even though the data is not all there.
    const auto chunkCut = examine(Kind::XM, xm.substr(0, chunkEnd - 3), 0);
    EXPECT_EQ(chunkCut.verdict, Verdict::Truncated) << describe(chunkCut);
    EXPECT_EQ(chunkCut.length, chunkEnd);
}

// Unlike the short lists written by hand in the test above, the lists from trackerExtensions()
// must be counted in full even with other data right behind them.
TEST(Formats, TrackerPropertyListsEndAfterTheirLastFieldWhateverFollows) {
    const std::string xm = fixtures::xmModule() + fixtures::trackerExtensions(1, true);
    const std::string it = fixtures::itModule() + fixtures::trackerExtensions(0, false);
    const std::string junk = fixtures::filler(500, 22);
    struct Followed {
        const char* what;
        Kind kind;
        std::string module, after;
    };
    // What follows should tempt an examiner to read on: another module's opening letters or plain
    // text could pass for a four-character code, and zeros for an empty field. In each row the
    // length must stop at the end of `module`.
    const std::vector<Followed> cases{
        {"xm alone", Kind::XM, xm, ""},
        {"xm in junk", Kind::XM, xm, junk},
        {"xm before an xm", Kind::XM, xm, fixtures::xmModule("NEXT")},
        {"xm before an it", Kind::XM, xm, fixtures::itModule("NEXT")},
        {"xm before zeros", Kind::XM, xm, std::string(64, '\0')},
        {"it alone", Kind::IT, it, ""},
        {"it in junk", Kind::IT, it, junk},
        {"it before an it", Kind::IT, it, fixtures::itModule("NEXT")},
        {"it before printable text", Kind::IT, it, "Extended Module: and more text after it"},
    };
    for (const Followed& c : cases) {
        const auto e = examine(c.kind, junk + c.module + c.after, junk.size());
        EXPECT_EQ(e.verdict, Verdict::Exact) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.module.size()) << c.what;
    }
    // A field of a known code cut by the end of the input: the module ends past the input.
    const auto cut = examine(Kind::XM, xm.substr(0, xm.size() - 2), 0);
    EXPECT_EQ(cut.verdict, Verdict::Truncated) << describe(cut);
    EXPECT_EQ(cut.length, xm.size());
}

TEST(Formats, S3mPaddingUpToTheNextParagraphBelongsToTheModule) {
    // The same module twice, without and with its padding. Their difference in size is the padding
    // that the inputs below rebuild, shorten or replace.
    const std::string bare = fixtures::s3mModule(),
                      padded = fixtures::s3mModule("S3M FIXTURE", true);
    // Padding is measured from the module's own start. The junk in front is 777 bytes, which is no
    // multiple of 16, so an end rounded up within the input instead would give a wrong length.
    ASSERT_EQ(padded.size() % 16, 0u);
    ASSERT_GT(padded.size(), bare.size());
    const std::string junk = fixtures::filler(777, 12), zeros(padded.size() - bare.size(), '\0');
    const std::string silence(zeros.size(), '\x80');
    struct PaddingCase {
        const char* what;
        std::string input;
        std::size_t start, length;
        Verdict verdict;
    };
    // Padding counts when one run of a single silent value reaches the boundary. One zero short
    // followed by "x" is no padding, but one zero short at the input's end is padding cut off, so
    // that module is truncated at its padded length. If the cut falls before any padding, none is
    // assumed. The byte 0x80 is silence for unsigned samples; with byte 42 set to 1 the samples
    // are signed, and the same run is foreign data.
    const std::vector<PaddingCase> cases{
        {"alone", padded, 0, padded.size(), Verdict::Exact},
        {"inside junk", junk + padded + junk, junk.size(), padded.size(), Verdict::Exact},
        {"followed by a module", junk + padded + fixtures::s3mModule("NEXT"), junk.size(),
         padded.size(), Verdict::Exact},
        {"followed by junk at once", junk + bare + junk, junk.size(), bare.size(), Verdict::Exact},
        {"zeros short of the boundary", junk + bare + zeros.substr(1) + "x", junk.size(),
         bare.size(), Verdict::Exact},
        {"input ends inside the padding", junk + bare + zeros.substr(1), junk.size(), padded.size(),
         Verdict::Truncated},
        {"cut before the padding", junk + bare.substr(0, bare.size() - 1), junk.size(), bare.size(),
         Verdict::Truncated},
        {"silence of unsigned samples", junk + bare + silence + junk, junk.size(), padded.size(),
         Verdict::Exact},
        {"silence of signed samples", junk + patched(bare, 42, "\x01") + silence + junk,
         junk.size(), bare.size(), Verdict::Exact},
        {"zeros and silence mixed", junk + bare + "\x80" + zeros.substr(1) + junk, junk.size(),
         bare.size(), Verdict::Exact},
    };
    for (const PaddingCase& c : cases) {
        const auto e = examine(Kind::S3M, c.input, c.start);
        EXPECT_EQ(e.verdict, c.verdict) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.length) << c.what;
    }
}

TEST(Formats, TitlesLoseTheirPaddingButKeepInnerBlanks) {
    // Blanks at the end are padding and go; those in front and between the words are part of the
    // title.
    EXPECT_EQ(examine(Kind::MOD, fixtures::modModule("  two  words  "), 0).title, "  two  words");
    EXPECT_EQ(examine(Kind::IT, fixtures::itModule("nul padded"), 0).title, "nul padded");
    // A blank title is no error: it comes back as an empty string.
    EXPECT_EQ(examine(Kind::S3M, fixtures::s3mModule(""), 0).title, "");
}

// A change to a built module and the reason it must give.
struct Bad {
    Kind kind;
    // Builds the changed module when the test's loop reaches the row, so a row keeps the patch
    // next to the reason it must give.
    std::function<std::string()> build;
    // Compared as a whole string, so rewording an examiner's message means changing its row here.
    // The patched field must also be the first fault that the examiner reports.
    std::string reason;
};

TEST(Formats, HeadersThatMakeNoSenseAreImplausibleWithAReason) {
    // Offsets follow each format's layout: a MOD's sample headers start at 20 and take 30 bytes
    // each, so 20 + 30 + 24 is the second sample's finetune. Reasons count samples and instruments
    // from 1, but patterns and orders from 0. Some stored values are converted before they are
    // reported: the S3M instrument pointer 1 counts units of 16 bytes and is reported as 16, and
    // the ULT channel byte 0x20 holds the count less one, hence 33.
    const std::vector<Bad> cases{
        {Kind::MOD, [] { return patched(fixtures::modModule(), 20 + 25, "\x41"); },
         "sample 1 volume 65 > 64"},
        {Kind::MOD, [] { return patched(fixtures::modModule(), 20 + 30 + 24, "\x10"); },
         "sample 2 finetune 16 > 15"},
        {Kind::MOD, [] { return patched(fixtures::modModule(), 950, std::string(1, '\0')); },
         "song length 0 not in 1-128"},
        {Kind::MOD, [] { return patched(fixtures::modModule(), 950, "\x81"); },
         "song length 129 not in 1-128"},
        {Kind::MOD, [] { return patched(fixtures::modModule(), 952, "\x91"); },
         "order 0x91 >= 128"},
        {Kind::MOD, [] { return patched(fixtures::modModule(), 1080, "XXXX"); },
         "unknown tag \"XXXX\""},
        {Kind::MOD, [] { return patched(fixtures::modModule(), 1080, std::string("M\x01K\\", 4)); },
         "unknown tag \"M\\x01K\\x5C\""},
        {Kind::S3M, [] { return patched(fixtures::s3mModule(), 29, "\x11"); }, "type 0x11 != 0x10"},
        {Kind::S3M, [] { return patched(fixtures::s3mModule(), 34, le16(257)); },
         "instrument count 257 > 256"},
        {Kind::S3M, [] { return patched(fixtures::s3mModule(), 98, le16(1)); },
         "instrument 1 at 16 inside the header"},
        {Kind::F669, [] { return patched(fixtures::module669(), 110, "\xD4"); },
         "sample count 212 > 64"},
        {Kind::F669, [] { return patched(fixtures::module669(), 111, std::string(1, '\0')); },
         "no patterns"},
        {Kind::F669, [] { return patched(fixtures::module669(), 113 + 1, "\x91"); },
         "order 0x91 >= pattern count 3"},
        {Kind::F669, [] { return patched(fixtures::module669(), 113, "\xFF"); },
         "empty order list"},
        {Kind::F669, [] { return patched(fixtures::module669(), 241 + 2, "\x10"); },
         "pattern 2 tempo 16 > 15"},
        {Kind::F669, [] { return patched(fixtures::module669(), 369, "\x40"); },
         "pattern 0 break row 64 > 63"},
        {Kind::F669, [] { return patched(fixtures::module669(), 10, std::string(20, '\x01')); },
         "song message is not text"},
        {Kind::STM, [] { return patched(fixtures::stmModule(), 20, "!Scr\x01am!"); },
         "tracker name is not printable"},
        {Kind::STM, [] { return patched(fixtures::stmModule(), 29, "\x01"); }, "file type 1 != 2"},
        {Kind::STM, [] { return patched(fixtures::stmModule(), 31, "\x16"); }, "version 2.22"},
        {Kind::STM, [] { return patched(fixtures::stmModule(), 33, "\x41"); },
         "pattern count 65 > 64"},
        {Kind::STM, [] { return patched(fixtures::stmModule(), 48 + 31 * 32 + 1, "\x40"); },
         "order 0x40 >= 64"},
        {Kind::MTM, [] { return patched(fixtures::mtmModule(), 3, "\x20"); },
         "version 0x20 is not 1.x"},
        {Kind::MTM, [] { return patched(fixtures::mtmModule(), 33, std::string(1, '\0')); },
         "channel count 0 not in 1-32"},
        {Kind::MTM, [] { return patched(fixtures::mtmModule(), 66 + 37, "\x01"); },
         "order 0x01 >= pattern count 1"},
        {Kind::MTM, [] { return patched(fixtures::mtmModule(), 66 + 37 + 128 + 192, le16(2)); },
         "pattern 0 names track 2 > 1"},
        {Kind::FAR,
         [] { return patched(fixtures::farModule(), 44, std::string("\x0D\x0A\x00", 3)); },
         "no 0D 0A 1A after the title"},
        {Kind::FAR, [] { return patched(fixtures::farModule(), 47, le16(100)); },
         "header length 100 < 869"},
        {Kind::FAR, [] { return patched(fixtures::farModule(), 98 + 259, le16(3)); },
         "pattern 0 size 3"},
        {Kind::ULT, [] { return patched(fixtures::ultModule(), 14, "5"); },
         "version 0x35 not in '1'-'4'"},
        {Kind::ULT, [] { return patched(fixtures::ultModule(), 48 + 1 + 66 + 256, "\x20"); },
         "channel count 33 > 32"},
        {Kind::AMF, [] { return patched(fixtures::amfModule(), 3, "\x07"); },
         "version 7 not in 8-14"},
        {Kind::AMF, [] { return patched(fixtures::amfModule("V9", 9), 40, "\x21"); },
         "channel count 33 not in 1-32"},
        {Kind::AMF, [] { return patched(fixtures::amfModule("V8", 8), 40 + 8 + 54, "\x41"); },
         "sample 1 volume 65 > 64"},
        {Kind::AMF, [] { return patched(fixtures::amfModule("V8", 8), 40 + 2, le16(2)); },
         "order 0 names track 2 > 1"},
        {Kind::AMF, [] { return patched(fixtures::amfModule(), 40, "\x21"); },
         "channel count 33 not in 1-32"},
        {Kind::AMF, [] { return patched(fixtures::amfModule(), 41 + 34, le16(0)); },
         "pattern 0 rows 0 not in 1-256"},
        {Kind::AMF, [] { return patched(fixtures::amfModule(), 41 + 34 + 2, le16(2)); },
         "order 0 names track 2 > 1"},
        {Kind::AMF, [] { return patched(fixtures::amfModule(), 41 + 34 + 10 + 56, "\x41"); },
         "sample 1 volume 65 > 64"},
        {Kind::PSM, [] { return patched(fixtures::psmModule(), 63, "\x1B"); },
         "byte 63 is 0x1B, not 0x1A"},
        {Kind::PSM, [] { return patched(fixtures::psmModule(), 146, "PXRD"); },
         "no \"PORD\" before offset 150"},
        {Kind::PSM, [] { return patched(fixtures::psmModule(), 268, le16(3)); },
         "pattern 0 size 3 < 4"},
        {Kind::PSM, [] { return patched(fixtures::psmChunkModule(), 8, "FILX"); },
         "no \"FILE\" after \"PSM \""},
        {Kind::PSM, [] { return patched(fixtures::psmChunkModule(), 20, "MAINSONX"); },
         "SDFT chunk is not \"MAINSONG\""},
        {Kind::PSM, [] { return patched(fixtures::psmChunkModule(), 12, "sd\x01t"); },
         "chunk at 12 has no name"},
        {Kind::PSM, [] { return patched(fixtures::psmChunkModule(), 16, le32(100000)); },
         "chunk SDFT at 12 runs past the stated end 1361"},
        {Kind::XM, [] { return patched(fixtures::xmModule(), 58, le16(0x0105)); },
         "version 0x0105 not in 0x0102-0x0104"},
        {Kind::XM, [] { return patched(fixtures::xmModule(), 68, le16(0)); },
         "channel count 0 not in 1-128"},
        {Kind::XM, [] { return patched(fixtures::xmModule(), 336 + 5, le16(0)); },
         "pattern 0 rows 0 not in 1-256"},
        {Kind::IT, [] { return patched(fixtures::itModule(), 32, le16(0)); }, "no orders"},
        {Kind::IT, [] { return patched(fixtures::itModule(), 48, "\x81"); },
         "global volume 129 > 128"},
        {Kind::IT, [] { return patched(fixtures::itModule(), 36, le16(4001)); },
         "sample count 4001 > 4000"},
        {Kind::IT, [] { return patched(fixtures::itModule(), 194, le32(100)); },
         "sample 1 at 100 inside the header"},
        {Kind::IT, [] { return patched(fixtures::itModule(), 202, "IMPX"); },
         "sample 1 has no \"IMPS\""},
    };
    for (const Bad& c : cases) {
        const std::string module = c.build();
        // The module starts at 100, yet reasons such as "byte 63" or "chunk at 12" give offsets
        // from the module's start. The junk behind it makes sure that a bad header is not taken
        // for a cut one.
        const std::string input = fixtures::filler(100, 9) + module + fixtures::filler(100, 10);
        const auto e = examine(c.kind, input, 100);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << c.reason << ": " << describe(e);
        EXPECT_EQ(e.reason, c.reason);
    }
}

TEST(Formats, SumsBeyondThirtyTwoBitsStaySixtyFourBit) {
    // 64 samples of 0xFFFFFFFF bytes each.
    std::string m = fixtures::module669();
    // Sets the sample count to 64, the most a 669 may have; the test above expects a larger count
    // to be refused.
    m = patched(m, 110, "\x40");
    std::string samples;
    // Each sample header is 25 bytes: a name of 13, then the length and two more 32-bit fields.
    for (int i = 0; i < 64; ++i)
        samples += std::string(13, 'S') + le32(0xFFFFFFFF) + le32(0) + le32(0);
    // The first 497 bytes are kept: 113 of header, then three tables of 128 bytes each. The 64 new
    // sample headers and three patterns of 1536 bytes follow, but no sample data.
    m = m.substr(0, 497) + samples + std::string(std::size_t{3} * 1536, '\xFF');
    const auto e = examine(Kind::F669, m, 0);
    EXPECT_EQ(e.verdict, Verdict::Truncated) << describe(e);
    // That is 274877913585 bytes. A 32-bit sum would wrap to 6641, less than the 6705 bytes
    // present, and the module would seem to fit in the input.
    EXPECT_EQ(e.length, 497u + 64u * 25u + 3u * 1536u + 64u * 0xFFFFFFFFull);

    // An S3M sample of 0xFFFFFFFF 16-bit stereo frames at the last paragraph pointer.
    std::string s = fixtures::s3mModule();
    // The sample's paragraph pointer is split: its high byte is at 13 in the instrument header,
    // its low word at 14. The frame count follows at 16, so the next patch fills the low word and
    // the count together.
    s = patched(s, 112 + 13, std::string(1, '\xFF'));
    s = patched(s, 112 + 14, le16(0xFFFF) + le32(0xFFFFFFFF));
    // Flag bits 2 (stereo) and 4 (16-bit) together make a frame 4 bytes long.
    s = patched(s, 112 + 31, "\x06");
    const auto big = examine(Kind::S3M, s, 0);
    EXPECT_EQ(big.verdict, Verdict::Truncated) << describe(big);
    // The pointer counts 16-byte paragraphs, so the data begins at 268435440. With 17179869180
    // bytes of frames the end is 17448304620, again beyond 32 bits.
    EXPECT_EQ(big.length, 0xFFFFFFull * 16 + 0xFFFFFFFFull * 4);
}

TEST(Formats, AnyExaminerOnEmptyOrTinyInputGivesAVerdict) {
    for (const formats::Format& f : formats::allFormats()) {
        const auto empty = examine(f.kind, "", 0);
        // Truncated and implausible are both fine here; what matters is that the examiner returns
        // and does not take nothing for a module. A kind without signatures gets just this check,
        // as the loop below has nothing to run on.
        EXPECT_NE(empty.verdict, Verdict::Exact) << f.name;
        for (const formats::Signature& sig : f.signatures) {
            // The signature in the input's last bytes, the module's start where it says.
            const std::string input = fixtures::filler(2000, 11) + std::string(sig.bytes);
            // Chosen so that start plus header offset is 2000, the signature's first byte. An
            // offset of 1080, for example, gives a start of 920.
            const std::uint64_t start = 2000 - static_cast<std::uint64_t>(sig.headerOffset);
            const auto e = examine(f.kind, input, start);
            EXPECT_NE(e.verdict, Verdict::Exact) << f.name << " " << sig.bytes;
            // A start far past the end, too.
            const auto past = examine(f.kind, input, ~std::uint64_t{0} - 10);
            // The start is 11 short of 2^64, so adding 11 or more to it wraps round to the front
            // of the input. A bounds check done by plain addition could then accept bytes that are
            // not the module's.
            EXPECT_NE(past.verdict, Verdict::Exact) << f.name;
        }
    }
}

using CountingSource = testing_support::CountedSource;

TEST(Formats, HostileHeadersCostBoundedReads) {
    // Each built module with everything after its signature set to one byte value: counts,
    // sizes and pointers all at their largest (0xFF) or all naming the first entry (0x01),
    // followed by a megabyte of the same byte for walks to wander in.
    for (const Case& c : builtModules()) {
        // Taking the first signature needs a kind that has one, so a kind found by structure
        // cannot join builtModules() without a change here.
        const formats::Signature& sig = formats::formatOf(c.kind).signatures[0];
        const std::size_t keep = static_cast<std::size_t>(sig.headerOffset) + sig.bytes.size();
        for (const char fill : {'\xFF', '\x01', '\x00'}) {
            std::string input = c.module.substr(0, keep) + std::string(1 << 20, fill);
            // A MOD's tag comes after its sample headers and orders, so filling what follows the
            // tag would leave these tables sensible. The bytes before the 4-byte tag are therefore
            // filled as well.
            if (c.kind == Kind::MOD) input.replace(0, keep - 4, keep - 4, fill);
            const CountingSource source(input);
            const auto e = formats::formatOf(c.kind).examine(source, 0);
            // The limit is 64 MiB, about 64 times the input, so tables may be read again but not
            // once for each of thousands of entries naming the same large block. The verdict is
            // left open; it is printed to help with a failure.
            EXPECT_LT(source.bytes, 64u << 20) << c.title << " fill " << int(fill) << describe(e);
            // Calls are limited separately, because a walk in tiny steps can be slow while reading
            // few bytes.
            EXPECT_LT(source.calls, 1u << 20) << c.title << " fill " << int(fill);
        }
    }
}

TEST(Formats, MaximalCountsEndInAVerdict) {
    const std::string ff(4096, '\xFF');
    // Counts sit at the highest accepted value, not above it: the test of bad headers expects 257
    // S3M instruments and 4001 IT samples to be refused at once, whereas 256 and 4000 make the
    // examiner go on into tables full of 0xFF. In the MOD, orders of 0x7F call for 128 patterns of
    // 1024 bytes, far more than the fixture holds.
    std::vector<std::pair<Kind, std::string>> cases{
        {Kind::MOD, patched(patched(fixtures::modModule(), 952, std::string(128, '\x7F')), 0,
                            ff.substr(0, 20))},
        {Kind::S3M,
         patched(patched(fixtures::s3mModule(), 32, le16(256) + le16(256) + le16(256)), 96, ff)},
        {Kind::XM, patched(patched(fixtures::xmModule(), 64,
                                   le16(256) + le16(0) + le16(128) + le16(256) + le16(255)),
                           336, ff)},
        {Kind::IT, patched(patched(fixtures::itModule(), 32,
                                   le16(1024) + le16(256) + le16(4000) + le16(4000)),
                           192, ff)},
    };
    for (const auto& [kind, module] : cases) {
        const auto e = examine(kind, module, 0);
        // Either of the other verdicts will do, since the tables and data these counts call for
        // are not in the input.
        EXPECT_NE(e.verdict, Verdict::Exact) << formats::formatOf(kind).name << ": " << describe(e);
    }
}

}  // namespace
