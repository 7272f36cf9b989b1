// The PC tracker kinds of the second group: the fields that tell a stray signature from a module,
// and each format's own edge cases. What holds for every kind (exact in junk, cut at the end,
// hostile bytes, the players) is checked on their catalogue rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/file_scan.hpp"
#include "cli/options.hpp"
#include "cli/record.hpp"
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

// ASYLUM shares its extension with DSMI's AMF: --kinds and the help name it by its name, and the
// extension still selects DSMI's alone.
TEST(Pc2Formats, AKindSharingAnExtensionIsSelectedAndListedByItsName) {
    using formats::Kind;
    struct Case {
        std::string list;
        std::vector<Kind> kinds;
    };
    for (const Case& c : {Case{"amf", {Kind::AMF}}, Case{"asylum", {Kind::ASYLUM}},
                          Case{"AMF,Asylum,ams", {Kind::AMF, Kind::ASYLUM, Kind::AMS}}}) {
        const std::vector<std::string> args = {"list", "--kinds=" + c.list, "x"};
        EXPECT_EQ(cli::parseOptions(args).kinds, c.kinds) << c.list;
    }
    const std::string help = cli::helpText();
    const std::string kinds = help.substr(help.find("Kinds:"));
    EXPECT_NE(kinds.find(" asylum"), std::string::npos) << kinds;
    EXPECT_EQ(kinds.find(" amf"), kinds.rfind(" amf")) << "amf listed twice: " << kinds;
}

// The table's kind column is 4 wide: a longer name (ASYLUM) takes its room from the length
// column, so the verdict and the columns after it stay under their headings.
TEST(Pc2Formats, ALongKindNameKeepsTheTableInLine) {
    const std::string header = cli::tableHeader();
    const std::string input = "in.bin";
    const std::optional<cli::FirstCopy> none;
    const std::optional<std::string> noOutput;
    for (const formats::Kind kind : {formats::Kind::MOD, formats::Kind::ASYLUM}) {
        cli::Found found;
        found.start = 0x16C;
        found.format = &formats::formatOf(kind);
        found.examination.verdict = Verdict::Exact;
        found.saved = 5710;
        const std::string row = cli::tableRow(cli::Record{input, found, none, noOutput});
        EXPECT_EQ(row.find("exact"), header.find("VERDICT")) << row;
        EXPECT_EQ(row.find("5710") + 4, header.find("LENGTH") + 6) << row;
    }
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
    for (const Row& r :
         {Row{formats::Kind::ASYLUM, "ASYLUM", "amf"}, Row{formats::Kind::AMS, "AMS", "ams"},
          Row{formats::Kind::DMF, "DMF", "dmf"}, Row{formats::Kind::MT2, "MT2", "mt2"},
          Row{formats::Kind::PLM, "PLM", "plm"}}) {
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
    const std::string extreme = fixtures::amsExtremeModule(), velvet = fixtures::amsVelvetModule();
    const std::string packed = fixtures::amsExtremeModule("PACKED", true);
    constexpr std::size_t kExtremeSamples = 21;  // after the header and its 3 extra bytes
    const std::size_t extremePattern = extreme.size() - 1800 - 66 - 4;
    const std::size_t velvetHeader = 8 + 14;  // after the signature and the song name
    const std::size_t envelope = velvet.find("INSTRUMENT") + 10 + 1 + 120;
    const std::string dmf = fixtures::dmfModule();
    const std::size_t patt = dmf.find("PATT") + 8, smpd = dmf.find("SMPD") + 8;
    const std::string mt2 = fixtures::mt2Module();
    const std::size_t mt2Pattern = 388 + 14;  // after the orders, drum mark and extra data
    const std::string plm = fixtures::plmModule();
    constexpr std::size_t kPlmPattern = 108, kPlmSample = 108 + 32 + 64 * 4 * 5;
    const std::size_t mt2Instrument = mt2.find("INSTRUMENT") + 32,
                      mt2Sample = mt2.find("SAMPLE") + 32;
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
        {"extreme version", Kind::AMS, extreme, 8, byte(2), "version 2.48 is not 1.x"},
        {"extreme no patterns", Kind::AMS, extreme, 11, le16(0), "pattern count 0 not in 1-1024"},
        {"extreme no orders", Kind::AMS, extreme, 13, le16(0), "song length 0"},
        {"extreme volume", Kind::AMS, extreme, kExtremeSamples + 17 + 15, byte(128),
         "sample 2 volume 128 > 127"},
        {"extreme length", Kind::AMS, extreme, kExtremeSamples, le32(0x20000000),
         "sample 1 length 536870912 > 16777216"},
        {"extreme pattern size", Kind::AMS, extreme, extremePattern, le32(0x00400000),
         "pattern 0 size 4194304 > 262144"},
        {"extreme packed size", Kind::AMS, packed, packed.size() - 700 - 9 + 4, le32(1617),
         "sample 2 packed size 1617 > 1616"},
        {"velvet version", Kind::AMS, velvet, velvetHeader, byte(3), "version 2.3 is not 2.0-2.2"},
        {"velvet major version", Kind::AMS, velvet, velvetHeader + 1, byte(1),
         "version 1.2 is not 2.0-2.2"},
        {"velvet no patterns", Kind::AMS, velvet, velvetHeader + 3, le16(1025),
         "pattern count 1025 not in 1-1024"},
        {"velvet envelope", Kind::AMS, velvet, envelope + 4, byte(65),
         "instrument 1 envelope points 65 > 64"},
        {"velvet description", Kind::AMS, velvet, velvet.find("TEXT") - 11, le32(5),
         "description size 5 not in 11-1048576"},
        {"dmf version", Kind::DMF, dmf, 4, byte(11), "version 11 not in 1-10"},
        {"dmf no version", Kind::DMF, dmf, 4, byte(0), "version 0 not in 1-10"},
        {"dmf foreign chunk", Kind::DMF, dmf, 66, "INFO", "no chunk after the header but \"INFO\""},
        {"dmf no patterns", Kind::DMF, dmf, patt, le16(0), "pattern count 0 not in 1-1024"},
        {"dmf channels", Kind::DMF, dmf, patt + 2, byte(33), "channel count 33 not in 1-32"},
        {"dmf pattern data", Kind::DMF, dmf, patt + 3 + 4, le32(100),
         "the patterns run past the PATT chunk"},
        {"dmf no patt", Kind::DMF, dmf, patt - 8, "XATT", "no PATT chunk"},
        {"dmf sample data", Kind::DMF, dmf, smpd, le32(0x01000001),
         "sample 1 data size 16777217 > 16777216"},
        {"dmf sample data past smpd", Kind::DMF, dmf, smpd, le32(1001),
         "the sample data runs past the SMPD chunk"},
        {"mt2 version", Kind::MT2, mt2, 8, le16(0x300), "version 0x0300 is not 2.xx"},
        {"mt2 no channels", Kind::MT2, mt2, 112, le16(0), "channel count 0 not in 1-64"},
        {"mt2 orders", Kind::MT2, mt2, 106, le16(257), "song length 257 > 256"},
        {"mt2 instruments", Kind::MT2, mt2, 122, le16(256), "instrument count 256 > 255"},
        {"mt2 samples", Kind::MT2, mt2, 124, le16(257), "sample count 257 > 256"},
        {"mt2 extra data", Kind::MT2, mt2, 384, le32(0x7FFFFFFF),
         "extra data size 2147483647 > 67108864"},
        {"mt2 pattern rows", Kind::MT2, mt2, mt2Pattern, le16(1025), "pattern 0 rows 1025 > 1024"},
        {"mt2 pattern size", Kind::MT2, mt2, mt2Pattern + 2, le32(0x00A00001),
         "pattern 0 size 10485761 > 655360"},
        {"mt2 instrument size", Kind::MT2, mt2, mt2Instrument, le32(5000),
         "instrument 1 size 5000 > 4096"},
        {"mt2 group count", Kind::MT2, mt2, mt2Instrument + 4, le16(300),
         "instrument 1 sample count 300 > 256"},
        {"mt2 sample size", Kind::MT2, mt2, mt2Sample, le32(4097), "sample 1 size 4097 > 4096"},
        {"mt2 sample length", Kind::MT2, mt2, mt2Sample + 4, le32(0x20000000),
         "sample 1 length 536870912 > 268435456"},
        {"plm version", Kind::PLM, plm, 5, byte(0x11), "version 0x11 is not 0x10"},
        {"plm header size", Kind::PLM, plm, 4, byte(95), "header size 95 not in 96-255"},
        {"plm no channels", Kind::PLM, plm, 54, byte(0), "channel count 0 not in 1-32"},
        {"plm pattern inside", Kind::PLM, plm, 100, le32(50), "pattern 0 at 50 inside the tables"},
        {"plm pattern channels", Kind::PLM, plm, kPlmPattern + 5, byte(33),
         "pattern 0 channel count 33 > 32"},
        {"plm sample inside", Kind::PLM, plm, 104, le32(104), "sample 1 at 104 inside the tables"},
        {"plm sample tag", Kind::PLM, plm, kPlmSample, "PLX", "sample 1 has no \"PLS\" 0x1A"},
        {"plm sample header size", Kind::PLM, plm, kPlmSample + 4, byte(70),
         "sample 1 header size 70 not in 71-255"},
        {"plm sample length", Kind::PLM, plm, kPlmSample + 67, le32(0x01000001),
         "sample 1 length 16777217 > 16777216"},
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

// Only the packed size stored before a packed sample's bytes says where they end, whatever its
// length unpacked.
TEST(Pc2Formats, AmsPackedSampleEndsAfterItsStoredPackedSize) {
    std::string module = fixtures::amsExtremeModule("PACKED", true);
    module.replace(module.size() - 700 - 9 + 4, 4, le32(600));
    const auto e = examineIn(formats::Kind::AMS, module);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, module.size() - 100);
}

// A Velvet Studio instrument that shadows another stores no sample data: the same module whose
// second instrument shadows none needs its sample's 1000 bytes more.
TEST(Pc2Formats, AmsShadowInstrumentStoresNoSampleData) {
    std::string module = fixtures::amsVelvetModule();
    const std::size_t shadow = module.find("SAMPLE", module.find("SHADOW")) - 1 - 5;
    ASSERT_EQ(module[shadow], '\x01');
    module[shadow] = '\0';
    const std::string input = fixtures::filler(64, 7) + module;
    const formats::MemorySource source(input);
    const auto e = formats::examine(formats::formatOf(formats::Kind::AMS), source, 64);
    EXPECT_EQ(e.verdict, Verdict::Truncated);
    EXPECT_EQ(e.length, module.size() + 1000);
}

// "Extreme" begins many a line of text; the cheap check drops those before they are queued, and
// keeps the modules and the other layout.
TEST(Pc2Formats, AmsCheapCheckTellsTextFromExtremeModules) {
    struct Case {
        std::string bytes;
        bool mayBe;
    };
    const std::vector<Case> cases = {
        {fixtures::amsExtremeModule(), true},
        {fixtures::amsVelvetModule(), true},
        {"Extreme values of the parameter are clamped to the range.\n", false},
        {"Extreme" + std::string(1, '\x01') + std::string(20, '\0'), false},  // no patterns
    };
    for (const Case& c : cases) {
        const formats::MemorySource source(c.bytes);
        EXPECT_EQ(formats::mayBeAms(source, 0), c.mayBe) << c.bytes.substr(0, 20);
        if (!c.mayBe) {
            EXPECT_EQ(formats::examineAms(source, 0).verdict, Verdict::Implausible);
        }
    }
}

// Versions 3 and 4 state an order list 2 and 4 bytes shorter than it is, and versions before 8 a
// garbage size for the sample data: read by those versions' rules each module is exact, read by
// the next version's it is not.
TEST(Pc2Formats, DmfSizesTheEarlyVersionsWriteWrongAreMeasuredApart) {
    struct Case {
        unsigned version, readAs;
        Verdict verdict;
    };
    for (const Case& c : {Case{3, 3, Verdict::Exact}, Case{3, 5, Verdict::Implausible},
                          Case{4, 4, Verdict::Exact}, Case{4, 5, Verdict::Implausible},
                          Case{7, 7, Verdict::Exact}, Case{7, 8, Verdict::Truncated}}) {
        std::string module = fixtures::dmfModule("EARLY", c.version, false);
        module[4] = static_cast<char>(c.readAs);
        const auto e = examineIn(formats::Kind::DMF, module);
        EXPECT_EQ(e.verdict, c.verdict)
            << "version " << c.version << " read as " << c.readAs << ": " << e.reason;
        if (c.verdict == Verdict::Exact) {
            EXPECT_EQ(e.length, module.size()) << c.version;
        }
    }
}

// "DDMF" with no version or chunk that the format has is dropped by the cheap check.
TEST(Pc2Formats, DmfCheapCheckNeedsAVersionAndAChunkId) {
    std::string noChunk = fixtures::dmfModule();
    noChunk.replace(66, 4, "cmsg");
    std::string noVersion = fixtures::dmfModule();
    noVersion[4] = '\x0B';
    for (const auto& [bytes, mayBe] :
         std::vector<std::pair<std::string, bool>>{{fixtures::dmfModule(), true},
                                                   {fixtures::dmfModule("V4", 4, false), true},
                                                   {noChunk, false},
                                                   {noVersion, false}}) {
        const formats::MemorySource source(bytes);
        EXPECT_EQ(formats::mayBeDmf(source, 0), mayBe) << bytes.substr(66, 4);
        if (!mayBe) {
            EXPECT_EQ(formats::examineDmf(source, 0).verdict, Verdict::Implausible);
        }
    }
}

// A sample kept on disk stores its file name where the others store their data: the same header
// without that flag names 1000 bytes of data instead.
TEST(Pc2Formats, Mt2SampleOnDiskStoresItsFileNameInsteadOfData) {
    std::string module = fixtures::mt2Module("FULL", true);
    const std::size_t flags = module.find("ON DISK") + 32 + 4 + 10;
    ASSERT_EQ(module[flags], '\x01');
    const std::size_t name = 4 + 12 + std::string_view("C:\\SAMPLES\\KICK.WAV").size();
    EXPECT_EQ(examineIn(formats::Kind::MT2, module).length, module.size());
    module[flags] = '\0';
    const std::string input = fixtures::filler(64, 7) + module;
    const formats::MemorySource source(input);
    const auto e = formats::examine(formats::formatOf(formats::Kind::MT2), source, 64);
    EXPECT_EQ(e.verdict, Verdict::Truncated);
    EXPECT_EQ(e.length, module.size() - name + 1000);
}

// "MT20" with a version or a count out of the format's range is dropped by the cheap check.
TEST(Pc2Formats, Mt2CheapCheckNeedsTheVersionAndCounts) {
    const std::string good = fixtures::mt2Module();
    std::string badVersion = good, badChannels = good, badSamples = good;
    badVersion.replace(8, 2, le16(0x0100));
    badChannels.replace(112, 2, le16(65));
    badSamples.replace(124, 2, le16(300));
    for (const auto& [bytes, mayBe] : std::vector<std::pair<std::string, bool>>{
             {good, true}, {badVersion, false}, {badChannels, false}, {badSamples, false}}) {
        const formats::MemorySource source(bytes);
        EXPECT_EQ(formats::mayBeMt2(source, 0), mayBe);
        if (!mayBe) {
            EXPECT_EQ(formats::examineMt2(source, 0).verdict, Verdict::Implausible);
        }
    }
}

// The parts lie where their offsets say: a sample whose offset is 0 is not stored, so the module
// ends after its pattern and the sample's bytes are other data.
TEST(Pc2Formats, PlmEndsAfterTheFurthestPartItsOffsetsName) {
    std::string module = fixtures::plmModule();
    constexpr std::size_t kSampleAt = 108 + 32 + 64 * 4 * 5;
    module.replace(104, 4, le32(0));
    const auto e = examineIn(formats::Kind::PLM, module);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, kSampleAt);
}

}  // namespace
