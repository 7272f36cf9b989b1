#include "support/pc2_fixtures.hpp"

#include <optional>

#include "support/byte_writer.hpp"

namespace fixtures {
namespace {

// Sample bytes of a soft saw wave, `size` of them.
std::string wave(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 5) & 0x3F);
    return data;
}

}  // namespace

std::string asylumModule(unsigned patterns, unsigned samples) {
    ByteWriter w;
    w.text(std::string_view("ASYLUM Music Format V1.0\0", 25), 32);
    w.u8(6).u8(125).u8(samples).u8(patterns).u8(patterns).u8(0);
    for (unsigned p = 0; p < 256; ++p) w.u8(p < patterns ? p : 0);
    for (unsigned s = 0; s < 64; ++s) {
        if (s >= samples) {
            w.zeros(37);
            continue;
        }
        // Name, finetune, volume, transpose, length, loop start, loop length.
        w.text("ASYLUM SAMPLE", 22).u8(0).u8(64).u8(0).u32le(1000 + 200 * s).u32le(0).u32le(0);
    }
    for (unsigned p = 0; p < patterns; ++p) {
        // Row 0, channel 1: a note of sample 1 (note, sample, effect, parameter); the rest empty.
        w.u8(37 + p).u8(1).u8(0).u8(0).zeros(64 * 8 * 4 - 4);
    }
    for (unsigned s = 0; s < samples; ++s) w.text(wave(1000 + 200 * s));
    return w.bytes();
}

namespace {

// A text of a length byte and its bytes, as both AMS layouts store names.
void sized(ByteWriter& w, std::string_view text) {
    w.u8(static_cast<unsigned>(text.size())).text(text);
}

// A pattern of 64 rows: a note of sample 1 in channel 0 on row 0 (the last command of its row),
// then 63 empty rows.
std::string amsRows(unsigned note) {
    ByteWriter w;
    w.u8(0x80).u8(note).u8(1).fill(63, 0xFF);
    return w.bytes();
}

}  // namespace

std::string amsExtremeModule(std::string_view title, bool packedAnd16Bit) {
    ByteWriter w;
    // Version 1.30, 4 channels, 2 samples, 1 pattern, 1 order, no MIDI channels, 3 extra bytes.
    w.text("Extreme").u8(0x30).u8(1).u8(3).u8(2).u16le(1).u16le(1).u8(0).u16le(3).zeros(3);
    // Length, loop start and end, pan and finetune, rate, volume, flags.
    w.u32le(1000).u32le(0).u32le(0).u8(0).u16le(8363).u8(127).u8(packedAnd16Bit ? 0x80 : 0);
    w.u32le(800).u32le(0).u32le(0).u8(0).u16le(8363).u8(100).u8(packedAnd16Bit ? 3 : 0);
    sized(w, title);
    sized(w, "FIRST");
    sized(w, "SECOND");
    for (int c = 0; c < 4; ++c) sized(w, "");
    sized(w, "PATTERN");
    w.u16le(2).u8(0x83).u8('A');  // the packed song message: three blanks and a letter
    w.u16le(0);                   // the order list
    const std::string rows = amsRows(48);
    w.u32le(static_cast<std::uint32_t>(rows.size())).text(rows);
    w.text(wave(packedAnd16Bit ? 2000 : 1000));
    if (packedAnd16Bit) {
        // Unpacked and packed sizes, the escape byte, then bytes that hold no escape.
        w.u32le(800).u32le(700).u8(0xEE).text(wave(700));
    } else {
        w.text(wave(800));
    }
    return w.bytes();
}

std::string amsVelvetModule(std::string_view title, unsigned minor) {
    ByteWriter w;
    w.text(std::string_view("AMShdr\x1A", 7));
    sized(w, title);
    w.u8(minor).u8(2).u8(2).u16le(1).u16le(1);  // version, 2 instruments, 1 pattern, 1 order
    if (minor >= 2)
        w.u16le(125 << 8).u8(6).zeros(3).u16le(0);  // tempo, speed, editor defaults, flags
    else
        w.u8(125).u8(6).u8(0);
    for (unsigned shadow = 0; shadow < 2; ++shadow) {
        sized(w, shadow ? "SHADOW" : "INSTRUMENT");
        w.u8(1).zeros(minor == 0 ? 96 : 120);  // one sample, the keyboard map
        // Volume envelope of two points, then empty panning and vibrato envelopes.
        w.u8(0).u8(0).u8(0).u8(1).u8(2).u8(0).u8(0).u8(127).u8(10).u8(0).u8(64);
        w.zeros(5).zeros(5);
        w.u8(shadow).u16le(0).u16le(0);  // the instrument shadowed, fadeout, envelope flags
        sized(w, "SAMPLE");
        // Length, loop start and end, sampled rate, pan and finetune, C4 speed, relative tone,
        // volume, flags.
        w.u32le(1000).u32le(0).u32le(0).u16le(8363).u8(0).u16le(8363).u8(0).u8(127).u8(0);
    }
    sized(w, "COMPOSER");
    for (int c = 0; c < 32; ++c) sized(w, c == 0 ? "LEAD" : "");
    // The description: its size with this header, unpacked size, packing, then its bytes.
    w.u32le(11 + 4).u32le(4).u8(1).u8(0).u8(1).text("TEXT");
    w.u16le(0);  // the order list
    ByteWriter pattern;
    pattern.u8(63).u8(0x1F);  // 64 rows, 32 channels
    sized(pattern, "");
    pattern.text(amsRows(50));
    w.u32le(static_cast<std::uint32_t>(pattern.size())).text(pattern.bytes());
    w.text(wave(1000));
    return w.bytes();
}

namespace {

// A little-endian chunk whose stated size is the body's, or `stated`.
void chunkLe(ByteWriter& w, std::string_view id, const std::string& body,
             std::optional<std::uint32_t> stated = std::nullopt) {
    w.text(id).u32le(stated.value_or(static_cast<std::uint32_t>(body.size()))).text(body);
}

}  // namespace

std::string dmfModule(std::string_view title, unsigned version, bool closed) {
    ByteWriter w;
    w.text("DDMF").u8(version).text("XTRACKER").text(title, 30).text("Glintharbor", 20);
    w.u8(21).u8(12).u8(126);  // the date
    chunkLe(w, "CMSG", std::string("\0HELLO", 6));
    ByteWriter sequ;
    if (version >= 3) sequ.u16le(0);  // loop start
    if (version >= 4) sequ.u16le(0);  // loop end
    sequ.u16le(0);                    // one order
    if (version == 3 || version == 4) {
        // The stated size leaves out as many bytes as the loop fields added.
        w.text("SEQU").u32le(static_cast<std::uint32_t>(sequ.size())).text(sequ.bytes());
        w.zeros(version == 3 ? 2 : 4);
    } else {
        chunkLe(w, "SEQU", sequ.bytes());
    }
    // The global track and channels 1-3 empty for 64 rows; in channel 0 sample 1 plays a note.
    ByteWriter rows;
    rows.u8(0x80).u8(63).u8(0xE0).u8(63).u8(1).u8(48);
    for (int c = 1; c < 4; ++c) rows.u8(0x80).u8(63);
    ByteWriter patt;
    patt.u16le(1).u8(4);
    if (version < 3) patt.u8(0);  // the older pattern header has a byte more
    patt.u8(4).u8(0x40).u16le(64).u32le(static_cast<std::uint32_t>(rows.size()));
    patt.text(rows.bytes());
    chunkLe(w, "PATT", patt.bytes());
    const bool packed = version < 8;
    const std::string data = wave(packed ? 200 : 1000);
    ByteWriter smpi;
    smpi.u8(1);
    if (version < 2)
        smpi.text("SAMPLE", 30);
    else
        smpi.u8(6).text("SAMPLE");
    // Length, loop start and end, rate, volume, flags (packed: 0x04).
    smpi.u32le(1000).u32le(0).u32le(0).u16le(8363).u8(0).u8(packed ? 0x04 : 0);
    if (version >= 8) smpi.text("LIBRARY ");
    smpi.zeros(version > 1 ? 6 : 2);  // filler and checksum
    chunkLe(w, "SMPI", smpi.bytes());
    ByteWriter smpd;
    smpd.u32le(static_cast<std::uint32_t>(data.size())).text(data);
    chunkLe(w, "SMPD", smpd.bytes(),
            packed ? std::optional<std::uint32_t>(0x12345678) : std::nullopt);
    if (closed) w.text("ENDE");
    return w.bytes();
}

std::string mt2Module(std::string_view title, bool full) {
    constexpr unsigned kChannels = 4, kRows = 64;
    ByteWriter w;
    w.text("MT20").u32le(0).u16le(full ? 0x203 : 0x202).text("MadTracker 2.0", 32).text(title, 64);
    // Orders, restart, patterns, channels, samples per tick, ticks per line, lines per beat.
    w.u16le(1).u16le(0).u16le(1).u16le(kChannels).u16le(441).u8(6).u8(4);
    // Flags (packed patterns, automation, master automation), instruments, samples.
    w.u32le(full ? 0x01 | 0x02 | 0x10 : 0).u16le(1).u16le(full ? 2 : 1);
    w.zeros(256);  // the order list: pattern 0
    if (full) {
        w.u16le(1);
        ByteWriter drums;
        drums.u16le(1).zeros(16).zeros(256);  // one drum pattern, the drum samples, its orders
        w.text(drums.bytes());
    } else {
        w.u16le(0);
    }
    ByteWriter extra;  // the song message
    extra.text(std::string_view("MSG\0", 4)).u32le(6).u8(0).text("HELLO");
    w.u32le(static_cast<std::uint32_t>(extra.size())).text(extra.bytes());
    ByteWriter cells;
    if (full) {
        // Channel by channel: a note of instrument 1 on row 0, then rows repeated empty.
        cells.u8(0x03).u8(49).u8(1).u8(0xFF).u8(kRows - 2).u8(0);
        for (unsigned c = 1; c < kChannels; ++c) cells.u8(0xFF).u8(kRows - 1).u8(0);
    } else {
        // Note, instrument, volume, panning, effect and its two parameters, for every cell.
        cells.u8(49).u8(1).u8(0x90).zeros(4).zeros((kRows * kChannels - 1) * 7);
    }
    w.u16le(kRows).u32le(static_cast<std::uint32_t>(cells.size())).text(cells.bytes());
    if (cells.size() % 2 != 0) w.u8(0);  // the data rounded up to even
    if (full) {
        w.u16le(kRows).zeros(kRows * 32);  // the drum pattern
        // The automation: channels and master for the one pattern, the first with an envelope.
        for (unsigned e = 0; e < kChannels + 1; ++e) {
            w.u32le(e == 0 ? 1 : 0).u32le(0);
            if (e == 0) w.u32le(2).zeros(64 * 4);
        }
    }
    // 255 instrument headers: the first with one sample group and no envelopes.
    // From version 2.02 on the stated size leaves out the last 4 bytes (the envelope mask).
    w.text("INSTRUMENT", 32).u32le(108);
    w.u16le(1).zeros(96).zeros(4).u16le(0).u16le(0);  // samples, group map, vibrato, fadeout, NNA
    w.u16le(0).u32le(0);                              // flags, envelope mask
    for (int i = 1; i < 255; ++i) w.zeros(32).u32le(0);
    // 256 sample headers: length, frequency, depth, channels, flags, loop type, loop start and
    // end, volume, panning, note, samples per beat.
    const std::uint32_t length = full ? 4000 : 1000;
    w.text("SAMPLE", 32).u32le(26).u32le(length).u32le(22050).u8(full ? 2 : 1).u8(full ? 2 : 1);
    w.u8(0).u8(0).u32le(0).u32le(0).u16le(0x8000).u8(0).u8(49).u16le(0);
    int stored = 1;
    if (full) {
        w.text("ON DISK", 32).u32le(26).u32le(1000).u32le(22050).u8(1).u8(1).u8(1).u8(0);
        w.u32le(0).u32le(0).u16le(0x8000).u8(0).u8(49).u16le(0);
        ++stored;
    }
    for (int i = stored; i < 256; ++i) w.zeros(32).u32le(0);
    w.u8(0).u8(128).u8(0).zeros(5);  // the instrument's group: sample 1, full volume
    w.text(wave(length));
    if (full) {
        const std::string_view name = "C:\\SAMPLES\\KICK.WAV";
        w.u32le(static_cast<std::uint32_t>(name.size())).zeros(12).text(name);
    }
    return w.bytes();
}

namespace {

// A PLM pattern of 64 rows and 4 channels: its header, a note of sample 1 in channel 0 on row 0,
// the other cells empty.
std::string plmPattern(std::string_view name, unsigned note) {
    constexpr unsigned kRows = 64, kChannels = 4;
    ByteWriter w;
    w.u32le(32 + kRows * kChannels * 5).u8(kRows).u8(kChannels).u8(0).text(name, 25);
    // Note (octave and semitone), sample, volume (0xFF: none), effect, parameter.
    w.u8(note).u8(1).u8(0x40).u8(0).u8(0);
    for (unsigned cell = 1; cell < kRows * kChannels; ++cell) w.u8(0).u8(0).u8(0xFF).u8(0).u8(0);
    return w.bytes();
}

std::string plmSample(std::uint32_t length, bool sixteen) {
    ByteWriter w;
    w.text("PLS\x1A").u8(71).u8(0x10).text("PLM SAMPLE", 32).text("SAMPLE.RAW", 12);
    // Panning (none), volume, flags, rate, 4 unused bytes, loop start and end, length.
    w.u8(0xFF).u8(64).u8(sixteen ? 1 : 0).u16le(8363).zeros(4).u32le(0).u32le(0).u32le(length);
    w.text(wave(length));
    return w.bytes();
}

}  // namespace

std::string plmModule(std::string_view title, bool reordered) {
    const unsigned patterns = reordered ? 2 : 1;
    ByteWriter w;
    w.text("PLM\x1A").u8(96).u8(0x10).text(title, 48).u8(4);
    // Flags, maximum volume, amplify, tempo, speed, 32 pannings, samples, patterns, orders.
    w.u8(0).u8(0x40).u8(0x40).u8(125).u8(6).fill(32, 7).u8(1).u8(patterns).u16le(patterns);
    // The order items: row position, first channel, pattern.
    for (unsigned p = 0; p < patterns; ++p) w.u16le(64 * p).u8(0).u8(p);
    const std::uint32_t tables = 96 + 4 * patterns + 4 * patterns + 4;
    const std::string first = plmPattern("FIRST", 0x40);
    if (!reordered) {
        w.u32le(tables).u32le(tables + static_cast<std::uint32_t>(first.size()));
        w.text(first).text(plmSample(1000, false));
        return w.bytes();
    }
    const std::string second = plmPattern("SECOND", 0x42), sample = plmSample(2000, true);
    const auto secondAt = tables + static_cast<std::uint32_t>(sample.size());
    const auto firstAt = secondAt + static_cast<std::uint32_t>(second.size());
    w.u32le(firstAt).u32le(secondAt).u32le(tables);
    w.text(sample).text(second).text(first);
    return w.bytes();
}

}  // namespace fixtures
