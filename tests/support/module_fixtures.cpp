#include "support/module_fixtures.hpp"

#include <algorithm>
#include <string_view>

#include "formats/mod_tags.hpp"

namespace fixtures {
namespace {

// Appends little- and big-endian fields and fixed-width texts.
class Bytes {
  public:
    Bytes& u8(unsigned v) {
        s_.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16le(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u16be(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& u32le(std::uint32_t v) { return u16le(v & 0xFFFF).u16le(v >> 16); }
    Bytes& text(std::string_view t, std::size_t width, char pad = '\0') {
        std::string field(t.substr(0, std::min(t.size(), width)));
        field.resize(width, pad);
        s_ += field;
        return *this;
    }
    Bytes& fill(std::size_t n, unsigned v) {
        s_.append(n, static_cast<char>(v));
        return *this;
    }
    Bytes& raw(std::string_view t) {
        s_ += t;
        return *this;
    }
    // Zero bytes up to the next multiple of `unit`.
    Bytes& align(std::size_t unit) { return fill((unit - s_.size() % unit) % unit, 0); }
    [[nodiscard]] std::size_t size() const { return s_.size(); }
    void put16le(std::size_t at, unsigned v) {
        s_[at] = static_cast<char>(v & 0xFF);
        s_[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    void put32le(std::size_t at, std::uint32_t v) {
        put16le(at, v & 0xFFFF);
        put16le(at + 2, v >> 16);
    }
    std::string str() const { return s_; }

  private:
    std::string s_;
};

// An 8-bit square wave: 0x40 and 0xC0 signed, or 0xC0 and 0x40 unsigned; no signature in it.
std::string squareWave(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i / 8) % 2 ? 0xC0 : 0x40);
    return s;
}

// A 16-bit square wave of `frames` frames, little-endian, signed (or, with `unsignedSamples`,
// around the 0x8000 midpoint).
std::string squareWave16(std::size_t frames, bool unsignedSamples = false) {
    std::string s;
    for (std::size_t i = 0; i < frames; ++i) {
        const unsigned high = (i / 8) % 2 ? 0xC0 : 0x40;
        s += '\0';
        s += static_cast<char>(unsignedSamples ? high : high ^ 0x80);
    }
    return s;
}

}  // namespace

std::string modModule(std::string_view title, std::string_view tag) {
    const formats::ModTag* row = formats::findModTag(tag);
    const unsigned channels = row == nullptr ? 4 : row->channels;
    const auto quirk = row == nullptr ? formats::ModQuirk::None : row->quirk;
    Bytes b;
    b.text(title, 20, ' ');
    for (int i = 0; i < 31; ++i) {
        // His Master's Noise keeps other data in the finetune byte: a value no finetune has.
        const unsigned finetune = quirk == formats::ModQuirk::FinetuneIsData && i == 0 ? 0x24 : 0;
        b.text("", 22).u16be(i == 0 ? 500 : 0).u8(finetune).u8(64).u16be(0).u16be(1);
    }
    b.u8(1).u8(127).u8(0).fill(127, 0).raw(tag.substr(0, 4));
    if (quirk == formats::ModQuirk::ExtraHeaderWord) b.u8(0x00).u8(0x40).u8(0x00).u8(0x00);
    // Pattern 0: sample 1 at period 428 (C-2) in channel 1 of row 0, the rest empty.
    b.u8(0x01).u8(0xAC).u8(0x10).u8(0x00).fill(64 * channels * 4 - 4, 0);
    b.raw(squareWave(1000));
    return b.str();
}

std::string modEightChannelsTaggedMk(std::string_view title) {
    Bytes b;
    b.text(title, 20, ' ');
    for (int i = 0; i < 31; ++i)
        b.text("", 22).u16be(i == 0 ? 500 : 0).u8(0).u8(64).u16be(0).u16be(1);
    b.u8(2).u8(0).u8(0).u8(1).fill(126, 0).raw("M.K.");
    // Patterns 0 and 1, 8 channels: sample 1 in channel 1 and in channel 8 of row 0.
    for (int pattern = 0; pattern < 2; ++pattern) {
        b.u8(0x01).u8(0xAC).u8(0x10).u8(0x00).fill(6 * 4, 0);
        b.u8(0x01).u8(0x40).u8(0x10).u8(0x00).fill(63 * 8 * 4, 0);
    }
    b.raw(squareWave(1000));
    return b.str();
}

std::string s3mModule(std::string_view title, bool padded) {
    constexpr unsigned kInstrumentAt = 112, kPatternAt = 192;
    Bytes b;
    b.text(title, 28, ' ').u8(0x1A).u8(16).u16le(0);
    b.u16le(2).u16le(1).u16le(1).u16le(0).u16le(0x1320).u16le(2).raw("SCRM");
    b.u8(64).u8(6).u8(125).u8(0xB0).u8(16).u8(0).fill(8, 0).u16le(0);
    b.u8(0).u8(8).u8(1).u8(9).fill(28, 0xFF);  // channels: L1 R1 L2 R2, rest off
    b.u8(0).u8(0xFF);                          // orders: pattern 0, end
    b.u16le(kInstrumentAt / 16).u16le(kPatternAt / 16).align(16);
    // Instrument 1 at paragraph 7; its sample data follows the pattern.
    const std::size_t memsegAt = b.size() + 14;
    b.u8(1).text("SQUARE.SMP", 12).u8(0).u16le(0).u32le(1000).u32le(0).u32le(0);
    b.u8(64).u8(0).u8(0).u8(0).u32le(8363).fill(12, 0).text("square", 28).raw("SCRS");
    // Pattern 0: row 0 plays C-4 with instrument 1 in channel 1; 63 empty rows.
    b.u16le(2 + 4 + 63).u8(0x20).u8(0x40).u8(1).u8(0).fill(63, 0).align(16);
    b.put16le(memsegAt, static_cast<unsigned>(b.size() / 16));
    b.raw(std::string(1000, '\0'));
    std::string s = b.str();
    // Unsigned samples: 0x40/0xC0 square around the 0x80 midpoint.
    const std::string wave = squareWave(1000);
    std::copy(wave.begin(), wave.end(), s.end() - 1000);
    if (padded) s.append((16 - s.size() % 16) % 16, '\0');
    return s;
}

std::string s3mPanningsLastModule(std::string_view title) {
    Bytes b;
    b.text(title, 28, ' ').u8(0x1A).u8(16).u16le(0);
    b.u16le(2).u16le(0).u16le(1).u16le(0).u16le(0x1320).u16le(2).raw("SCRM");
    b.u8(64).u8(6).u8(125).u8(0xB0).u8(16).u8(252).fill(8, 0).u16le(0);
    b.u8(0).u8(8).u8(1).u8(9).fill(28, 0xFF);           // channels: L1 R1 L2 R2, rest off
    b.u8(0).u8(0xFF);                                   // orders: pattern 0, end
    b.u16le(0);                                         // pattern 0: empty, not stored
    b.u8(0x23).u8(0x2C).u8(0x23).u8(0x2C).fill(28, 0);  // pannings, 4 of them set
    return b.str();
}

std::string s3mStereoModule(std::string_view title, bool patternLast) {
    Bytes b;
    b.text(title, 28, ' ').u8(0x1A).u8(16).u16le(0);
    b.u16le(4).u16le(2).u16le(2).u16le(0).u16le(0x1320).u16le(2).raw("SCRM");
    b.u8(64).u8(6).u8(125).u8(0xB0).u8(16).u8(252).fill(8, 0).u16le(0);
    b.u8(0).u8(8).u8(1).u8(9).fill(28, 0xFF);  // channels: L1 R1 L2 R2, rest off
    b.u8(0).u8(1).u8(0xFF).u8(0xFF);           // orders: patterns 0 and 1, end
    const std::size_t pointers = b.size();     // 2 instruments, 2 patterns: set below
    b.fill(8, 0);
    b.u8(0x23).u8(0x2C).u8(0x23).u8(0x2C).fill(28, 0).align(16);  // pannings
    // Instrument 1: 250 frames of 16-bit stereo (1000 bytes); instrument 2: 500 8-bit frames.
    std::size_t memseg[2];
    for (int i = 0; i < 2; ++i) {
        b.put16le(pointers + 2 * i, static_cast<unsigned>(b.size() / 16));
        memseg[i] = b.size() + 14;
        b.u8(1).text(i == 0 ? "STEREO.SMP" : "MONO.SMP", 12).u8(0).u16le(0);
        b.u32le(i == 0 ? 250 : 500).u32le(0).u32le(0);
        b.u8(64).u8(0).u8(0).u8(i == 0 ? 2 | 4 : 0).u32le(8363).fill(12, 0);
        b.text(i == 0 ? "stereo" : "mono", 28).raw("SCRS");
    }
    // Row 0 in each channel with one of the packed row's parts: note and instrument, volume,
    // effect, then all three; 62 empty rows after row 1. The effect (D00) ends in a zero, so a walk
    // that takes a part for shorter than it is ends its rows early.
    const auto pattern = [&](unsigned instrument) {
        b.u8(0x20).u8(0x40).u8(instrument);
        b.u8(0x41).u8(48);
        b.u8(0x82).u8(4).u8(0);
        b.u8(0xE3).u8(0x42).u8(instrument).u8(32).u8(4).u8(0);
        b.u8(0).u8(0x21).u8(0x40).u8(instrument).u8(0).fill(62, 0);
    };
    // Row 1 has a note too: the pattern does not end at a 16-byte boundary, so a walk that ends
    // early does not reach the true end through the padding rule.
    constexpr unsigned kPacked = 3 + 2 + 3 + 6 + 1 + 4 + 62;
    // Pattern 0's length counts its own two bytes; pattern 1's does not, as some writers store it.
    b.put16le(pointers + 4, static_cast<unsigned>(b.size() / 16));
    b.u16le(kPacked + 2);
    pattern(1);
    b.align(16);
    const auto laterPattern = [&] {
        b.put16le(pointers + 6, static_cast<unsigned>(b.size() / 16));
        b.u16le(kPacked);
        pattern(2);
    };
    // The data, unsigned: instrument 2's, then instrument 1's; pattern 1 before or after them.
    const auto data = [&] {
        b.put16le(memseg[1], static_cast<unsigned>(b.size() / 16));
        std::string mono = squareWave(500);
        for (char& c : mono) c = static_cast<char>(c ^ 0x80);
        b.raw(mono).align(16);
        b.put16le(memseg[0], static_cast<unsigned>(b.size() / 16));
        b.raw(squareWave16(250, true)).raw(squareWave16(250, true));
    };
    if (!patternLast) {
        laterPattern();
        b.align(16);
    }
    data();
    if (patternLast) {
        b.align(16);
        laterPattern();
    }
    return b.str();
}

std::string stmModule(std::string_view title, std::string_view tag) {
    Bytes b;
    b.text(title, 20, ' ').raw(tag.substr(0, 8)).u8(0x1A).u8(2).u8(2).u8(21).u8(0x60).u8(1).u8(64);
    b.fill(13, 0);
    const std::size_t sampleAt = 48 + 31 * 32 + 128 + 1024;
    for (int i = 0; i < 31; ++i) {
        b.text(i == 0 ? "SQUARE.SMP" : "", 12).u8(0).u8(0).u16le(i == 0 ? sampleAt / 16 : 0);
        b.u16le(i == 0 ? 1000 : 0).u16le(0).u16le(0xFFFF).u8(i == 0 ? 64 : 0).u8(0);
        b.u16le(8363).u32le(0).u16le(0);
    }
    b.u8(0).fill(127, 99);
    for (int cell = 0; cell < 64 * 4; ++cell) b.u8(0xFF).u8(0x01).u8(0x80).u8(0x00);
    b.raw(squareWave(1000));
    return b.str();
}

std::string module669(std::string_view title) {
    Bytes b;
    b.raw("if").text(title, 108, ' ').u8(2).u8(3).u8(0);
    b.u8(0).u8(1).u8(2).fill(125, 0xFF);  // orders
    b.fill(128, 4);                       // tempo per order
    b.fill(128, 63);                      // break row per pattern
    b.text("ONE.SMP", 13).u32le(1000).u32le(0).u32le(0xFFFFF);
    b.text("TWO.SMP", 13).u32le(2000).u32le(0).u32le(0xFFFFF);
    for (int p = 0; p < 3; ++p) {
        // Row 0, channel 1: note 36 with sample p % 2 at full volume; every other cell empty.
        const unsigned sample = p % 2;
        b.u8((36 << 2) | (sample >> 4)).u8(((sample & 15) << 4) | 15).u8(0xFF);
        b.fill(1536 - 3, 0xFF);
    }
    b.raw(squareWave(1000)).raw(squareWave(2000));
    return b.str();
}

std::string mtmModule(std::string_view title) {
    Bytes b;
    b.raw("MTM").u8(0x10).text(title, 20, ' ').u16le(1).u8(0).u8(0).u16le(0).u8(1).u8(0);
    b.u8(64).u8(4).u8(3).u8(12).u8(3).u8(12).fill(28, 0);
    b.text("square", 22).u32le(1000).u32le(0).u32le(0).u8(0).u8(64).u8(0);
    b.u8(0).fill(127, 0);                              // orders
    b.u8(0x90).u8(0x00).u8(0x00).fill(64 * 3 - 3, 0);  // track 1
    b.u16le(1).fill(62, 0);                            // pattern 0: track 1 in channel 1
    b.raw(squareWave(1000));
    return b.str();
}

std::string farModule(std::string_view title) {
    constexpr unsigned kHeaderLength = 98 + 771, kPatternSize = 2 + 64 * 16 * 4;
    Bytes b;
    b.raw("FAR\xFE").text(title, 40, ' ').u8(0x0D).u8(0x0A).u8(0x1A).u16le(kHeaderLength).u8(0x10);
    b.fill(4, 1).fill(12, 0).fill(9, 0).u8(4).fill(16, 8).fill(4, 0).u16le(0);
    b.u8(0)
        .fill(255, 0xFF)
        .u8(1)
        .u8(1)
        .u8(0)
        .u16le(kPatternSize)
        .fill(std::size_t{255} * 2, 0);  // orders
    // Pattern 0: break row 0, then row 0 plays note 37 with sample 1 in channel 1.
    b.u8(0).u8(0).u8(37).u8(0).u8(0x0F).u8(0).fill(64 * 16 * 4 - 4, 0);
    b.u8(0x01).fill(7, 0);  // sample map: sample 1
    b.text("square", 32).u32le(1000).u8(0).u8(15).u32le(0).u32le(0).u8(0).u8(0);
    b.raw(squareWave(1000));
    return b.str();
}

std::string ultModule(std::string_view title) {
    Bytes b;
    b.raw("MAS_UTrack_V004").text(title, 32, ' ').u8(0).u8(1);
    b.text("square", 32).text("SQUARE.SMP", 12).u32le(0).u32le(0).u32le(0).u32le(1000);
    b.u8(255).u8(0).u16le(8363).u16le(0);
    b.u8(0).fill(255, 0xFF).u8(3).u8(0).u8(0).u8(15).u8(0).u8(15);
    // Tracks: channel 1 plays note 49 with sample 1 and then repeats an empty event for 63 rows;
    // channels 2-4 repeat an empty event for all 64 rows.
    b.u8(49).u8(1).u8(0).u8(0).u8(0).u8(0xFC).u8(63).fill(5, 0);
    for (int c = 1; c < 4; ++c) b.u8(0xFC).u8(64).fill(5, 0);
    b.raw(squareWave(1000));
    return b.str();
}

std::string ultSixteenBitModule(std::string_view title) {
    Bytes b;
    b.raw("MAS_UTrack_V003").text(title, 32, ' ').u8(2);
    b.text("A SONG MESSAGE OF TWO LINES", 32, ' ').text("BEFORE THE SAMPLE HEADERS", 32, ' ');
    // 64-byte headers before version 4: no rate. Sample 1 is 500 16-bit frames; sample 2 lies
    // at 1000-1300 of the player's sample memory.
    b.u8(2);
    b.text("sixteen", 32).text("SIXTEEN.SMP", 12).u32le(0).u32le(0).u32le(0).u32le(500);
    b.u8(255).u8(4).u16le(0);
    b.text("eight", 32).text("EIGHT.SMP", 12).u32le(0).u32le(0).u32le(1000).u32le(1300);
    b.u8(255).u8(0).u16le(0);
    b.u8(0).u8(1).fill(254, 0xFF).u8(3).u8(1).u8(0).u8(15).u8(0).u8(15);
    // Tracks, channel by channel, pattern by pattern: channel 1 plays a note with sample 1 and
    // then sample 2; channel 2 repeats an empty event twice for 32 rows; channels 3-4 are empty.
    for (int c = 0; c < 4; ++c) {
        for (unsigned p = 0; p < 2; ++p) {
            if (c == 0) {
                b.u8(49).u8(1).fill(3, 0).u8(0xFC).u8(31).fill(5, 0).u8(37).u8(2).fill(3, 0);
                b.u8(0xFC).u8(31).fill(5, 0);
            } else if (c == 1) {
                b.u8(0xFC).u8(32).fill(5, 0).u8(0xFC).u8(32).fill(5, 0);
            } else {
                b.u8(0xFC).u8(64).fill(5, 0);
            }
        }
    }
    b.raw(squareWave16(500)).raw(squareWave(300));
    return b.str();
}

std::string amfModule(std::string_view title, unsigned version, bool compactSampleHeaders) {
    constexpr unsigned kChannels = 4;
    Bytes b;
    b.raw("AMF").u8(version).text(title, 32, ' ').u8(1).u8(1).u16le(1);
    if (version >= 9) b.u8(kChannels).fill(version >= 12 ? 32 : 16, 0);
    if (version >= 13) b.u8(125).u8(6);
    if (version >= 14) b.u16le(64);
    b.u16le(1).fill(std::size_t{2} * (kChannels - 1), 0);  // order 0: track 1 in channel 1
    b.u8(1).text("square", 32).text("SQUARE.SMP", 13).u32le(1);
    if (version < 10) {
        b.u16le(1000).u16le(8363).u8(64).u16le(0).u16le(0);  // 16-bit length and loop points
    } else if (compactSampleHeaders) {
        b.u32le(1000).u16le(8363).u8(64).u16le(0);
    } else {
        b.u32le(1000).u16le(8363).u8(64).u32le(0).u32le(0);
    }
    b.u16le(1);                                                 // track map
    b.u16le(2).u8(0).u8(0).u8(0x80).u8(0).u8(0).u8(48).u8(64);  // instrument 1, note 48
    std::string wave = squareWave(1000);
    for (char& c : wave) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x80);  // unsigned
    b.raw(wave);
    return b.str();
}

std::string psmModule(std::string_view title) {
    constexpr unsigned kOrders = 150, kPans = 164, kSamples = 200, kPatterns = 268;
    constexpr unsigned kPatternSize = 4 + 4 + 63, kData = kPatterns + 80;
    Bytes b;
    b.raw("PSM\xFE").text(title, 59, ' ').u8(0x1A).u8(0).u8(0x10).u8(0).u8(6).u8(125).u8(64);
    b.u16le(1).u16le(1).u16le(1).u16le(1).u16le(4).u16le(4);
    b.u32le(kOrders).u32le(kPans).u32le(kPatterns).u32le(kSamples).u32le(0).u32le(80).fill(40, 0);
    b.raw("PORD").u8(0).align(16).raw("PPAN").u8(0).u8(15).u8(0).u8(15).fill(28, 7);
    b.raw("PSAH").text("SQUARE.SMP", 13).text("square", 24).u32le(kData).u32le(0).u16le(1);
    b.u8(0x08).u32le(1000).u32le(0).u32le(0).u8(0x07).u8(64).u16le(8363);
    // Pattern 0: row 0 plays note 24 with sample 1 in channel 1; 63 empty rows; padded to 80.
    b.raw("PPAT").u16le(kPatternSize).u8(64).u8(4).u8(0x80).u8(24).u8(1).u8(0).fill(63, 0);
    b.fill(kData - b.size(), 0);
    std::string wave = squareWave(1000);
    for (char& c : wave) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x80);  // unsigned
    b.raw(wave);
    return b.str();
}

std::string psmChunkModule(std::string_view title) {
    Bytes body;
    auto chunk = [&body](std::string_view id, const std::string& data) {
        body.raw(id).u32le(static_cast<std::uint32_t>(data.size())).raw(data);
    };
    chunk("SDFT", "MAINSONG");
    chunk("TITL", Bytes().text(title, 32, ' ').str());
    // One subsong: "OPLH" plays pattern P0; speed 6, tempo 125.
    Bytes oplh;
    oplh.u16le(3).u8(0x01).raw("P0  ").u8(0x07).u8(6).u8(0x08).u8(125).u8(0);
    Bytes song;
    song.text("MAINSONG", 9).u8(1).u8(4);
    song.raw("OPLH").u32le(static_cast<std::uint32_t>(oplh.size())).raw(oplh.str());
    chunk("SONG", song.str());
    // Pattern P0: 64 rows; row 0 plays a note with sample 0 in channel 0, the rest are empty.
    Bytes rows;
    rows.u16le(6).u8(0x80 | 0x40).u8(0).u8(0x34).u8(0);
    for (int r = 1; r < 64; ++r) rows.u16le(2);
    Bytes pattern;
    pattern.u32le(static_cast<std::uint32_t>(8 + 2 + rows.size()))
        .raw("P0  ")
        .u16le(64)
        .raw(rows.str());
    chunk("PBOD", pattern.str());
    Bytes sample;
    sample.u8(0).text("FIXTURE", 8).raw("INS0").text("square", 33).fill(5, 0).u8(0xFF);
    sample.u16le(0).u32le(1000).u32le(0).u32le(0xFFFFFFFF).u8(0).u8(0).u8(0x7F).u32le(0);
    sample.u32le(16726).fill(19, 0);
    std::string delta = squareWave(1000);
    for (std::size_t i = delta.size() - 1; i > 0; --i)
        delta[i] = static_cast<char>(delta[i] - delta[i - 1]);
    chunk("DSMP", sample.str() + delta);
    Bytes b;
    b.raw("PSM ").u32le(static_cast<std::uint32_t>(body.size())).raw("FILE").raw(body.str());
    return b.str();
}

std::string xmModule(std::string_view title, unsigned declaredInstruments) {
    Bytes b;
    b.raw("Extended Module: ").text(title, 20, ' ').u8(0x1A).text("FastTracker v2.00", 20, ' ');
    b.u16le(0x0104).u32le(276).u16le(1).u16le(0).u16le(4).u16le(1).u16le(declaredInstruments);
    b.u16le(1);
    b.u16le(6).u16le(125).fill(256, 0);
    // Pattern 0: row 0 plays C-4 with instrument 1 in channel 1; every other cell is empty.
    b.u32le(9).u8(0).u16le(64).u16le(3 + 64 * 4 - 1).u8(0x83).u8(49).u8(1).fill(64 * 4 - 1, 0x80);
    b.u32le(263).text("square", 22).u8(0).u16le(1).u32le(40).fill(96, 0).fill(96, 0);
    b.u8(0).u8(0).fill(6, 0).u8(0).u8(0).fill(4, 0).u16le(0).fill(22, 0);
    b.u32le(1000).u32le(0).u32le(0).u8(64).u8(0).u8(0).u8(128).u8(0).u8(0).text("square", 22);
    // Delta-coded square wave: a step every 8 bytes.
    for (int i = 0; i < 1000; ++i) b.u8(i == 0 ? 0x40 : (i % 8 == 0 ? 0x80 : 0));
    return b.str();
}

std::string xmSampleKindsModule(std::string_view title) {
    Bytes b;
    b.raw("Extended Module: ").text(title, 20, ' ').u8(0x1A).text("FastTracker v2.00", 20, ' ');
    b.u16le(0x0104).u32le(276).u16le(2).u16le(0).u16le(4).u16le(2).u16le(1);
    b.u16le(1);
    b.u16le(6).u16le(125).u8(0).u8(1).fill(254, 0);
    // Pattern 0 plays C-4 in channel 1, pattern 1 D-4 in channel 2, on row 0.
    b.u32le(9).u8(0).u16le(64).u16le(3 + 64 * 4 - 1).u8(0x83).u8(49).u8(1).fill(64 * 4 - 1, 0x80);
    b.u32le(9).u8(0).u16le(64).u16le(1 + 3 + 64 * 4 - 2).u8(0x80).u8(0x83).u8(51).u8(1);
    b.fill(64 * 4 - 2, 0x80);
    // One instrument of three samples, a third of the keyboard each.
    b.u32le(263).text("three kinds", 22).u8(0).u16le(3).u32le(40).fill(32, 0).fill(32, 1);
    b.fill(32, 2).fill(96, 0);
    b.u8(0).u8(0).fill(6, 0).u8(0).u8(0).fill(4, 0).u16le(0).fill(22, 0);
    // Sample 1: 1000 frames of 4-bit ADPCM (a 16-byte delta table, then 500 bytes); sample 2:
    // 1000 bytes of 16-bit data whose reserved byte also says ADPCM, which a 16-bit sample is
    // not; sample 3: 800 bytes of 16-bit stereo data.
    b.u32le(1000).u32le(0).u32le(0).u8(64).u8(0).u8(0).u8(128).u8(0).u8(0xAD).text("adpcm", 22);
    b.u32le(1000).u32le(0).u32le(0).u8(64).u8(0).u8(0x10).u8(128).u8(0).u8(0xAD);
    b.text("sixteen", 22);
    b.u32le(800).u32le(0).u32le(0).u8(64).u8(0).u8(0x30).u8(128).u8(0).u8(0).text("stereo", 22);
    for (const int delta : {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -48, -64})
        b.u8(static_cast<unsigned>(delta));
    b.fill(500, 0x44);
    // Delta-coded 16-bit square waves: a step every 8 frames.
    for (const std::size_t frames : {500u, 400u})
        for (std::size_t i = 0; i < frames; ++i)
            b.u16le(i == 0 ? 0x4000 : (i % 8 == 0 ? 0x8000 : 0));
    return b.str();
}

std::string itModule(std::string_view title, bool compressed) {
    constexpr unsigned kSampleAt = 202, kPatternAt = 282, kPatternData = 68;
    constexpr unsigned kDataAt = kPatternAt + 8 + kPatternData;
    Bytes b;
    b.raw("IMPM").text(title, 26).u16le(0x1004).u16le(2).u16le(0).u16le(1).u16le(1);
    b.u16le(0x0214).u16le(0x0214).u16le(1).u16le(0).u8(128).u8(48).u8(6).u8(125).u8(128).u8(0);
    b.u16le(0).u32le(0).u32le(0).fill(64, 32).fill(64, 64);
    b.u8(0).u8(0xFF).u32le(kSampleAt).u32le(kPatternAt);
    b.raw("IMPS").text("SQUARE.SMP", 12).u8(0).u8(64).u8(compressed ? 0x09 : 0x01).u8(64);
    b.text("square", 26).u8(1).u8(32).u32le(compressed ? 0x8000 + 1000 : 1000).u32le(0).u32le(0);
    b.u32le(8363).u32le(0).u32le(0).u32le(kDataAt).u32le(0);
    // Pattern 0: row 0 plays C-5 with sample 1 in channel 1; 63 empty rows.
    b.u16le(kPatternData).u16le(64).u32le(0).u8(0x81).u8(0x03).u8(60).u8(1).u8(0).fill(63, 0);
    if (compressed) {
        // Two blocks (0x8000 samples, then 1000): each a byte count and that many bytes.
        b.u16le(600).fill(600, 0).u16le(40).fill(40, 0);
    } else {
        b.raw(squareWave(1000));
    }
    return b.str();
}

std::string itStereoMessageModule(std::string_view title, bool messageLast) {
    constexpr std::string_view kMessage = "IT SONG MESSAGE\rSTORED LAST\0";
    Bytes b;
    b.raw("IMPM").text(title, 26).u16le(0x1004).u16le(3).u16le(0).u16le(2).u16le(2);
    b.u16le(0x0214).u16le(0x0214).u16le(1).u16le(1).u8(128).u8(48).u8(6).u8(125).u8(128).u8(0);
    const std::size_t message = b.size() + 2;
    b.u16le(static_cast<unsigned>(kMessage.size())).u32le(0).u32le(0).fill(64, 32).fill(64, 64);
    b.u8(0).u8(1).u8(0xFF);
    const std::size_t pointers = b.size();  // 2 samples, 2 patterns: set below
    b.fill(16, 0);
    // Sample 1: 0x4000 + 100 frames of compressed 16-bit stereo, two blocks a channel; sample 2:
    // 250 frames of plain 16-bit stereo.
    constexpr unsigned kFrames = 0x4000 + 100;
    std::size_t dataAt[2];
    for (unsigned i = 0; i < 2; ++i) {
        b.put32le(pointers + 4 * i, static_cast<std::uint32_t>(b.size()));
        b.raw("IMPS").text(i == 0 ? "PACKED.SMP" : "PLAIN.SMP", 12).u8(0).u8(64);
        b.u8(i == 0 ? 0x0F : 0x07).u8(64).text(i == 0 ? "packed" : "plain", 26).u8(1).u8(32);
        b.u32le(i == 0 ? kFrames : 250).u32le(0).u32le(0).u32le(8363).u32le(0).u32le(0);
        dataAt[i] = b.size();
        b.u32le(0).u32le(0);
    }
    // Pattern 0 plays C-5 with sample 1 in channel 1, pattern 1 D-5 with sample 2 in channel 2.
    for (unsigned p = 0; p < 2; ++p) {
        b.put32le(pointers + 8 + 4 * p, static_cast<std::uint32_t>(b.size()));
        b.u16le(68).u16le(64).u32le(0).u8(0x81 + p).u8(0x03).u8(60 + 2 * p).u8(p + 1).u8(0);
        b.fill(63, 0);
    }
    const auto putMessage = [&] {
        b.put32le(message, static_cast<std::uint32_t>(b.size()));
        b.raw(kMessage);
    };
    if (!messageLast) putMessage();
    // The plain data, then the compressed blocks: left channel 300 and 40 bytes, right 280 and 50.
    b.put32le(dataAt[1], static_cast<std::uint32_t>(b.size()));
    b.raw(squareWave16(250)).raw(squareWave16(250));
    b.put32le(dataAt[0], static_cast<std::uint32_t>(b.size()));
    for (const unsigned bytes : {300u, 40u, 280u, 50u}) b.u16le(bytes).fill(bytes, 0);
    if (messageLast) putMessage();
    return b.str();
}

std::string trackerExtensions(unsigned instruments, bool xm) {
    Bytes b;
    if (xm) b.raw("text").u32le(11).raw("FIXTURE TXT");
    if (instruments > 0) {
        b.raw("XTPM");
        b.raw("..RV").u16le(2).fill(std::size_t{2} * instruments, 0);  // volume ramping
        b.raw(".PiM").u16le(1).fill(instruments, 0);                   // mix plugin
    }
    b.raw("STPM");
    if (xm) {
        b.raw(".BPR").u16le(4).u32le(4).raw(".MPR").u16le(4).u32le(16);  // rows per beat, measure
    } else {
        b.raw("...C").u16le(2).u16le(4);  // channels
    }
    b.raw("..MT").u16le(1).u8(0).raw(".MMP").u16le(4).u32le(0);       // tempo mode, mix levels
    b.raw("VWSL").u16le(4).u32le(0x01300B00);                         // last saved with 1.30.11
    b.raw(".APS").u16le(4).u32le(48).raw("VTSV").u16le(4).u32le(48);  // pre-amp, plugin volume
    return b.str();
}

std::string filler(std::size_t size, std::uint32_t seed) {
    // First bytes of the signatures: M F 6 8 S ! B i A P.
    constexpr std::string_view kStarts = "MF68S!BiAP";
    std::string s(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
        if (kStarts.find(c) != std::string_view::npos) c = '.';
    }
    return s;
}

Container embed(const std::vector<std::pair<std::string, std::string>>& kindAndModule,
                std::size_t gap) {
    Container c;
    std::uint32_t seed = 7;
    c.bytes = filler(gap, seed++);
    for (const auto& [kind, module] : kindAndModule) {
        c.modules.push_back({kind, static_cast<std::int64_t>(c.bytes.size()),
                             static_cast<std::int64_t>(module.size())});
        c.bytes += module;
        c.bytes += filler(gap, seed++);
    }
    return c;
}

std::vector<std::pair<std::string, std::string>> allKinds() {
    return {{"MOD", modModule()}, {"S3M", s3mModule()}, {"STM", stmModule()},
            {"669", module669()}, {"MTM", mtmModule()}, {"FAR", farModule()},
            {"ULT", ultModule()}, {"AMF", amfModule()}, {"PSM", psmModule()}};
}

}  // namespace fixtures
