#include "support/st15_fixtures.hpp"

#include "support/byte_writer.hpp"

namespace fixtures {

std::string m15Module(const M15Shape& shape) {
    constexpr unsigned kWords1 = 500, kWords2 = 300;  // samples 1 and 2; the rest are empty
    ByteWriter b;
    b.text(shape.title, 20);
    for (unsigned i = 0; i < 15; ++i) {
        const unsigned words = i == 0 ? kWords1 : i == 1 ? kWords2 : 0;
        std::string name = i == 0 ? "st-01:bass" : i == 1 ? "st-01:strings" : "";
        if (i == 0 && shape.strayNameByte) name[0] = '\x9B';
        b.text(name, 22).u16be(words).u8(0).u8(words != 0 ? 64 : 0);
        // Loop start in bytes, loop length in words (1: no loop).
        if (i == 1 && shape.loops)
            b.u16be(200).u16be(150);
        else
            b.u16be(0).u16be(1);
    }
    b.u8(shape.patterns).u8(shape.tempo);
    for (unsigned i = 0; i < 128; ++i) b.u8(i < shape.patterns ? i : 0);
    for (unsigned p = 0; p < shape.patterns; ++p) {
        // Row 0: sample 1 at C-2 (428) in channel 1, sample 2 at C-3 (214) in channel 2.
        b.u8(0x01).u8(0xAC).u8(0x10).u8(0x00);
        b.u8(0x00).u8(0xD6).u8(0x20).u8(0x00);
        b.zeros(1024 - 8);
    }
    // Square waves, 8-bit signed.
    for (unsigned words : {kWords1, kWords2})
        for (unsigned k = 0; k < 2 * words; ++k) b.u8((k / 16) % 2 != 0 ? 0x28 : 0xD8);
    return b.bytes();
}

std::string pru1Module(std::string_view title, unsigned patterns) {
    ByteWriter b;
    b.text(title, 20);
    for (unsigned i = 0; i < 31; ++i)
        b.text("", 22).u16be(i == 0 ? 500 : 0).u8(0).u8(64).u16be(0).u16be(1);
    b.u8(patterns).u8(0x7F);
    for (unsigned i = 0; i < 128; ++i) b.u8(i < patterns ? i : 0);
    b.text("SNT.");
    for (unsigned p = 0; p < patterns; ++p) {
        // Row 0: sample 1 at note 13 (C-2) in channel 1, at note 25 (C-3) in channel 3.
        b.u8(0x01).u8(13).u8(0).u8(0).zeros(4);
        b.u8(0x01).u8(25).u8(0x0C).u8(0x30);  // with volume 48
        b.zeros(1024 - 12);
    }
    for (unsigned k = 0; k < 1000; ++k) b.u8((k / 16) % 2 != 0 ? 0x28 : 0xD8);
    return b.bytes();
}

std::string pru2Module(unsigned patterns) {
    ByteWriter cells;
    for (unsigned p = 0; p < patterns; ++p) {
        // Row 0: sample 1 at note 13 (C-2) in channel 1, at note 25 (C-3) with volume 48 in
        // channel 3; row 1: channel 1 repeats its cell; the rest is empty.
        cells.u8(13 << 1 | 1).u8(0x00).u8(0x00).u8(0x80);
        cells.u8(25 << 1 | 1).u8(0x0C).u8(0x30).u8(0x80);
        cells.u8(0xC0).fill(256 - 5, 0x80);
    }
    ByteWriter b;
    b.text("SNT!").u32be(770 + static_cast<std::uint32_t>(cells.size()));
    for (unsigned i = 0; i < 31; ++i) b.u16be(i == 0 ? 500 : 0).u8(0).u8(64).u16be(0).u16be(1);
    b.u8(patterns).u8(0x7F);
    for (unsigned i = 0; i < 128; ++i) b.u8(i < patterns ? i : 0);
    b.padTo(770).text(cells.bytes());
    for (unsigned k = 0; k < 1000; ++k) b.u8((k / 16) % 2 != 0 ? 0x28 : 0xD8);
    return b.bytes();
}

}  // namespace fixtures
