#include "support/packers_fixtures.hpp"

#include <cstdint>

#include "support/byte_writer.hpp"

namespace fixtures {

std::string p4xModule(const P4xShape& shape) {
    const bool v41 = shape.tag == "P41A";
    const std::uint32_t tableAt = 20 + 16 * shape.samples;
    const std::uint32_t tracksAt = tableAt + 8 * shape.positions + 2;
    // Each position: a note track (one cell, then 63 empty rows) and an empty track, which the
    // other three channels share.
    ByteWriter tracks;
    ByteWriter table;
    for (unsigned p = 0; p < shape.positions; ++p) {
        const unsigned noteTrack = static_cast<unsigned>(tracks.size());
        // Note 13 + p (C-2 on), sample 1, effect C (volume) 0x30 for the first, none after.
        tracks.u8((13 + p) << 1).u8(p == 0 ? 0x1C : 0x10).u8(p == 0 ? 0x30 : 0x00).u8(63);
        const unsigned emptyTrack = static_cast<unsigned>(tracks.size());
        tracks.u8(0).u8(0).u8(0).u8(63);
        table.u16be(noteTrack).u16be(emptyTrack).u16be(emptyTrack).u16be(emptyTrack);
    }
    table.u16be(0xFFFF);
    const std::uint32_t samplesAt = tracksAt + static_cast<std::uint32_t>(tracks.size());
    const std::uint32_t base = shape.base;
    ByteWriter b;
    b.text(shape.tag).u8(shape.positions).u8(shape.positions).u8(shape.samples).u8(0);
    b.u32be(base + tracksAt - 4).u32be(base + tableAt - 4).u32be(base + samplesAt - 4);
    for (unsigned i = 0; i < shape.samples; ++i) {
        // Address, 500 words, loop from word 250 for 250 words.
        b.u32be(base).u16be(500).u32be(base + 500).u16be(250);
        const unsigned finetune = i == 0 ? 0 : 2 * 74, volume = 64 - i;
        if (v41)
            b.u16be(volume).u16be(finetune);
        else
            b.u16be(finetune).u16be(volume);
    }
    b.text(table.bytes()).text(tracks.bytes());
    for (unsigned k = 0; k < 1000; ++k) b.u8((k / 16) % 2 != 0 ? 0x28 : 0xD8);
    return b.bytes();
}

std::string imsModule(const ImsShape& shape) {
    ByteWriter b;
    b.text(shape.title, 20);
    for (unsigned i = 0; i < 31; ++i) {
        b.text(i == 0 ? "PIANO" : i == 1 && shape.loops ? "LOOP" : "", 22);
        if (i == 0)
            b.u16be(500).u8(0).u8(64).u16be(0).u16be(1);
        else if (i == 1 && shape.loops)
            b.u16be(300).u8(0).u8(48).u16be(150).u16be(150);
        else
            b.u16be(0).u8(0).u8(0).u16be(0).u16be(1);
    }
    b.u8(shape.patterns).u8(0);
    for (unsigned i = 0; i < 128; ++i) b.u8(i < shape.patterns ? i : 0);
    b.u32be(1084 + 768 * shape.patterns);
    for (unsigned p = 0; p < shape.patterns; ++p) {
        for (unsigned cell = 0; cell < 256; ++cell) {
            // Row 0 channel 1: note 24 + p with sample 1; row 2 channel 2: note 12 with the
            // last sample and effect C (volume) 0x20; the rest empty (note 63, no sample).
            if (cell == 0)
                b.u8(24 + p).u8(0x10).u8(0x00);
            else if (cell == 2 * 4 + 1)
                b.u8(12).u8(shape.loops ? 0x2C : 0x1C).u8(0x20);
            else
                b.u8(63).u8(0).u8(0);
        }
    }
    for (unsigned k = 0; k < 1000; ++k) b.u8((k / 16) % 2 != 0 ? 0x28 : 0xD8);
    if (shape.loops)
        for (unsigned k = 0; k < 600; ++k) b.u8((k / 8) % 2 != 0 ? 0x30 : 0xD0);
    return b.bytes();
}

}  // namespace fixtures
