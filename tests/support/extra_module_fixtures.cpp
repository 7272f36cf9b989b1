#include "support/extra_module_fixtures.hpp"

#include <algorithm>
#include <vector>

#include "support/byte_writer.hpp"

namespace fixtures {
namespace {

constexpr std::size_t kSampleBytes = 1000;

std::string sampleData() {
    std::string data(kSampleBytes, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7) & 0x3F);
    return data;
}

// A big-endian IFF chunk.
void chunkBe(ByteWriter& w, std::string_view id, const std::string& body) {
    w.text(id).u32be(static_cast<std::uint32_t>(body.size())).text(body);
}
void chunkLe(ByteWriter& w, std::string_view id, const std::string& body) {
    w.text(id).u32le(static_cast<std::uint32_t>(body.size())).text(body);
}

}  // namespace

std::string oktModule() {
    ByteWriter w;
    w.text("OKTASONG");
    chunkBe(w, "CMOD", std::string(8, '\0'));
    ByteWriter samp;
    samp.text("OKT SAMPLE", 20).u32be(kSampleBytes).u16be(0).u16be(0).u16be(64).u16be(1);
    samp.zeros(std::size_t{35} * 32);
    chunkBe(w, "SAMP", samp.bytes());
    chunkBe(w, "SPEE", ByteWriter().u16be(6).bytes());
    chunkBe(w, "SLEN", ByteWriter().u16be(1).bytes());
    chunkBe(w, "PLEN", ByteWriter().u16be(1).bytes());
    chunkBe(w, "PATT", std::string(128, '\0'));
    ByteWriter pattern;
    pattern.u16be(64).u8(13).u8(0).u8(0).u8(0).zeros(64 * 4 * 4 - 4);
    chunkBe(w, "PBOD", pattern.bytes());
    chunkBe(w, "SBOD", sampleData());
    return w.bytes();
}

std::string dbmModule(std::string_view title) {
    ByteWriter w;
    w.text("DBM0").u8(2).u8(0).u16be(0);
    chunkBe(w, "NAME", ByteWriter().text(title, 44).bytes());
    chunkBe(w, "INFO", ByteWriter().u16be(1).u16be(1).u16be(1).u16be(1).u16be(4).bytes());
    chunkBe(w, "SONG", ByteWriter().text(title, 44).u16be(1).u16be(0).bytes());
    chunkBe(w, "INST",
            ByteWriter()
                .text("DBM SAMPLE", 30)
                .u16be(1)
                .u16be(64)
                .u32be(8363)
                .u32be(0)
                .u32be(0)
                .u16be(0)
                .u16be(0)
                .bytes());
    ByteWriter rows;
    rows.u8(1).u8(0x03).u8(0x30).u8(1).u8(0).zeros(63);  // a note on row 0, channel 1
    chunkBe(w, "PATT",
            ByteWriter()
                .u16be(64)
                .u32be(static_cast<std::uint32_t>(rows.size()))
                .text(rows.bytes())
                .bytes());
    chunkBe(w, "SMPL", ByteWriter().u32be(1).u32be(kSampleBytes).text(sampleData()).bytes());
    return w.bytes();
}

std::string dsmModule(std::string_view title) {
    ByteWriter song;
    song.text(title, 28).u16le(0x100).u16le(0).u16le(0).u16le(0);  // version, flags, positions
    song.u16le(1).u16le(1).u16le(1).u16le(4);  // orders, samples, patterns, channels
    song.u8(64).u8(0x80).u8(6).u8(125);
    song.fill(16, 0x40).u8(0).fill(127, 0xFF);
    ByteWriter inst;
    inst.text("SAMPLE.RAW", 13)
        .u16le(0)
        .u8(64)
        .u32le(kSampleBytes)
        .u32le(0)
        .u32le(0)
        .u32le(0)
        .u32le(8363)
        .text("DSM SAMPLE", 28)
        .text(sampleData());
    ByteWriter patt;
    patt.u16le(2 + 64).zeros(64);  // 64 empty rows
    ByteWriter body;
    body.text("DSMF");
    chunkLe(body, "SONG", song.bytes());
    chunkLe(body, "INST", inst.bytes());
    chunkLe(body, "PATT", patt.bytes());
    ByteWriter w;
    w.text("RIFF").u32le(static_cast<std::uint32_t>(body.size())).text(body.bytes());
    return w.bytes();
}

std::string ptmModule(std::string_view title) {
    constexpr std::size_t kPattern = 608 + 80, kData = 768;
    ByteWriter w;
    w.text(title, 28).u8(0x1A).u8(0x03).u8(0x02).u8(0);
    w.u16le(1).u16le(1).u16le(1).u16le(4).u16le(0).u16le(0).text("PTMF").zeros(16);
    w.fill(32, 7).u8(0).fill(255, 0xFF);                 // pannings, the order list
    w.u16le(kPattern / 16).zeros(std::size_t{127} * 2);  // pattern pointers
    w.u8(1)
        .text("SAMPLE.RAW", 12)
        .u8(64)
        .u16le(8363)
        .u16le(0)
        .u32le(kData)
        .u32le(kSampleBytes)
        .u32le(0)
        .u32le(0)
        .zeros(14)
        .text("PTM SAMPLE", 28)
        .text("PTMS");
    w.u8(0x20).u8(49).u8(1).u8(0).zeros(63);  // a note on row 0, channel 0; 63 empty rows
    w.padTo(kData).text(sampleData());
    return w.bytes();
}

std::string ptmTwoPatternsModule(std::string_view title) {
    // Row 0 in each channel with one of the packed row's parts: note and sample, effect,
    // volume, then all three; 63 empty rows.
    const auto pattern = [](unsigned sample) {
        ByteWriter p;
        p.u8(0x20).u8(49).u8(sample).u8(0x41).u8(0x0F).u8(6).u8(0x82).u8(48);
        p.u8(0xE3).u8(51).u8(sample).u8(0x0F).u8(6).u8(32).u8(0).zeros(63);
        return p.bytes();
    };
    // Pattern 1 first, pattern 0 last: a pointer read one entry off either way gives another end.
    constexpr std::size_t kPattern1 = 608 + 2 * 80;
    const std::size_t data1 = (kPattern1 + pattern(2).size() + 15) / 16 * 16;
    const std::size_t data2 = data1 + kSampleBytes, pattern0 = (data2 + 500 + 15) / 16 * 16;
    ByteWriter w;
    w.text(title, 28).u8(0x1A).u8(0x03).u8(0x02).u8(0);
    w.u16le(2).u16le(2).u16le(2).u16le(4).u16le(0).u16le(0).text("PTMF").zeros(16);
    w.fill(32, 7).u8(0).u8(1).fill(254, 0xFF);  // pannings, the order list
    w.u16le(static_cast<unsigned>(pattern0 / 16)).u16le(kPattern1 / 16);
    w.zeros(std::size_t{126} * 2);
    // Sample 1 holds 500 16-bit frames, sample 2 500 8-bit ones; lengths are in bytes.
    for (unsigned i = 0; i < 2; ++i)
        w.u8(i == 0 ? 0x11 : 0x01)
            .text(i == 0 ? "SIXTEEN.RAW" : "EIGHT.RAW", 12)
            .u8(64)
            .u16le(8363)
            .u16le(0)
            .u32le(static_cast<std::uint32_t>(i == 0 ? data1 : data2))
            .u32le(i == 0 ? kSampleBytes : 500)
            .u32le(0)
            .u32le(0)
            .zeros(14)
            .text(i == 0 ? "SIXTEEN" : "EIGHT", 28)
            .text("PTMS");
    w.text(pattern(2)).padTo(data1).text(sampleData()).text(sampleData().substr(0, 500));
    w.padTo(pattern0).text(pattern(1));
    return w.bytes();
}

std::string gdmTextsModule(GdmText last, std::string_view title) {
    constexpr std::uint32_t kOrders = 157, kPatterns = kOrders + 2, kPatternSize = 2 + 4 + 63;
    constexpr std::uint32_t kSampleHead = kPatterns + 2 * kPatternSize;
    constexpr std::uint32_t kData = kSampleHead + 2 * 62, kTexts = kData + kSampleBytes + 500;
    const std::string message = "A SONG MESSAGE, ONE OF THREE TEXTS", scrolly = "SCROLLY SCRIPT",
                      graphic(24, '\xDB');
    // The three texts in their order, the one named by `last` moved to the end.
    std::vector<GdmText> order{GdmText::Message, GdmText::Scrolly, GdmText::Graphic};
    std::rotate(order.begin(), std::find(order.begin(), order.end(), last) + 1, order.end());
    std::uint32_t at = kTexts, messageAt = 0, scrollyAt = 0, graphicAt = 0;
    std::string texts;
    for (const GdmText t : order) {
        const std::string& text = t == GdmText::Message   ? message
                                  : t == GdmText::Scrolly ? scrolly
                                                          : graphic;
        (t == GdmText::Message ? messageAt : t == GdmText::Scrolly ? scrollyAt : graphicAt) = at;
        texts += text;
        at += static_cast<std::uint32_t>(text.size());
    }
    ByteWriter w;
    w.text("GDM\xFE").text(title, 32).text("Glintharbor", 32).text("\r\n\x1A").text("GMFS");
    w.u8(1).u8(0).u16le(0).u8(1).u8(0);
    w.u8(0).u8(15).u8(15).u8(0).fill(28, 0xFF);  // four channels
    w.u8(64).u8(6).u8(125).u16le(1);
    w.u32le(kOrders).u8(1).u32le(kPatterns).u8(1).u32le(kSampleHead).u32le(kData).u8(1);
    w.u32le(messageAt).u32le(static_cast<std::uint32_t>(message.size()));
    w.u32le(scrollyAt).u16le(static_cast<unsigned>(scrolly.size()));
    w.u32le(graphicAt).u16le(static_cast<unsigned>(graphic.size()));
    w.u8(0).u8(1);  // order list
    // Two patterns: a note in channel 1, then in channel 2, and 63 rows.
    w.u16le(kPatternSize).u8(0x20).u8(0x41).u8(1).u8(0).zeros(63);
    w.u16le(kPatternSize).u8(0x21).u8(0x43).u8(2).u8(0).zeros(63);
    for (unsigned i = 0; i < 2; ++i)
        w.text(i == 0 ? "GDM SAMPLE" : "GDM SHORT", 32)
            .text(i == 0 ? "SAMPLE.RAW" : "SHORT.RAW", 12)
            .u8(0)
            .u32le(i == 0 ? kSampleBytes : 500)
            .u32le(0)
            .u32le(0)
            .u8(0)
            .u16le(8363)
            .u8(64)
            .u8(8);
    w.text(sampleData()).text(sampleData().substr(0, 500)).text(texts);
    return w.bytes();
}

std::string gdmModule(std::string_view title) {
    constexpr std::uint32_t kOrders = 157, kPattern = 158, kPatternSize = 2 + 4 + 63;
    constexpr std::uint32_t kSampleHead = kPattern + kPatternSize, kData = kSampleHead + 62;
    ByteWriter w;
    w.text("GDM\xFE").text(title, 32).text("Glintharbor", 32).text("\r\n\x1A").text("GMFS");
    w.u8(1).u8(0).u16le(0).u8(1).u8(0);
    w.u8(0).u8(15).u8(15).u8(0).fill(28, 0xFF);  // four channels
    w.u8(64).u8(6).u8(125).u16le(1);
    w.u32le(kOrders).u8(0).u32le(kPattern).u8(0).u32le(kSampleHead).u32le(kData).u8(0);
    w.u32le(0).u32le(0).u32le(0).u16le(0).u32le(0).u16le(0);
    w.u8(0);                                                        // order list
    w.u16le(kPatternSize).u8(0x20).u8(0x41).u8(1).u8(0).zeros(63);  // a note, then 63 rows
    w.text("GDM SAMPLE", 32)
        .text("SAMPLE.RAW", 12)
        .u8(0)
        .u32le(kSampleBytes)
        .u32le(0)
        .u32le(0)
        .u8(0)
        .u16le(8363)
        .u8(64)
        .u8(8);
    w.text(sampleData());
    return w.bytes();
}

std::string imfModule(std::string_view title, unsigned declaredInstruments) {
    ByteWriter w;
    w.text(title, 32)
        .u16le(1)
        .u16le(1)
        .u16le(declaredInstruments)
        .u16le(1)
        .zeros(8)
        .u8(6)
        .u8(125)
        .u8(64)
        .u8(48)
        .zeros(8)
        .text("IM10");
    for (int c = 0; c < 32; ++c) w.zeros(12).u8(0).u8(0).u8(128).u8(c < 4 ? 0 : 2);
    w.u8(0).fill(255, 0xFF);
    w.u16le(4 + 4 + 63).u16le(64).u8(0x20).u8(0x40).u8(1).u8(0).zeros(63);
    w.text("IMF INSTRUMENT", 32).zeros(120 + 8 + 192 + 24).u16le(0).u16le(1).text("II10");
    w.text("SAMPLE.RAW", 13)
        .zeros(3)
        .u32le(kSampleBytes)
        .u32le(0)
        .u32le(0)
        .u32le(8363)
        .u8(64)
        .u8(128)
        .zeros(14)
        .u8(0)
        .zeros(5)
        .u16le(0)
        .u32le(0)
        .text("IS10");
    w.text(sampleData());
    return w.bytes();
}

std::string medModule(std::string_view title, bool statedLength) {
    constexpr std::uint32_t kSong = 52, kBlockArray = kSong + 788, kBlock = kBlockArray + 4;
    constexpr std::uint32_t kSampleArray = kBlock + 2 + 64 * 4 * 3, kSample = kSampleArray + 4;
    constexpr std::uint32_t kExp = kSample + 6 + kSampleBytes, kName = kExp + 80;
    const auto length = static_cast<std::uint32_t>(kName + title.size() + 1);
    ByteWriter w;
    w.text("MMD0")
        .u32be(statedLength ? length : 0)
        .u32be(kSong)
        .u16be(0)
        .u16be(0)
        .u32be(kBlockArray)
        .u8(0)
        .zeros(3)
        .u32be(kSampleArray)
        .u32be(0)
        .u32be(kExp)
        .u32be(0)
        .zeros(11)
        .u8(0);
    w.u16be(0).u16be(0).u8(0).u8(0).u8(64).u8(0).zeros(std::size_t{62} * 8);  // sample 1's settings
    w.u16be(1).u16be(1).zeros(256).u16be(6).u8(0).u8(0x20).u8(0).u8(6).fill(16, 64).u8(64).u8(1);
    w.u32be(kBlock);
    w.u8(4).u8(63).u8(25).u8(0x10).u8(0).zeros(64 * 4 * 3 - 3);  // a note of instrument 1
    w.u32be(kSample);
    w.u32be(kSampleBytes).u16be(0).text(sampleData());
    w.zeros(44).u32be(kName).u32be(static_cast<std::uint32_t>(title.size() + 1)).zeros(80 - 52);
    w.text(title).u8(0);
    return w.bytes();
}

std::string medSynthModule(std::string_view title) {
    constexpr std::uint32_t kSong = 52, kBlockArray = kSong + 788, kBlock = kBlockArray + 4;
    constexpr std::uint32_t kInfo = kBlock + 8 + 64 * 4 * 4, kBlockName = kInfo + 36;
    constexpr std::uint32_t kSampleArray = kBlockName + 6, kExp = kSampleArray + 4;
    constexpr std::uint32_t kName = kExp + 80;
    const auto synth = static_cast<std::uint32_t>((kName + title.size() + 1 + 1) & ~1u);
    constexpr std::uint32_t kWaveAt = 278 + 4, kWaveWords = 16;
    ByteWriter w;
    w.text("MMD1").u32be(0).u32be(kSong).u32be(0).u32be(kBlockArray).u32be(0);
    w.u32be(kSampleArray).u32be(0).u32be(kExp).u32be(0).zeros(12);
    w.u16be(0).u16be(0).u8(0).u8(0).u8(64).u8(0).zeros(std::size_t{62} * 8);  // sample 1's settings
    w.u16be(1).u16be(1).zeros(256).u16be(125).u8(0).u8(0).u8(0).u8(6).fill(16, 64).u8(64).u8(1);
    w.u32be(kBlock);
    // Four tracks of 64 lines; line 0 plays note 25 with instrument 1 in track 0.
    w.u16be(4).u16be(63).u32be(kInfo).u8(25).u8(1).u8(0).u8(0).zeros(64 * 4 * 4 - 4);
    w.u32be(0).u32be(kBlockName).u32be(6).u32be(0).u32be(0).zeros(16).text("intro").u8(0);
    w.u32be(synth);
    w.zeros(44).u32be(kName).u32be(static_cast<std::uint32_t>(title.size() + 1)).zeros(80 - 52);
    w.text(title).u8(0).padTo(synth);
    // The synthetic instrument: decay, loop, table lengths and speeds, one waveform; its volume
    // table holds 64 and ends, its waveform table plays waveform 0 and ends.
    w.u32be(kWaveAt + 2 + 2 * kWaveWords).u16be(0xFFFF).u8(0).zeros(3).u16be(0).u16be(kWaveWords);
    w.u16be(2).u16be(2).u8(1).u8(1).u16be(1);
    w.u8(64).u8(0xFF).zeros(126).u8(0).u8(0xFF).zeros(126).u32be(kWaveAt);
    w.u16be(kWaveWords);
    for (unsigned i = 0; i < 2 * kWaveWords; ++i) w.u8(i < kWaveWords ? 0x40 : 0xC0);
    return w.bytes();
}

std::string unrealIndex(long value) {
    unsigned long v =
        value < 0 ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    ByteWriter w;
    unsigned first = (value < 0 ? 0x80 : 0) | (v & 0x3F);
    v >>= 6;
    w.u8(first | (v ? 0x40 : 0));
    while (v) {
        const unsigned b = v & 0x7F;
        v >>= 7;
        w.u8(b | (v ? 0x80 : 0));
    }
    return w.bytes();
}

namespace {

// Names: 0 None, 1 Core, 2 Class, 3 Music, 4 Engine, 5 Package, 6 the export's name.
constexpr std::size_t kUmxHeader = 64;

std::string umxNames(std::string_view name) {
    ByteWriter w;
    for (std::string_view n : {std::string_view("None"), std::string_view("Core"),
                               std::string_view("Class"), std::string_view("Music"),
                               std::string_view("Engine"), std::string_view("Package"), name}) {
        w.text(unrealIndex(static_cast<long>(n.size() + 1))).text(n).u8(0).u32le(0x04070010);
    }
    return w.bytes();
}

std::string umxObjectPrefix(std::size_t moduleSize) {
    // Property list "None", then the format's name index and a 4-byte field, then the size.
    return unrealIndex(0) + unrealIndex(0) + std::string(4, '\0') +
           unrealIndex(static_cast<long>(moduleSize));
}

}  // namespace

std::size_t umxModuleOffset(const std::string& module, std::string_view name) {
    return kUmxHeader + umxNames(name).size() + umxObjectPrefix(module.size()).size();
}

std::string umxPackage(const std::string& module, std::string_view name) {
    const std::string names = umxNames(name);
    const std::string object = umxObjectPrefix(module.size()) + module;
    const std::size_t objectAt = kUmxHeader + names.size();
    const std::size_t importAt = objectAt + object.size();
    ByteWriter imports;
    imports.text(unrealIndex(1)).text(unrealIndex(2)).u32le(0).text(unrealIndex(3));  // Music
    imports.text(unrealIndex(1)).text(unrealIndex(5)).u32le(0).text(unrealIndex(4));  // Engine
    const std::size_t exportAt = importAt + imports.size();
    ByteWriter exports;
    exports.text(unrealIndex(-1))
        .text(unrealIndex(0))
        .u32le(0)
        .text(unrealIndex(6))
        .u32le(0x00070004)
        .text(unrealIndex(static_cast<long>(object.size())))
        .text(unrealIndex(static_cast<long>(objectAt)));
    ByteWriter w;
    w.text("\xC1\x83\x2A\x9E").u16le(69).u16le(0).u32le(1);
    w.u32le(7).u32le(static_cast<std::uint32_t>(kUmxHeader));
    w.u32le(1).u32le(static_cast<std::uint32_t>(exportAt));
    w.u32le(2).u32le(static_cast<std::uint32_t>(importAt));
    w.zeros(16).u32le(1).u32le(1).u32le(7);  // GUID, one generation
    w.padTo(kUmxHeader).text(names).text(object).text(imports.bytes()).text(exports.bytes());
    return w.bytes();
}

namespace {

// Written out bit by bit, apart from the library's table-driven one, so each checks the other.
std::uint32_t bitwiseCrc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& data) {
    ByteWriter w;
    w.u8(0x78).u8(0x01);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        w.u8(last ? 1 : 0)
            .u16le(static_cast<unsigned>(n))
            .u16le(static_cast<unsigned>(~n & 0xFFFF));
        w.text(data.substr(at, n));
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (const char ch : data) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    w.u32be(b << 16 | a);
    return w.bytes();
}

}  // namespace

std::string j2bModule(std::string_view title) {
    ByteWriter riff;
    riff.text("AMFF");
    chunkLe(riff, "MAIN",
            ByteWriter()
                .text(title, 64)
                .u8(0)
                .u8(4)
                .u8(6)
                .u8(125)
                .u16le(0x71 * 16)
                .u16le(0x358 * 16)
                .u8(64)
                .u8(0x20)
                .u8(0x60)
                .u8(0x60)
                .u8(0x20)
                .bytes());
    chunkLe(riff, "ORDR", ByteWriter().u8(0).u8(0).bytes());
    ByteWriter rows;
    rows.u8(63).zeros(64);
    chunkLe(riff, "PATT",
            ByteWriter()
                .u8(0)
                .u32le(static_cast<std::uint32_t>(rows.size()))
                .text(rows.bytes())
                .bytes());
    ByteWriter am;
    am.text("RIFF").u32le(static_cast<std::uint32_t>(riff.size())).text(riff.bytes());
    const std::string packed = zlibStored(am.bytes());
    ByteWriter w;
    w.text("MUSE")
        .text("\xDE\xAD\xBA\xBE")
        .u32le(static_cast<std::uint32_t>(24 + packed.size()))
        .u32le(bitwiseCrc32(packed))
        .u32le(static_cast<std::uint32_t>(packed.size()))
        .u32le(static_cast<std::uint32_t>(am.size()));
    w.text(packed);
    return w.bytes();
}

namespace {

// Packs bytes in the MO3 scheme the way its decoder reads them: control bits eight to a byte,
// each control byte placed where the decoder needs its first bit, whole bytes in between.
class Mo3Packer {
  public:
    explicit Mo3Packer(char first) { out_ += first; }
    void literal(char b) {
        bit(0);
        out_ += b;
    }
    // A copy of `length` bytes from `distance` back; `again` reuses the previous distance.
    void copy(unsigned distance, unsigned length, bool again) {
        bit(1);
        unsigned extra = 0;
        if (again) {
            gamma(2);
        } else {
            const unsigned x = distance - 1;
            gamma((x >> 8) + 3);
            out_ += static_cast<char>(x & 0xFF);
            extra = 1 + (distance > 1280 ? 1 : 0) + (distance > 32000 ? 1 : 0);
        }
        const unsigned field = length - extra;
        if (field >= 1 && field <= 3) {
            bit(field >> 1);
            bit(field & 1);
        } else {
            bit(0);
            bit(0);
            gamma(field - 2);
        }
    }
    [[nodiscard]] const std::string& bytes() const { return out_; }

  private:
    void bit(unsigned b) {
        if (left_ == 0) {
            control_ = out_.size();
            out_ += '\0';
            left_ = 8;
        }
        --left_;
        if (b) out_[control_] = static_cast<char>(out_[control_] | (1 << left_));
    }
    // The bits of `value` after its leading 1, each followed by whether another comes.
    void gamma(unsigned value) {
        int top = 31;
        while (!(value >> top & 1)) --top;
        for (int i = top - 1; i >= 0; --i) {
            bit(value >> i & 1);
            bit(i > 0 ? 1 : 0);
        }
    }

    std::string out_;
    std::size_t control_ = 0;
    unsigned left_ = 0;
};

// The MO3 file around `music`, whose channel volumes and pannings (64 bytes each) start at
// `runs`: its music data packed as literals, but each 64-byte run as its first byte and a copy
// of the byte before (once with the distance given, once with it reused), and the 256 zeros
// after the 16 that follow the pannings as a copy from 16 bytes back; then `samples`.
std::string mo3File(const std::string& music, std::size_t runs, unsigned version,
                    const std::string& samples) {
    Mo3Packer packer(music[0]);
    for (std::size_t at = 1; at < music.size();) {
        if (at == runs || at == runs + 64) {
            packer.literal(music[at]);
            packer.copy(1, 63, at != runs);
            at += 64;
        } else if (at == runs + 128 + 16) {
            packer.copy(16, 256, false);  // the macros' zeros, overlapping the 16 just before
            at += 256;
        } else {
            packer.literal(music[at++]);
        }
    }
    ByteWriter w;
    w.text("MO3").u8(version).u32le(static_cast<std::uint32_t>(music.size()));
    if (version >= 5) w.u32le(static_cast<std::uint32_t>(packer.bytes().size()));
    w.text(packer.bytes()).text(samples);
    return w.bytes();
}

// The music data's header of a 4-channel S3M; where its channel volumes begin.
std::size_t mo3MusicHeader(ByteWriter& music, std::string_view title, unsigned patterns,
                           unsigned samples) {
    music.text(title).u8(0).u8(0);  // title, empty message
    music.u8(4).u16le(patterns).u16le(0).u16le(patterns).u16le(1).u16le(0).u16le(samples);
    music.u8(6).u8(125).u32le(0x20002).u8(64).u8(128).u8(0);
    const std::size_t runs = music.size();  // channel volumes, then pannings: 64 bytes each
    music.fill(64, 64).fill(64, 0x80).zeros(16 + 256);
    return runs;
}

}  // namespace

std::string mo3Module(std::string_view title, unsigned version) {
    ByteWriter music;
    const std::size_t runs = mo3MusicHeader(music, title, 1, 1);
    music.u8(0);                                          // order list
    music.u16le(0).u16le(0).u16le(0).u16le(0).u16le(64);  // track of each channel; rows
    music.u32le(1).u8(0);                                 // the one (empty) track
    music.text("MO3 SAMPLE").u8(0);                       // a sample: name, file name from 5 on
    if (version >= 5) music.u8(0);
    music.u32le(8363).u8(0).u8(64).u16le(0xFFFF).u32le(kSampleBytes).u32le(0).u32le(0);
    music.u16le(0).zeros(4).u8(64).u32le(0).u32le(0).u32le(0).u16le(0);  // plain 8-bit PCM
    return mo3File(music.bytes(), runs, version, sampleData());
}

std::string mo3PackedSamplesModule(std::string_view title) {
    constexpr std::uint32_t kPacked = 300;
    ByteWriter music;
    const std::size_t runs = mo3MusicHeader(music, title, 2, 2);
    music.u8(0).u8(1);                               // order list
    for (int p = 0; p < 2; ++p) music.zeros(4 * 2);  // both patterns: the one track in each channel
    music.u16le(64).u16le(64);                       // rows
    music.u32le(1).u8(0);                            // the one (empty) track
    // Sample 1: 250 frames of plain 16-bit stereo (1000 bytes); sample 2: 1000 frames packed
    // with deltas into 300 bytes.
    for (unsigned i = 0; i < 2; ++i) {
        music.text(i == 0 ? "MO3 STEREO" : "MO3 PACKED").u8(0).u8(0);  // name, file name
        music.u32le(8363).u8(0).u8(64).u16le(0xFFFF).u32le(i == 0 ? 250 : 1000).u32le(0).u32le(0);
        music.u16le(i == 0 ? 0x0401 : 0x2000).zeros(4).u8(64).u32le(0).u32le(0);
        music.u32le(i == 0 ? 0 : kPacked).u16le(0);
    }
    std::string samples;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 250; ++i) samples += std::string{'\0', (i / 8) % 2 ? '\xC0' : '\x40'};
    samples += std::string(kPacked, '\x55');
    return mo3File(music.bytes(), runs, 5, samples);
}

}  // namespace fixtures
