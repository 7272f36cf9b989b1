// The formats only the batch command looks for, on modules built byte by byte: exact ends inside
// junk, truncation at the end of the input, titles, and the sanity checks that turn a stray
// signature into an implausible hit. Each fixture is also checked as loadable by a real player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "formats/examiners.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "scan/signatures.hpp"
#include "support/examination_promises.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace {

using formats::Verdict;

// The examiner is filled in by the default when only the first four values are given. It has to
// stay declared after kind, because members are initialised in order of declaration and the lookup
// reads kind.
struct Case {
    const char* name;  // also the file extension a player knows it by
    formats::Kind kind;
    std::string module;
    std::string title;
    formats::Examiner examine = formats::formatOf(kind).examine;
};

// One whole module for each of the ten batch-only kinds, run through the shared tests below. A new
// row also needs an entry in the judged map of the cut test, whose at() throws for an unknown
// name.
std::vector<Case> builtModules() {
    using formats::Kind;
    return {
        {"umx", Kind::UMX, fixtures::umxPackage(fixtures::s3mModule()), "TestSong"},
        {"j2b", Kind::J2B, fixtures::j2bModule(), ""},
        {"med", Kind::MED, fixtures::medModule(), "MED FIXTURE"},
        {"okt", Kind::OKT, fixtures::oktModule(), ""},
        {"dbm", Kind::DBM, fixtures::dbmModule(), "DBM FIXTURE"},
        {"dsm", Kind::DSM, fixtures::dsmModule(), "DSM FIXTURE"},
        {"ptm", Kind::PTM, fixtures::ptmModule(), "PTM FIXTURE"},
        {"gdm", Kind::GDM, fixtures::gdmModule(), "GDM FIXTURE"},
        {"imf", Kind::IMF, fixtures::imfModule(), "IMF FIXTURE"},
        {"mo3", Kind::MO3, fixtures::mo3Module(), "MO3 FIXTURE"},
    };
}

TEST(MoreFormats, RegisteredAfterTheElevenWithLowerCaseExtensionsAndTheirSignatures) {
    for (const Case& c : builtModules()) {
        const formats::Format& f = formats::formatOf(c.kind);
        EXPECT_EQ(f.ext, c.name);
        EXPECT_FALSE(formats::inInteractiveScan(c.kind)) << c.name;
        const bool found =
            std::any_of(f.signatures.begin(), f.signatures.end(), [&](const auto& s) {
                // Each signature is compared at its own offset from the module's start, and one
                // match is enough. compare throws std::out_of_range if that offset lies past the
                // module's end, so a fixture must reach at least that far.
                return c.module.compare(static_cast<std::size_t>(s.headerOffset), s.bytes.size(),
                                        s.bytes) == 0;
            });
        EXPECT_TRUE(found) << c.name;
    }
}

// Holds in both directions over the whole registry: a batch-only kind that gains a row in
// scan::kSignatures fails, and so does an interactive kind that loses its row. Rows are matched by
// name, s.kind against f.name.
TEST(MoreFormats, TheInteractiveScanKnowsNoneOfTheBatchOnlyKinds) {
    for (const formats::Format& f : formats::allFormats()) {
        const bool inTable =
            std::any_of(scan::kSignatures.begin(), scan::kSignatures.end(),
                        [&](const scan::Signature& s) { return s.kind == f.name; });
        EXPECT_EQ(inTable, formats::inInteractiveScan(f.kind)) << f.name;
    }
}

formats::Examination examine(const Case& c, const std::string& input, std::uint64_t start) {
    const formats::MemorySource source(input);
    return c.examine(source, start);
}

std::string describe(const formats::Examination& e) {
    return std::to_string(static_cast<int>(e.verdict)) + " " + std::to_string(e.length) + " (" +
           e.reason + ") \"" + e.title + "\"";
}

TEST(MoreFormats, ModuleInsideJunkEndsExactlyWhereItEnds) {
    for (const Case& c : builtModules()) {
        // An examiner that counted a module's internal offsets from the input's start would pass
        // at 0 and fail at the three odd starts. The last one, 70001, also no longer fits in 16
        // bits, whose largest value is 65535.
        for (const std::size_t before : {0u, 1u, 777u, 70001u}) {
            const std::string input =
                fixtures::filler(before, 3) + c.module + fixtures::filler(999, 4);
            const auto e = examine(c, input, before);
            EXPECT_EQ(e.verdict, Verdict::Exact)
                << c.name << " at " << before << ": " << describe(e);
            EXPECT_EQ(e.length, c.module.size()) << c.name << " at " << before;
            EXPECT_EQ(e.title, c.title) << c.name;
            EXPECT_EQ(e.reason, "") << c.name;
        }
    }
}

TEST(MoreFormats, ModuleCutAtTheEndOfTheInputIsTruncatedAtItsFullLength) {
    for (const Case& c : builtModules()) {
        for (const std::size_t cut : {std::size_t{1}, c.module.size() / 3}) {
            const std::string input =
                fixtures::filler(500, 5) + c.module.substr(0, c.module.size() - cut);
            const auto e = examine(c, input, 500);
            EXPECT_EQ(e.verdict, Verdict::Truncated)
                << c.name << " cut " << cut << ": " << describe(e);
            // A package keeps its export table last: cut there, its end is known only to lie
            // past the input's end.
            if (std::string(c.name) == "umx" && cut > 1)
                EXPECT_GT(e.length, c.module.size() - cut) << c.name;
            else
                EXPECT_EQ(e.length, c.module.size()) << c.name << " cut " << cut;
            EXPECT_NE(e.reason.find("past the end"), std::string::npos)
                << c.name << ": " << e.reason;
        }
    }
}

TEST(MoreFormats, AnInputEndingBetweenChunksBeforeTheLastOneIsTruncated) {
    const std::string okt = fixtures::oktModule(), dbm = fixtures::dbmModule();
    // rfind finds the last chunk with that id, so the input stops on a chunk boundary with no
    // partial header to show that more follows. The examiner has to know that a chunk is still
    // due; ending at the last whole one would give a length equal to the input's size.
    for (const auto& [name, examiner, input] :
         {std::tuple{"okt", &formats::examineOkt, okt.substr(0, okt.rfind("SBOD"))},
          std::tuple{"dbm", &formats::examineDbm, dbm.substr(0, dbm.rfind("SMPL"))}}) {
        const formats::MemorySource source(input);
        const auto e = examiner(source, 0);
        EXPECT_EQ(e.verdict, Verdict::Truncated) << name << ": " << describe(e);
        EXPECT_GT(e.length, input.size()) << name;
    }
    // The Oktalyzer sample body's size is known from its header: the end is exact even so.
    const std::string withoutSampleBody = okt.substr(0, okt.rfind("SBOD"));
    const formats::MemorySource source(withoutSampleBody);
    EXPECT_EQ(formats::examineOkt(source, 0).length, okt.size());
}

TEST(MoreFormats, EveryCutAfterTheFieldsThatJudgeTheHitIsTruncatedPastTheInput) {
    // The bytes each kind needs before a hit can be told from a stray signature.
    const std::map<std::string, std::size_t> judged{
        {"umx", 4},  {"j2b", 8},  {"med", 36}, {"okt", 8},  {"dbm", 4},
        {"dsm", 12}, {"ptm", 48}, {"gdm", 77}, {"imf", 64}, {"mo3", 8}};
    for (const Case& c : builtModules()) {
        // For ptm this runs from 48 bytes to one short of the whole module. Shorter prefixes may
        // get another verdict and are left out. The assertions are fatal, so the first wrong cut
        // ends the test instead of repeating the failure at every length.
        for (std::size_t cut = judged.at(c.name); cut < c.module.size(); ++cut) {
            const std::string input = c.module.substr(0, cut);
            const auto e = examine(c, input, 0);
            ASSERT_EQ(e.verdict, Verdict::Truncated)
                << c.name << " cut at " << cut << ": " << describe(e);
            ASSERT_GT(e.length, cut) << c.name << " cut at " << cut;
        }
    }
}

TEST(MoreFormats, AStartInTheLastBytesOfTheInputGetsAVerdict) {
    for (const Case& c : builtModules()) {
        // With 0 the start equals the input's size and there is no byte to read at all. Only Exact
        // is ruled out, since whether so few bytes look truncated or implausible depends on how
        // many the kind needs to judge a hit.
        for (const std::size_t keep : {0u, 1u, 4u, 12u, 40u}) {
            const std::string input = fixtures::filler(100, 6) + c.module.substr(0, keep);
            const auto e = examine(c, input, 100);
            EXPECT_NE(e.verdict, Verdict::Exact)
                << c.name << " keeping " << keep << ": " << describe(e);
        }
    }
}

TEST(MoreFormats, EachFixtureLoadsInARealPlayer) {
    if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openmpt123";
    const testing_support::TempDir dir;
    for (const Case& c : builtModules()) {
        const std::string path = dir.write(std::string("fixture.") + c.name, c.module);
        const std::string command = "openmpt123 --info '" + path + "' 2>&1";
        std::string output;
        // If popen fails, output stays empty and the Type check below fails for this fixture, so
        // it is not passed over in silence. Pieces of up to 511 characters are appended, which
        // joins longer lines again.
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p)) output += buffer;
            ::pclose(p);
        }
        // A module it cannot open has no "Type" line; a loaded one names the format's type.
        const std::string type = std::string(c.name) == "umx" ? "s3m" : c.name;
        EXPECT_NE(output.find("Type.......: " + type), std::string::npos) << c.name << ":\n"
                                                                          << output;
        // The umx title is not compared: the expected one is what the package's examiner reports,
        // while the player is expected to load the S3M inside and name that type.
        if (!c.title.empty() && std::string(c.name) != "umx") {
            EXPECT_NE(output.find("Title......: " + c.title), std::string::npos) << c.name;
        }
    }
}

// One field broken in an otherwise good module: the hit becomes implausible, for that reason.
struct Broken {
    const char* name;
    formats::Examiner examine;
    std::string module;
    std::size_t at;
    // Written over the same number of bytes in the module, so nothing behind it moves and the
    // module's other offsets stay true.
    std::string bytes;
    std::string reason;  // a part of the reason given
};

// Each cast keeps the low eight bits of the shifted value, so 0x100000 becomes 00 10 00 00. The
// braces build the string from four characters, which keeps zero bytes in it.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
std::string le16(unsigned v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string le32(std::uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// Offsets count from the module's start. Sums step through nested structures: 52 + 504 is the
// block count, 504 bytes into the MED song that starts at 52. Numbers in the reasons follow from
// the patch, as 0x100000 is reported as 1048576 and le16(300) as sample count 300.
std::vector<Broken> brokenModules() {
    const std::string med = fixtures::medModule(), okt = fixtures::oktModule();
    const std::string dbm = fixtures::dbmModule(), dsm = fixtures::dsmModule();
    const std::string ptm = fixtures::ptmModule(), gdm = fixtures::gdmModule();
    const std::string imf = fixtures::imfModule(), j2b = fixtures::j2bModule();
    const std::string mo3 = fixtures::mo3Module();
    // Patches that contain zero bytes are given an explicit length, as in std::string("\x00\x41",
    // 2). A plain literal ends at its first zero: that one would be empty, the okt volume would
    // keep its good value and the module would not be implausible.
    return {
        {"med song outside", formats::examineMed, med, 8, be32(0x100000),
         "song at 1048576 outside"},
        {"med no blocks", formats::examineMed, med, 52 + 504, std::string(2, '\0'),
         "block count 0 not in 1-32767"},
        {"med block outside", formats::examineMed, med, 52 + 788, be32(0xFFFFFF), "block 0 at"},
        {"med tiny length", formats::examineMed, med, 4, be32(40), "module length 40"},
        // Code in a player library that names the tags: offsets far past a short input.
        {"med huge length", formats::examineMed, med, 4, be32(0x740E817C),
         "module length 1947107708"},
        {"okt volume", formats::examineOkt, okt, 8 + 8 + 8 + 8 + 28, std::string("\x00\x41", 2),
         "volume 65 > 64"},
        {"okt order", formats::examineOkt, okt, okt.find("PATT") + 8, std::string(1, '\x05'),
         "names pattern 5 of 1"},
        {"okt chunk order", formats::examineOkt, okt, 8, "XMOD", "no CMOD chunk"},
        {"dbm version", formats::examineDbm, dbm, 4, std::string(1, '\x07'),
         "tracker version 7 > 3"},
        {"dbm channels", formats::examineDbm, dbm, dbm.find("INFO") + 16, std::string(2, '\0'),
         "channel count 0 not in 1-254"},
        {"dbm no info", formats::examineDbm, dbm, dbm.find("INFO"), "INFX", "no INFO chunk"},
        {"dsm channels", formats::examineDsm, dsm, 20 + 42, le16(40),
         "channel count 40 not in 1-16"},
        {"dsm form size", formats::examineDsm, dsm, 4,
         le32(static_cast<std::uint32_t>(dsm.size() + 4000)), "RIFF form at"},
        {"dsm first chunk", formats::examineDsm, dsm, 12, "PATT", "no SONG chunk first"},
        {"ptm samples", formats::examinePtm, ptm, 34, le16(300), "sample count 300 not in 1-255"},
        {"ptm eof byte", formats::examinePtm, ptm, 28, "A", "not 0x1A"},
        {"ptm sample inside", formats::examinePtm, ptm, 608 + 18, le32(100), "inside the header"},
        {"ptm order", formats::examinePtm, ptm, 96, std::string(1, '\x09'), "names pattern 9 of 1"},
        {"gdm version", formats::examineGdm, gdm, 75, std::string(1, '\x02'), "format version 2.0"},
        {"gdm eof", formats::examineGdm, gdm, 68, "\n\n", "no CR LF 0x1A"},
        {"gdm table inside", formats::examineGdm, gdm, 128, le32(20),
         "sample headers at 20 inside"},
        {"gdm pattern length", formats::examineGdm, gdm, 158, le16(1), "pattern 0 length 1"},
        {"imf channel status", formats::examineImf, imf, 64 + 15, std::string(1, '\x07'),
         "channel 1 status 7"},
        {"imf no channel", formats::examineImf, imf, 64, std::string(512, '\x02'),
         "no channel enabled"},
        {"imf sample tag", formats::examineImf, imf, 832 + 71 + 384 + 60, "XS10",
         "has no \"IS10\""},
        {"imf instruments", formats::examineImf, imf, 36, le16(999), "instrument count 999"},
        {"j2b crc", formats::examineJ2b, j2b, 12, le32(0x12345678), "!= stored 0x12345678"},
        {"j2b length", formats::examineJ2b, j2b, 8, le32(99), "file length 99"},
        {"j2b no zlib", formats::examineJ2b, j2b, 24, "\x11\x22", "no zlib stream"},
        {"mo3 version", formats::examineMo3, mo3, 3, std::string(1, '\x06'), "version 6 > 5"},
        {"mo3 music size", formats::examineMo3, mo3, 4, le32(100), "music data size 100"},
        {"mo3 packed size", formats::examineMo3, mo3, 8, le32(0), "packed music size 0"},
    };
}

TEST(MoreFormats, ABrokenFieldMakesTheHitImplausibleAndSaysWhy) {
    for (Broken b : brokenModules()) {
        b.module.replace(b.at, b.bytes.size(), b.bytes);
        // The module starts at 64, so a reason that quotes a position must count from the module:
        // the MED song is expected at 1048576, where counting from the input's start would give
        // 1048640.
        const std::string input = fixtures::filler(64, 7) + b.module + fixtures::filler(64, 8);
        const formats::MemorySource source(input);
        const auto e = b.examine(source, 64);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << b.name << ": " << describe(e);
        EXPECT_NE(e.reason.find(b.reason), std::string::npos) << b.name << ": " << e.reason;
    }
}

TEST(MoreFormats, AModuleDeclaringMoreInstrumentsThanItStoresEndsAfterItsLastOne) {
    // Cut after its last whole instrument, with other data (or another module) after it.
    const std::string junk = fixtures::filler(900, 14);
    // The number is the count the header declares. One instrument is stored whatever it says, as
    // the reasons show: 2 of 3 are missing, 254 of 255, or 1 of 2.
    const std::string xm = fixtures::xmModule("XM FIXTURE", 3), imf = fixtures::imfModule("IMF", 2);
    struct Missing {
        const char* what;
        formats::Examiner examine;
        std::string input;
        std::size_t start, length;
        std::string reason;
    };
    // xm.size() also holds for the module titled X with 255 declared instruments, because title
    // and count sit in fields of fixed width. In the second case the module that follows at once
    // must not be taken for the missing instruments.
    const std::vector<Missing> cases{
        {"xm in junk", formats::examineXm, junk + xm + junk, junk.size(), xm.size(),
         "2 of 3 instruments missing after instrument 1"},
        {"xm before a module", formats::examineXm, junk + xm + fixtures::xmModule("NEXT"),
         junk.size(), xm.size(), "2 of 3 instruments missing after instrument 1"},
        {"xm of 255", formats::examineXm, fixtures::xmModule("X", 255) + junk, 0, xm.size(),
         "254 of 255 instruments missing after instrument 1"},
        {"imf in junk", formats::examineImf, junk + imf + junk, junk.size(), imf.size(),
         "1 of 2 instruments missing after instrument 1"},
    };
    for (const Missing& c : cases) {
        const formats::MemorySource source(c.input);
        const auto e = c.examine(source, c.start);
        EXPECT_EQ(e.verdict, Verdict::Truncated) << c.what << ": " << describe(e);
        EXPECT_EQ(e.length, c.length) << c.what;
        EXPECT_EQ(e.reason, c.reason) << c.what;
    }
    // At the input's end the missing headers lie past it: the length is a minimum.
    const formats::MemorySource alone(xm);
    const auto e = formats::examineXm(alone, 0);
    EXPECT_EQ(e.verdict, Verdict::Truncated) << describe(e);
    EXPECT_GT(e.length, xm.size());
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The
    // wording matters as much as the length, which is a lower bound here and not a computed end.
    EXPECT_EQ(e.reason.rfind("ends at least ", 0), 0u) << e.reason;
    // With no instrument that makes sense, nothing says a module is there.
    std::string firstBroken = fixtures::xmModule();
    firstBroken.replace(336 + 9 + 258, 4, le32(0x7FFFFFFF));
    const std::string input = junk + firstBroken + junk;
    const formats::MemorySource broken(input);
    EXPECT_EQ(formats::examineXm(broken, junk.size()).verdict, Verdict::Implausible);
}

TEST(MoreFormats, AMedWithoutItsLengthEndsWhereTheLastPartItNamesEnds) {
    // An MMD0 whose song name comes last, and an MMD1 whose synthetic instrument does.
    const std::string med = fixtures::medModule("NO LENGTH", false);
    // Guards the fixture: with a length in bytes 4 to 7 the examiner could take the end from
    // there, and the test would prove nothing about following the parts.
    ASSERT_EQ(med.substr(4, 4), std::string(4, '\0'));
    const std::string junk = fixtures::filler(700, 15);
    for (const auto& [module, title] :
         {std::pair{med, "NO LENGTH"}, std::pair{fixtures::medSynthModule(), "MED SYNTH"}}) {
        // Alone, the module and the input end together; in junk they end 700 bytes apart; in the
        // last case valid MED structures follow directly and must not be counted in.
        for (const auto& [what, input, start] :
             {std::tuple{"alone", module, std::size_t{0}},
              std::tuple{"in junk", junk + module + junk, junk.size()},
              std::tuple{"before a module", junk + module + fixtures::medModule(), junk.size()}}) {
            const formats::MemorySource source(input);
            const auto e = formats::examineMed(source, start);
            EXPECT_EQ(e.verdict, Verdict::Exact) << title << " " << what << ": " << describe(e);
            EXPECT_EQ(e.length, module.size()) << title << " " << what;
            EXPECT_EQ(e.title, title) << what;
        }
        // Cut anywhere after the fields that judge the hit, its end lies past the input's end.
        for (std::size_t cut = 36; cut < module.size(); ++cut) {
            const formats::MemorySource source(std::string_view(module).substr(0, cut));
            const auto e = formats::examineMed(source, 0);
            ASSERT_EQ(e.verdict, Verdict::Truncated)
                << title << " cut at " << cut << ": " << describe(e);
            ASSERT_GT(e.length, cut) << title << " cut at " << cut;
        }
    }
    // A part named past the largest module a length could give is not one.
    std::string stray = med;
    // Counted back from the end: the title NO LENGTH and its final zero take 10 bytes, the 80
    // before them are the structure that names it, and the title's address stands 44 bytes into
    // that structure. A title of another length changes the 10.
    const std::size_t nameOffset = stray.size() - 10 - 80 + 44;
    stray.replace(nameOffset, 4, be32(0x7FFFFFF0));
    const std::string input = junk + stray + junk;
    const formats::MemorySource source(input);
    const auto e = formats::examineMed(source, junk.size());
    EXPECT_EQ(e.verdict, Verdict::Implausible) << describe(e);
    EXPECT_EQ(e.reason, "part at 2147483632 outside the module");
}

using CountingSource = testing_support::CountedSource;

TEST(MoreFormats, AMedWithoutItsLengthCostsBoundedReadsWhateverItsTablesSay) {
    // An MMD1 of 32767 blocks, each the same block of the largest size whose command page
    // table names the most pages.
    constexpr std::uint32_t kBlockArray = 52 + 788, kBlock = kBlockArray + 4 * 0x7FFF;
    std::string m = "MMD1" + be32(0) + be32(52) + std::string(4, '\0') + be32(kBlockArray);
    // Zeros fill the song up to its block count at 556. After those two bytes the next resize pads
    // it to 840, where the address table has to begin.
    m.resize(52 + 504, '\0');
    m += std::string("\x7F\xFF", 2);
    m.resize(kBlockArray, '\0');
    for (int i = 0; i < 0x7FFF; ++i) m += be32(kBlock);
    // Both 16-bit size fields are at their maximum, and the address after them points just past
    // these eight bytes. The structure there is four addresses and 20 zeros, 36 bytes, so its page
    // table starts at kBlock + 8 + 36, the kBlock + 44 it names.
    m += std::string("\xFF\xFF\xFF\xFF", 4) + be32(kBlock + 8);  // block, its info
    m += be32(0) + be32(0) + be32(0) + be32(kBlock + 44) + std::string(20, '\0');
    m += std::string("\xFF\xFF\0\0", 4);  // command pages
    for (int i = 0; i < 0x10000; ++i) m += be32(kBlock);
    const CountingSource source(m);
    const auto e = formats::examineMed(source, 0);
    EXPECT_NE(e.verdict, Verdict::Exact) << describe(e);
    // The input is under 400,000 bytes, yet following 65535 page addresses in each of 32767 blocks
    // would take over two billion reads. Limits of 64 MiB and 1048576 calls catch a walk that
    // multiplies the two counts.
    EXPECT_LT(source.bytes, 64u << 20);
    EXPECT_LT(source.calls, 1u << 20);
}

}  // namespace
