#include "support/amiga1_fixtures.hpp"

#include <map>

#include "support/byte_writer.hpp"

namespace fixtures {
namespace {

// Signed 8-bit sample data of `size` bytes, a saw wave.
std::string sawSample(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 5) & 0x7F);
    return data;
}

// A ProTracker pattern cell: sample, period, effect and parameter.
void modCell(ByteWriter& w, unsigned sample, unsigned period, unsigned effect = 0,
             unsigned param = 0) {
    w.u8((sample & 0xF0) | (period >> 8)).u8(period).u8((sample & 0x0F) << 4 | effect).u8(param);
}

}  // namespace

std::string iceModule(std::string_view title, std::string_view tag, unsigned orders,
                      unsigned sampleWords) {
    ByteWriter w;
    w.text(title, 20);
    // Sample 1: one-shot, full volume; the other 30 are empty.
    w.text("ICE SAMPLE", 22).u16be(sampleWords).u8(0).u8(64).u16be(0).u16be(1);
    for (int i = 1; i < 31; ++i) w.zeros(22).u16be(0).u8(0).u8(0).u16be(0).u16be(1);
    w.u8(orders).u8(2);
    for (unsigned i = 0; i < 128; ++i) {
        // Each order of the song: track 0 in the first channel, the empty track 1 in the others.
        if (i < orders)
            w.u8(0).u8(1).u8(1).u8(1);
        else
            w.zeros(4);
    }
    w.text(tag, 4);
    modCell(w, 1, 428);  // track 0: C-2 of sample 1 on row 0
    w.zeros(63 * 4);
    w.zeros(64 * 4);  // track 1
    w.text(sawSample(2 * std::size_t{sampleWords}));
    return w.bytes();
}

std::string sfxModule(unsigned samples, unsigned orders, unsigned patterns, unsigned sampleBytes) {
    ByteWriter w;
    w.u32be(sampleBytes);
    for (unsigned i = 1; i < samples; ++i) w.u32be(0);
    w.text(samples == 15 ? "SONG" : "SO31").u16be(0x38E5).zeros(14);  // the usual tempo delay
    w.text("SFX SAMPLE", 22).u16be(sampleBytes / 2).u8(0).u8(64).u16be(0).u16be(1);
    for (unsigned i = 1; i < samples; ++i) w.zeros(22).u16be(0).u8(0).u8(0).u16be(0).u16be(1);
    w.u8(orders).u8(0);
    for (unsigned i = 0; i < 128; ++i) w.u8(i < orders ? i % patterns : 0);
    if (samples == 31) w.zeros(4);
    for (unsigned p = 0; p < patterns; ++p) {
        if (p == 0) {
            modCell(w, 1, 428);  // C-2 of sample 1 on row 0, channel 1
            w.zeros(64 * 16 - 4);
        } else {
            w.zeros(64 * 16);
        }
    }
    w.text(sawSample(sampleBytes));
    return w.bytes();
}

std::string digiModule(std::string_view title, bool packed, unsigned channels, unsigned patterns) {
    constexpr unsigned kSampleBytes = 1000;
    ByteWriter w;
    w.text("DIGI Booster module", 20).text("V1.6").u8(0x16).u8(channels).u8(packed ? 1 : 0);
    w.zeros(19).u8(patterns - 1).u8(patterns - 1);
    for (unsigned i = 0; i < 128; ++i) w.u8(i < patterns ? i : 0);
    w.u32be(kSampleBytes).zeros(30 * 4);  // lengths
    w.zeros(31 * 4);                      // loop starts
    w.zeros(31 * 4);                      // loop lengths
    w.u8(64).zeros(30);                   // volumes
    w.zeros(31);                          // finetunes
    w.text(title, 32).text("DIGI SAMPLE", 30).zeros(30 * 30);
    for (unsigned p = 0; p < patterns; ++p) {
        const bool note = p == 0;
        if (packed) {
            // The row masks name one cell, channel 1 of row 0, in the pattern with the note.
            w.u16be(64 + (note ? 4 : 0)).u8(note ? 0x80 : 0).zeros(63);
            if (note) modCell(w, 1, 428);
        } else {
            // Channel by channel, 64 rows each.
            if (note) modCell(w, 1, 428);
            w.zeros(std::size_t{64} * 4 * channels - (note ? 4 : 0));
        }
    }
    w.text(sawSample(kSampleBytes));
    return w.bytes();
}

std::string dsymLzw(const std::string& data, bool endCode) {
    constexpr unsigned kNodes = 1u << 13, kEnd = 257;
    std::string out;
    std::uint32_t buffer = 0;
    unsigned held = 0, width = 9;
    const auto put = [&](unsigned code) {
        buffer |= code << held;
        for (held += width; held >= 8; held -= 8, buffer >>= 8) out += static_cast<char>(buffer);
    };
    // The decoder adds an entry after every code but the one that completes the data (its first
    // entry, 257, is never named), and widens the codes when its next index reaches a power of 2.
    unsigned decoderNext = 257, nextCode = 258;
    std::size_t produced = 0;
    const auto emit = [&](unsigned code, std::size_t length) {
        put(code);
        produced += length;
        if (decoderNext < kNodes && produced < data.size()) {
            ++decoderNext;
            if (decoderNext != kNodes && decoderNext == 1u << width) ++width;
        }
    };
    std::map<std::string, unsigned> strings;  // those of two bytes or more
    const auto codeOf = [&](const std::string& w) {
        return w.size() == 1 ? static_cast<unsigned char>(w[0]) : strings.at(w);
    };
    std::string w;
    for (const char c : data) {
        const std::string wc = w + c;
        if (w.empty() || strings.count(wc)) {
            w = wc;
            continue;
        }
        emit(codeOf(w), w.size());
        if (nextCode < kNodes) strings[wc] = nextCode++;
        w = std::string(1, c);
    }
    if (!w.empty()) emit(codeOf(w), w.size());
    put(endCode ? kEnd : 0);  // a code read once the data is whole ends the stream too
    if (held > 0) out += static_cast<char>(buffer);
    out.append((4 - out.size() % 4) % 4, '\0');
    return out;
}

std::string dsymModule(std::string_view title, bool packed, std::string_view text) {
    constexpr unsigned kSampleBytes = 1000;
    ByteWriter w;
    w.text("\x02\x01\x13\x13\x14\x12\x01\x0B").u8(1).u8(4).u16le(1).u16le(2);
    w.u8(text.size() & 0xFF).u8(text.size() >> 8 & 0xFF).u8(0);
    w.u8(10).u8((kSampleBytes / 2) & 0xFF).u8(kSampleBytes / 2 >> 8).u8(0);  // sample 1
    for (int i = 1; i < 63; ++i) w.u8(0x80);                                 // unused slots
    w.u8(title.size()).text(title).zeros(8);
    w.u8(0).u16le(0).u16le(1).u16le(1).u16le(1);  // the sequence, stored
    ByteWriter tracks;
    tracks.u8(0x40 | 13).zeros(3 + 63 * 4);  // a note of sample 1 on row 0 of track 0
    tracks.zeros(256);
    if (packed)
        w.u8(1).text(dsymLzw(tracks.bytes()));
    else
        w.u8(0).text(tracks.bytes());
    w.text("DSYM SMP01").zeros(3).zeros(3).u8(64).u8(0);
    const std::string sample = sawSample(kSampleBytes);
    if (packed)
        w.u8(1).text(dsymLzw(sample));
    else
        w.u8(0).text(sample);  // u-law bytes
    if (!text.empty()) w.u8(0).text(text);
    return w.bytes();
}

std::string abkModule(std::string_view title, unsigned orders) {
    constexpr unsigned kSampleBytes = 1000;
    // The sections, as offsets from the music's start (20).
    const unsigned instruments = 12, songs = instruments + 2 + 32, song = songs + 6;
    const unsigned playlist = song + 28, patterns = playlist + 2 * orders + 2;
    const unsigned channel1 = 10, others = channel1 + 8, samples = patterns + others + 4;
    ByteWriter music;
    music.u32be(instruments).u32be(songs).u32be(patterns);
    music.u16be(1).u32be(samples - instruments).u32be(samples - instruments);
    music.u16be(kSampleBytes / 2).u16be(0).u16be(64).u16be(kSampleBytes / 2).text("ABK SAMPLE", 16);
    music.u16be(1).u32be(song - songs);
    for (int c = 0; c < 4; ++c) music.u16be(playlist - song);  // one playlist for all channels
    music.u16be(5).u16be(0).text(title, 16);
    for (unsigned i = 0; i < orders; ++i) music.u16be(0);
    music.u16be(0xFFFE);
    music.u16be(1).u16be(channel1).u16be(others).u16be(others).u16be(others);
    // Channel 1: instrument 1, C-2, then 64 rows of delay; the others: the delay alone.
    music.u16be(0x8900).u16be(428).u16be(0x9040).u16be(0x8000);
    music.u16be(0x9040).u16be(0x8000);
    music.text(sawSample(kSampleBytes));
    ByteWriter w;
    w.text("AmBk").u16be(3).u16be(0).u32be(0x80000000u | (8 + music.size())).text("Music   ");
    w.text(music.bytes());
    return w.bytes();
}

}  // namespace fixtures
