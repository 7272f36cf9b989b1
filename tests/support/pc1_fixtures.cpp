#include "support/pc1_fixtures.hpp"

#include <cstdint>

#include "support/byte_writer.hpp"

namespace fixtures {
namespace {

void chunkBe(ByteWriter& w, std::string_view id, const std::string& body) {
    w.text(id).u32be(static_cast<std::uint32_t>(body.size())).text(body);
}

// A short saw wave of `bytes` bytes.
std::string wave(std::size_t bytes) {
    std::string data;
    for (std::size_t i = 0; i < bytes; ++i) data += static_cast<char>((i * 8) & 0xFF);
    return data;
}

}  // namespace

std::string dtmModule(std::string_view title, DtmPatterns format, unsigned patterns) {
    const bool noteNumbers = format == DtmPatterns::NoteNumbers;
    constexpr unsigned kChannels = 4, kRows = 64;
    const std::size_t sampleBytes = noteNumbers ? 512 : 256;  // 256 frames either way
    ByteWriter w;
    // type, stereo mode, sample depth, reserved, speed, tempo, sample rate; the title.
    chunkBe(w, "D.T.",
            ByteWriter()
                .u16be(0)
                .u8(0xFF)
                .u8(noteNumbers ? 16 : 8)
                .u16be(0)
                .u16be(6)
                .u16be(125)
                .u32be(8400)
                .text(title, 20)
                .bytes());
    ByteWriter orders;
    orders.u16be(patterns).u16be(0).u32be(0);
    for (unsigned i = 0; i < 128; ++i) orders.u8(i < patterns ? i : 0);
    chunkBe(w, "S.Q.", orders.bytes());
    if (noteNumbers) chunkBe(w, "VERS", ByteWriter().u32be(0).bytes());
    chunkBe(w, "PATT",
            ByteWriter()
                .u16be(kChannels)
                .u16be(patterns)
                .text(noteNumbers ? "2.04" : std::string(4, '\0'))
                .bytes());
    // reserved, length, finetune, volume, loop start, loop length, name, stereo, depth, note,
    // unused, rate.
    chunkBe(w, "INST",
            ByteWriter()
                .u16be(1)
                .u32be(0)
                .u32be(static_cast<std::uint32_t>(sampleBytes))
                .u8(0)
                .u8(64)
                .u32be(0)
                .u32be(0)
                .text("DTM SAMPLE", 22)
                .u8(0)
                .u8(noteNumbers ? 16 : 8)
                .u16be(48)
                .u16be(0)
                .u32be(8363)
                .bytes());
    if (noteNumbers) {
        const std::string text = "made for a test";  // odd length: one byte skipped first
        chunkBe(w, "TEXT",
                ByteWriter()
                    .u16be(1)
                    .u32be(static_cast<std::uint32_t>(text.size()))
                    .u16be(8)
                    .u16be(0)
                    .u16be(0xFFFF)
                    .u8(0)
                    .text(text)
                    .bytes());
    }
    for (unsigned p = 0; p < patterns; ++p) {
        ByteWriter cells;
        cells.u32be(0xFFFFFFFF).u16be(p).u16be(kRows);
        for (unsigned cell = 0; cell < kRows * kChannels; ++cell) {
            if (cell == 0 && noteNumbers)
                cells.u8(0x30).u8(0x00).u8(0x10).u8(0x00);  // octave 3, C; sample 1
            else if (cell == 0)
                cells.u8(0x01).u8(0xAC).u8(0x10).u8(0x00);  // period 428, sample 1
            else
                cells.u32be(0);
        }
        chunkBe(w, "DAPT", cells.bytes());
    }
    chunkBe(w, "DAIT", ByteWriter().u16be(0).text(wave(sampleBytes)).bytes());
    return w.bytes();
}

}  // namespace fixtures
