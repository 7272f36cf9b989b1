// The Amiga's IFF FORM modules (Quadra Composer EMOD, ProTracker 3.6 MODL): the broken fields
// that make a hit implausible, each with its reason, and the cuts and size readings of their
// own layouts.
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

TEST(Amiga2Formats, EachBrokenFieldMakesTheHitImplausibleWithItsReason) {
    for (const Broken& b : brokenFields()) {
        std::string module = b.kind == Kind::EMOD ? fixtures::emodModule() : fixtures::pt36Module();
        ASSERT_EQ(examineBytes(b.kind, module).verdict, Verdict::Exact) << b.what;
        module.replace(b.at, b.bytes.size(), b.bytes);
        const auto e = examineBytes(b.kind, module + fixtures::filler(300, 7));
        EXPECT_EQ(e.verdict, Verdict::Implausible) << b.what << ": " << e.reason;
        EXPECT_NE(e.reason.find(b.reason), std::string::npos) << b.what << ": " << e.reason;
    }
}

// Cut inside a header part of its own, a module still ends where its FORM size says.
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

}  // namespace
