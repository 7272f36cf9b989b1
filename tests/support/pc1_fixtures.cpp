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

void chunkMdl(ByteWriter& w, std::string_view id, const std::string& body) {
    w.text(id).u32le(static_cast<std::uint32_t>(body.size())).text(body);
}

// Bits written from the lowest bit of each byte up.
class BitWriter {
  public:
    void put(unsigned value, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0) bytes_ += '\0';
            if ((value >> i) & 1)
                bytes_.back() = static_cast<char>(bytes_.back() | 1 << (count_ % 8));
        }
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    unsigned count_ = 0;
};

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

std::string mdlModule(std::string_view title, MdlShape shape) {
    const bool old = shape == MdlShape::Old;
    constexpr unsigned kFrames = 256;
    ByteWriter w;
    w.text("DMDL").u8(old ? 0x00 : 0x11);
    // Title, composer, song length, restart, global volume, speed, tempo, 32 channels (4 on,
    // centred), the order, then 32 channel names.
    ByteWriter info;
    info.text(title, 32).text("COMPOSER", 20).u16le(1).u16le(0).u8(255).u8(6).u8(125);
    info.fill(4, 0x40).fill(28, 0x80).u8(0).zeros(32 * 8);
    chunkMdl(w, "IN", info.bytes());
    ByteWriter patterns;
    patterns.u8(1);
    if (old) {
        patterns.u16le(1).zeros(2 * 31);  // 32 tracks, the first one used
    } else {
        patterns.u8(4).u8(63).text("PATTERN", 16).u16le(1).u16le(0).u16le(0).u16le(0);
    }
    chunkMdl(w, "PA", patterns.bytes());
    // One track: a note (49) with sample 1 on its first row.
    chunkMdl(w, "TR", ByteWriter().u16le(1).u16le(3).u8(0x0F).u8(49).u8(1).bytes());
    if (!old) {
        // Instrument 1 of one sample header: sample 1 up to the last note, default volume.
        chunkMdl(w, "II",
                 ByteWriter()
                     .u8(1)
                     .u8(1)
                     .u8(1)
                     .text("MDL INSTRUMENT", 32)
                     .u8(1)
                     .u8(119)
                     .u8(255)
                     .u8(0x40)
                     .u8(128)
                     .u8(0)
                     .u16le(0)
                     .u8(0)
                     .u8(0)
                     .u8(0)
                     .u8(0)
                     .u8(0)
                     .u8(0)
                     .bytes());
    }
    // A triangle wave, as is or packed as deltas of +4 and -4 (sign, a set bit, three bits).
    std::string data;
    BitWriter packed;
    for (unsigned i = 0, v = 0; i < kFrames; ++i) {
        const bool up = (i / 32) % 2 == 0;
        v = (v + (up ? 4 : 252)) & 0xFF;
        data += static_cast<char>(v);
        packed.put(up ? 0 : 1, 1);
        packed.put(1, 1);
        packed.put(up ? 4 : 3, 3);  // -4 is 3 with the bits inverted
    }
    const bool pack = shape == MdlShape::Packed;
    ByteWriter samples;
    samples.u8(1).u8(1).text("MDL SAMPLE", 32).text("SAMPLE", 8);
    if (old)
        samples.u16le(8363);
    else
        samples.u32le(8363);
    samples.u32le(kFrames).u32le(0).u32le(0).u8(old ? 64 : 0).u8(pack ? 0x04 : 0x00);
    chunkMdl(w, "IS", samples.bytes());
    if (pack) {
        chunkMdl(w, "SA",
                 ByteWriter()
                     .u32le(static_cast<std::uint32_t>(packed.bytes().size()))
                     .text(packed.bytes())
                     .bytes());
    } else {
        chunkMdl(w, "SA", data);
    }
    return w.bytes();
}

std::string stxModule(std::string_view title, bool lengths) {
    constexpr unsigned kFrames = 256;
    // Where each part starts, in paragraphs.
    constexpr unsigned kPatternTable = 4, kSampleTable = 5, kChannelTable = 6, kSampleHeader = 9,
                       kPattern = 14, kData = 19;
    ByteWriter pattern;
    pattern.u8(0x20).u8(0x40).u8(1).u8(0);  // row 0: channel 1, C-4, sample 1
    pattern.zeros(63);                      // rows 1-63 empty
    const unsigned stored = static_cast<unsigned>(pattern.size()) + 2;
    ByteWriter w;
    w.text(title, 20).text("!Scream!", 8).u16le(lengths ? stored : 0x1A).u16le(0);
    w.u16le(kPatternTable).u16le(kSampleTable).u16le(kChannelTable).u32le(0);
    w.u8(64).u8(0x60).u32le(1).u16le(1).u16le(1).u16le(1).zeros(6).text("SCRM");
    w.u16le(kPattern).padTo(kSampleTable * 16);
    w.u16le(kSampleHeader).padTo(kChannelTable * 16);
    w.u8(0).u8(1).u8(2).u8(3).fill(28, 0xFF).u8(0).zeros(4);  // channels; order 0
    w.padTo(kSampleHeader * 16);
    // Scream Tracker 3's sample header: type 1, file name, data pointer, length, loop, volume,
    // flags, rate, name, "SCRS".
    w.u8(1).text("SAMPLE.RAW", 12).u8(0).u16le(kData).u32le(kFrames).u32le(0).u32le(0);
    w.u8(64).u8(0).u8(0).u8(0).u32le(8363).zeros(12).text("STX SAMPLE", 28).text("SCRS");
    w.padTo(kPattern * 16);
    if (lengths) w.u16le(stored);
    w.text(pattern.bytes()).padTo(kData * 16);
    w.text(wave(kFrames));
    return w.bytes();
}

namespace {

// A Real Tracker object header: id, 0x20, name, 0x1A, version, the size of the header after it.
void rtmObject(ByteWriter& w, std::string_view id, std::string_view name, unsigned version,
               std::size_t headerSize) {
    w.text(id).u8(0x20).text(name, 32).u8(0x1A).u16le(version).u16le(
        static_cast<unsigned>(headerSize));
}

// An envelope of one point: count, 12 points of two 32-bit values, sustain, loop, flags.
void rtmEnvelope(ByteWriter& w) {
    w.u8(1).u32le(0).u32le(64).zeros(11 * 8).u8(0).u8(0).u8(0).u16le(0);
}

}  // namespace

std::string rtmModule(std::string_view title, unsigned version, bool sixteenBit) {
    const bool v112 = version >= 0x112;
    constexpr unsigned kTracks = 4, kRows = 64;
    ByteWriter module;
    // Software, composer, flags, tracks, instruments, positions, patterns, speed, tempo, pannings,
    // extra data size (the order list), then from 1.12 the original file name.
    module.text("Real Tracker", 20).text("COMPOSER", 32).u16le(1).u8(kTracks).u8(1);
    module.u16le(1).u16le(1).u8(6).u8(125).fill(32, 0x80).u32le(2);
    if (v112) module.text("fixture.rtm", 32);
    ByteWriter w;
    rtmObject(w, "RTMM", title, version, module.size());
    w.text(module.bytes()).u16le(0);  // the order list
    ByteWriter rows;
    rows.u8(0x06).u8(48).u8(1).u8(0);  // row 0, track 0: note and instrument
    rows.zeros(kRows - 1);
    rtmObject(w, "RTND", "PATTERN", version, 9);
    w.u16le(1).u8(kTracks).u16le(kRows).u32le(static_cast<std::uint32_t>(rows.size()));
    w.text(rows.bytes());
    // Instrument: samples, flags, note table, two envelopes, vibrato, fade, then MIDI fields.
    ByteWriter instrument;
    instrument.u8(1).u16le(0).zeros(120);
    rtmEnvelope(instrument);
    rtmEnvelope(instrument);
    instrument.u8(0).u8(0).u8(0).u8(0).u16le(0).zeros(4);
    if (v112) instrument.zeros(4);
    rtmObject(w, "RTIN", "INSTRUMENT", version, instrument.size());
    w.text(instrument.bytes());
    const std::size_t bytes = sixteenBit ? 512 : 256;
    // Sample: flags (2: 16-bit, 4: delta), base and default volume, length in bytes, loop
    // type and reserved bytes, loop, base rate, base note, panning; the data as deltas.
    ByteWriter sample;
    sample.u16le(sixteenBit ? 0x06 : 0x04).u8(64).u8(64).u32le(static_cast<std::uint32_t>(bytes));
    sample.u32le(0).u32le(0).u32le(0).u32le(8363).u8(48).u8(0);
    rtmObject(w, "RTSM", "SAMPLE", version, sample.size());
    w.text(sample.bytes()).fill(bytes, 0x04);
    return w.bytes();
}

std::string fnkModule(std::string_view format) {
    constexpr unsigned kRows = 64, kFrames = 256;
    const unsigned channels = format[0] == 'F' && format[2] >= '0' && format[2] <= '9' &&
                                      format[3] >= '0' && format[3] <= '9'
                                  ? (format[2] - '0') * 10 + (format[3] - '0')
                                  : 8;
    const std::uint32_t size = 2449 + kRows * channels * 3 + kFrames;
    ByteWriter w;
    // Date (day 1, January 1995), processor and card, tempo, the file size, the format tag.
    w.text("Funk").u8(0x21).u8(15 << 1).u8(0x32).u8(0).u32le(size).text(format, 4);
    w.u8(0xFF).u8(0).fill(255, 0xFF).fill(128, 63);  // restart, orders, break rows
    // Name, loop start (none), length, volume, panning, shifter, waveforms, retrig.
    w.text("FUNK SAMPLE", 19).u32le(0xFFFFFFFF).u32le(kFrames).u8(255).u8(128).zeros(3);
    for (unsigned i = 1; i < 64; ++i) w.zeros(19).u32le(0xFFFFFFFF).u32le(0).u8(0).u8(128).zeros(3);
    for (unsigned cell = 0; cell < kRows * channels; ++cell) {
        if (cell == 0)
            w.u8(24 << 2).u8(0x0F).u8(0);  // note 24, sample 1, no effect
        else
            w.u8(0xFC).u8(0x0F).u8(0);  // empty
    }
    w.text(wave(kFrames));
    return w.bytes();
}

std::string liqModule(std::string_view title, bool old) {
    constexpr unsigned kChannels = 4, kFrames = 256;
    const unsigned headerSize = old ? 109 + 3 + 64 + 64 + 256 : 109 + 2 * kChannels + 1;
    ByteWriter w;
    w.text("Liquid Module:").text(title, 30).text("COMPOSER", 20).u8(0x1A);
    w.text("Liquid Tracker", 20).u16le(old ? 0x000 : 0x100).u16le(6).u16le(125);
    w.u16le(0).u16le(0).u16le(kChannels).u32le(0).u16le(1).u16le(2);
    if (old) {
        w.u16le(headerSize).zeros(5);  // the header size stands where 1.00 keeps the length
        w.fill(kChannels, 32).zeros(64 - kChannels).fill(kChannels, 32).zeros(64 - kChannels);
        w.u8(0).fill(255, 0xFF);
    } else {
        w.u16le(1).u16le(headerSize).fill(kChannels, 32).fill(kChannels, 32).u8(0);
    }
    // The pattern, track by track: a note (36) with instrument 2 on row 0 of channel 1, the
    // other channels empty, the end.
    const std::string packed("\xC3\x24\x01\xA0\xA0\xA0\xC0", 7);
    w.text(std::string_view("LP\0\0", 4)).text("PATTERN", 30).u16le(64);
    w.u32le(static_cast<std::uint32_t>(packed.size())).u32le(0).text(packed);
    w.text("????");
    // LDSS: version, name, editor, author, hardware, length, loop, rate, volume, flags, panning,
    // MIDI instrument, global volume, chord, header size, compression, CRC, MIDI channel, loop
    // type, reserved bytes, file name.
    w.text("LDSS").u16le(0x101).text("LIQ SAMPLE", 30).zeros(20).zeros(20).u8(0);
    w.u32le(kFrames).u32le(0).u32le(0).u32le(8363).u8(64).u8(0).u8(32).u8(0).u8(32).u8(0);
    w.u16le(0x90).u16le(0).u32le(0).u8(0).u8(0).zeros(10).text("SAMPLE.RAW", 25);
    w.text(wave(kFrames));
    return w.bytes();
}

std::string liqNoModule(std::string_view title) {
    constexpr unsigned kChannels = 4, kRows = 64, kFrames = 256;
    ByteWriter w;
    std::string padded(title.substr(0, 20));
    padded.resize(20, ' ');
    w.text(std::string_view("NO\0\0", 4)).u8(20).text(padded);
    w.zeros(8).u8(0).u8(1).u8(0).u8(kChannels).u8(0).u16le(0).u16le(0).u8(0);  // 1 pattern
    w.u8(0).fill(255, 0xFF);
    // Name, 8 bytes, volume, rate, length, loop start and end, 6 bytes.
    w.u8(9).text("NO SAMPLE").zeros(8).u8(64).u16le(8363).u16le(kFrames).u16le(0).u16le(0).zeros(6);
    for (unsigned i = 1; i < 63; ++i) w.u8(0).zeros(8).u8(0).u16le(8363).zeros(6).zeros(6);
    // Cells: note, instrument (7 bits), volume (7 bits), effect (4 bits), parameter.
    for (unsigned cell = 0; cell < kRows * kChannels; ++cell)
        w.u32le(cell == 0 ? 24u | 0u << 6 | 0x7Fu << 13 | 0xFu << 20
                          : 0x3Fu | 0x7Fu << 6 | 0x7Fu << 13 | 0xFu << 20);
    std::string data = wave(kFrames);
    for (char& ch : data) ch = static_cast<char>(ch ^ 0x80);  // unsigned
    w.text(data);
    return w.bytes();
}

}  // namespace fixtures
