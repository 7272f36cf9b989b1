// The two packed formats: J2B, whose header length a CRC-32 confirms, and MO3, whose end is only
// bounded without unpacking.
#include <gtest/gtest.h>

#include <string>

#include "formats/crc32.hpp"
#include "formats/extra_examiners.hpp"
#include "formats/memory_source.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"

namespace {

using formats::Verdict;

TEST(Crc32, KnownValues) {
    for (const auto& [text, crc] : {std::pair<std::string, std::uint32_t>{"", 0},
                                    {"123456789", 0xCBF43926u},
                                    {std::string(100000, 'a'), 0x1BE2FA87u}}) {
        const formats::MemorySource source(text);
        EXPECT_EQ(formats::crc32(source, 0, text.size()), crc) << text.size();
    }
}

TEST(J2b, ADamagedByteInThePackedDataFailsTheChecksum) {
    std::string j2b = fixtures::j2bModule();
    j2b[j2b.size() - 10] ^= 0x40;
    const formats::MemorySource source(j2b);
    const auto e = formats::examineJ2b(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Implausible);
    EXPECT_NE(e.reason.find("CRC-32"), std::string::npos) << e.reason;
}

TEST(Mo3, ItsLengthRunsToTheEndOfTheInputAndSaysItIsCompressed) {
    const std::string mo3 = fixtures::mo3Module();
    const std::string input = fixtures::filler(300, 1) + mo3 + fixtures::filler(700, 2);
    const formats::MemorySource source(input);
    const auto e = formats::examineMo3(source, 300);
    EXPECT_EQ(e.verdict, Verdict::Exact);
    EXPECT_EQ(e.length, mo3.size() + 700);
    EXPECT_EQ(e.reason.rfind("compressed", 0), 0u) << e.reason;
    EXPECT_NE(e.reason.find("ends at " + std::to_string(mo3.size())), std::string::npos)
        << e.reason;
}

TEST(Mo3, OlderVersionsWithoutAPackedSizeAreBoundedByTheInputToo) {
    std::string mo3 = fixtures::mo3Module();
    mo3[3] = 4;  // version 4 has no packed size field: the 4 bytes are packed data then
    const formats::MemorySource source(mo3);
    const auto e = formats::examineMo3(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, mo3.size());
}

}  // namespace
