// Header fields declared with formats/field.hpp: each reads its own bytes in its own byte order,
// a text keeps its padding, a tag matches only its bytes, and a header at a base offset reads
// its fields from there; bytes past the block read as zero.
#include <gtest/gtest.h>

#include <string>

#include "formats/block.hpp"
#include "formats/field.hpp"
#include "formats/memory_source.hpp"

namespace {

using namespace formats;

struct Sample : Layout<12> {
    static constexpr auto name = text<4>(0);
    static constexpr auto kind = u8(4);
    static constexpr auto le16 = u16le(5);
    static constexpr auto be16 = u16be(5);
    static constexpr auto le32 = u32le(7);
    static constexpr auto be32 = u32be(7);
    static constexpr auto mark = tag(11, "!");
};
static_assert(Sample::size == 12);
static_assert(Sample::be32.end() == 11 && Sample::mark.end() == Sample::size);

// "AB\0\0", kind 7, 0x1234 little-endian, 0x01020304 little-endian, the tag.
const std::string kSample{"AB\0\0\x07\x34\x12\x04\x03\x02\x01!", 12};

TEST(HeaderFields, ReadAtTheirOffsetsInTheirByteOrder) {
    const MemorySource source(kSample);
    const Block b(source, 0, 0, Sample::size);
    EXPECT_EQ(b.get(Sample::name), std::string("AB\0\0", 4));
    EXPECT_EQ(b.get(Sample::kind), 7u);
    EXPECT_EQ(b.get(Sample::le16), 0x1234u);
    EXPECT_EQ(b.get(Sample::be16), 0x3412u);
    EXPECT_EQ(b.get(Sample::le32), 0x01020304u);
    EXPECT_EQ(b.get(Sample::be32), 0x04030201u);
    EXPECT_TRUE(b.has(Sample::mark));
}

TEST(HeaderFields, ReadFromABaseOffsetAndZeroPastTheBlock) {
    // The same header as the second entry of a table, then cut inside its 32-bit field.
    const std::string table = std::string(Sample::size, 'x') + kSample;
    const MemorySource source(table);
    const Block b(source, 0, 0, table.size());
    EXPECT_EQ(b.get(Sample::name, Sample::size), std::string("AB\0\0", 4));
    EXPECT_EQ(b.get(Sample::le16, Sample::size), 0x1234u);
    EXPECT_TRUE(b.has(Sample::mark, Sample::size));
    EXPECT_FALSE(b.has(Sample::mark));

    const Block cut(source, 0, Sample::size, 9);
    EXPECT_EQ(cut.get(Sample::le32), 0x0304u);
    EXPECT_EQ(cut.get(Sample::be32), 0x04030000u);
    EXPECT_FALSE(cut.has(Sample::mark));
    // A text cut by the block's end keeps its width, padded with zeros.
    EXPECT_EQ(Block(source, 0, Sample::size, 1).get(Sample::name), std::string("A\0\0\0", 4));
}

}  // namespace
