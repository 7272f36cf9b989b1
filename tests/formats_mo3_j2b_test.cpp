// The two packed formats: J2B, whose header length a CRC-32 confirms, and MO3, whose music data
// is unpacked to learn its samples' sizes.
#include <gtest/gtest.h>

#include <string>

#include "formats/crc32.hpp"
#include "formats/examiners.hpp"
#include "formats/memory_source.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"

namespace {

using formats::Verdict;

TEST(Crc32, KnownValues) {
    // An empty range must give 0, and 0xCBF43926 is the standard CRC-32 check value for
    // "123456789", so a wrong polynomial, bit order or final inversion shows up here.
    for (const auto& [text, crc] : {std::pair<std::string, std::uint32_t>{"", 0},
                                    {"123456789", 0xCBF43926u},
                                    {std::string(100000, 'a'), 0x1BE2FA87u}}) {
        const formats::MemorySource source(text);
        EXPECT_EQ(formats::crc32(source, 0, text.size()), crc) << text.size();
    }
}

TEST(J2b, ADamagedByteInThePackedDataFailsTheChecksum) {
    std::string j2b = fixtures::j2bModule();
    // Flips a single bit near the end, which CRC-32 always detects. The module's size stays the
    // same, so the reason has to come from the checksum and not from a length.
    j2b[j2b.size() - 10] ^= 0x40;
    const formats::MemorySource source(j2b);
    const auto e = formats::examineJ2b(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Implausible);
    EXPECT_NE(e.reason.find("CRC-32"), std::string::npos) << e.reason;
}

// Shifts pick the bytes lowest first whatever the host's byte order: 0x01400000 becomes 00 00 40
// 01.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

TEST(Mo3, BeforeVersion5TheEndOfUnpackingIsWhereTheSamplesStart) {
    const std::string mo3 = fixtures::mo3Module("MO3 FIXTURE", 4);
    // With 500 foreign bytes behind the module, the exact length cannot be taken from the input's
    // end.
    const std::string input = mo3 + fixtures::filler(500, 2);
    const formats::MemorySource source(input);
    const auto e = formats::examineMo3(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Exact) << e.reason;
    EXPECT_EQ(e.length, mo3.size());
    EXPECT_EQ(e.title, "MO3 FIXTURE");
}

TEST(Mo3, PackedDataThatDoesNotUnpackToTheStatedSizeIsImplausible) {
    std::string mo3 = fixtures::mo3Module();
    const formats::MemorySource good(mo3);
    const auto music = formats::examineMo3(good, 0);
    // The intact module has to pass first, or the verdict below would not show that the changed
    // size caused it.
    ASSERT_EQ(music.verdict, Verdict::Exact);
    // More music data than the packed bytes hold.
    const std::uint32_t stated =
        static_cast<std::uint8_t>(mo3[4]) | static_cast<std::uint8_t>(mo3[5]) << 8;
    // The size is four bytes little-endian at offset 4. Only its low two bytes were read above, so
    // the fixture's music data must stay below 65536 bytes.
    mo3.replace(4, 4, le32(stated + 100));
    const formats::MemorySource source(mo3);
    const auto e = formats::examineMo3(source, 0);
    EXPECT_EQ(e.verdict, Verdict::Implausible);
    EXPECT_NE(e.reason.find("does not unpack"), std::string::npos) << e.reason;
}

TEST(Mo3, MusicDataTooLargeToUnpackIsBoundedByTheInputAndSaysItIsCompressed) {
    std::string mo3 = fixtures::mo3Module();
    // States 20971520 bytes of music data.
    mo3.replace(4, 4, le32(20u << 20));
    const std::string input = fixtures::filler(300, 1) + mo3 + fixtures::filler(700, 2);
    const formats::MemorySource source(input);
    const auto e = formats::examineMo3(source, 300);
    // Its end is not computed: never exact, however the rest of the input looks.
    EXPECT_EQ(e.verdict, Verdict::Truncated);
    EXPECT_EQ(e.bound, formats::Bound::Unknown);
    // Counted from the module's start at 300, so the junk before it is left out, but the 700 bytes
    // after it are included.
    EXPECT_EQ(e.length, mo3.size() + 700);
    // Searching backwards from position 0 can match only there, so this checks a prefix.
    EXPECT_EQ(e.reason.rfind("compressed", 0), 0u) << e.reason;
}

}  // namespace
