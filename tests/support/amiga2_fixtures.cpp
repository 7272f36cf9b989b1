#include "support/amiga2_fixtures.hpp"

#include <vector>

#include "support/byte_writer.hpp"
#include "support/module_fixtures.hpp"

namespace fixtures {

std::string emodModule(std::string_view title, bool twoPatterns) {
    struct Pattern {
        unsigned number, rows;
    };
    const std::vector<Pattern> patterns =
        twoPatterns ? std::vector<Pattern>{{0, 64}, {5, 32}} : std::vector<Pattern>{{0, 64}};
    const std::vector<unsigned> sampleWords =
        twoPatterns ? std::vector<unsigned>{16, 9} : std::vector<unsigned>{16};
    ByteWriter emic;
    emic.u16be(1).text(title, 20).text("COMPOSER", 20).u8(125).u8(sampleWords.size());
    for (std::size_t i = 0; i < sampleWords.size(); ++i)
        emic.u8(i + 1)
            .u8(64)
            .u16be(sampleWords[i])
            .text("SAMPLE", 20)
            .u8(0)
            .u8(0)
            .u16be(0)
            .u16be(1)
            .u32be(0);
    emic.u8(0).u8(patterns.size());
    for (const Pattern& p : patterns) emic.u8(p.number).u8(p.rows - 1).text("PATTERN", 20).u32be(0);
    emic.u8(patterns.size());
    for (const Pattern& p : patterns) emic.u8(p.number);

    ByteWriter patt;
    for (const Pattern& p : patterns)
        for (unsigned row = 0; row < p.rows; ++row)
            for (unsigned channel = 0; channel < 4; ++channel) {
                // Sample 1, note 12, no effect, on the first row of channel 1.
                if (row == 0 && channel == 0)
                    patt.u8(1).u8(12).u8(0).u8(0);
                else
                    patt.u32be(0);
            }
    ByteWriter smp;
    for (const unsigned words : sampleWords)
        for (unsigned i = 0; i < words * 2; ++i) smp.u8(i * 16);
    // An odd 8SMP: one pad byte keeps the FORM even.
    if (twoPatterns) smp.u8(0x40);

    ByteWriter body;
    body.text("EMOD").text("EMIC").u32be(emic.size()).text(emic.bytes());
    body.text("PATT").u32be(patt.size()).text(patt.bytes());
    body.text("8SMP").u32be(smp.size()).text(smp.bytes());
    if (body.size() % 2 != 0) body.u8(0);
    ByteWriter out;
    out.text("FORM").u32be(body.size()).text(body.bytes());
    return out.bytes();
}

std::string pt36Module(std::string_view title, bool comment, bool headerInPtdtSize) {
    const std::string mod = modModule("PTDT MODULE");
    ByteWriter body;
    body.text("MODL");
    // VERS: its size counts its header and "MODL".
    body.text("VERS").u32be(8 + 4 + 10).u32be(0).text("PT3.6", 6);
    ByteWriter info;
    info.text(title, 32).u16be(31).u16be(1).u16be(1).u16be(64).u16be(125).u16be(0);
    info.u16be(21).u16be(12).u16be(126).u16be(12).u16be(0).u16be(0);  // date 21.12.2026
    info.u16be(0).u16be(0).u16be(4).u16be(0);                         // playing time
    body.text("INFO").u32be(8 + info.size()).text(info.bytes());
    if (comment) {
        const std::string text = "UNNAMED AUTHOR";
        body.text("CMNT").u32be(8 + 32).text(text, 32);
    }
    body.text("PTDT").u32be(mod.size() + (headerInPtdtSize ? 8 : 0)).text(mod);
    ByteWriter out;
    out.text("FORM").u32be(body.size()).text(body.bytes());
    return out.bytes();
}

}  // namespace fixtures

namespace fixtures {

std::string med2Module() {
    ByteWriter b;
    b.text("MED\x02");
    b.text("", 40).text("SQUARE", 40);
    for (int i = 2; i < 32; ++i) b.text("", 40);
    b.u8(0).u8(64).zeros(30);      // volumes
    b.zeros(64).zeros(64);         // loop starts and lengths
    b.u16be(1).zeros(100);         // one pattern, the orders
    b.u16be(1).u16be(32);          // song length, tempo
    b.u16be(0).u16be(6).u32be(0);  // flags, sliding, jump mask
    b.zeros(16);                   // colours
    // The pattern: period 428 with instrument 1 in channel 1 of row 0.
    b.u32be(0).u16be(428).u8(0x10).u8(0).zeros(64 * 4 * 4 - 4);
    return b.bytes();
}

std::string med3Module() {
    ByteWriter b;
    b.text("MED\x03");
    // Names, each ending with its NUL; the sample is instrument 2, which the cells call 1.
    b.u8(0).text("SQUARE").u8(0);
    for (int i = 2; i < 32; ++i) b.u8(0);
    b.u32be(0x40000000).u8(64);  // volumes
    b.u32be(0).u32be(0);         // loop starts, loop lengths
    b.u16be(1).u16be(1).u8(0);   // patterns, song length, orders
    b.u16be(6).u8(0).u8(0).u16be(0).u32be(0).zeros(16);
    b.u32be(0).u32be(0);  // MIDI channels and programs
    // Pattern: 4 tracks, only the first line mask stored (row 0), then the packed cells: the
    // channel mask nibble, note 0x0D, instrument nibble 1.
    b.u8(4).u8(0xE0).u16be(2).u32be(0x80000000).u8(0x80).u8(0xD1);
    b.u32be(0x40000000).u32be(512).u16be(0);
    for (int i = 0; i < 512; ++i) b.u8(i % 64 < 32 ? 0x40 : 0xC0);
    return b.bytes();
}

std::string med4Module(bool versionChunk) {
    ByteWriter b;
    b.text("MED\x04");
    b.u8(0x80).u8(0x80);  // one mask byte: instrument 1
    // Instrument 1: no loop, no extra bytes, no transpose; its name and volume.
    b.u8(0x4F).u8(6).text("SQUARE").u8(64);
    b.u16be(1).u16be(1).u8(0);           // patterns, song length, orders
    b.u16be(6).u8(0).u8(0x20).u16be(6);  // tempo, transpose, flags, speed
    b.zeros(20).fill(16, 64).u8(64);     // track volumes, master volume
    // Pattern: control block (4 channels, 64 rows, packed size 2, the control byte, the first
    // line mask), then channel mask nibble 8, note 0x0D, instrument 1.
    b.u8(9).u8(4).u8(63).u16be(2).u8(0x15).u32be(0x80000000).u8(0x80).u8(0xD1);
    b.u32be(0x40000000).u32be(0);  // instrument 1 stored
    b.u32be(512).u16be(0);
    for (int i = 0; i < 512; ++i) b.u8(i % 64 < 32 ? 0x40 : 0xC0);
    if (versionChunk) b.text("MEDV").u32be(4).u32be(0x0300);
    return b.bytes();
}

}  // namespace fixtures

namespace fixtures {

std::string mgtModule(std::string_view title) {
    constexpr unsigned kSong = 58, kOrders = 112, kInstruments = 114, kPatterns = 194,
                       kTrackTable = 204, kTrack = 212, kSamples = 233, kSampleLength = 512;
    ByteWriter b;
    b.text("MGT").u8(0x11).text("\xBDMCS");
    b.u16be(4).u16be(1).u16be(1).u16be(1).u16be(2).u16be(1).u16be(0).u32be(0);
    b.u32be(kSong).u32be(kOrders).u32be(kInstruments).u32be(kPatterns).u32be(kTrackTable);
    b.u32be(kSamples).u32be(kSampleLength).u32be(64 * 5);
    // Song: title, the order list's offset, length 1, restart 0, tempo 125, speed 6, volumes,
    // one pan per channel.
    b.text(title, 32).u32be(kOrders).u16be(1).u16be(0).u8(125).u8(6).u16be(0x400).u8(64).u8(64);
    b.u16be(0).u16be(0).u16be(0).u16be(0);
    b.u16be(0);  // the order list
    // The instrument: name, data offset, length, loop start and length, c2spd 8363, volume.
    b.text("SQUARE", 32).u32be(kSamples).u32be(kSampleLength).u32be(0).u32be(0).u32be(0).u32be(0);
    b.u32be(8363).u16be(64 << 4).u8(64).u8(64).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16be(0);
    b.u32be(0).u32be(0);
    // The pattern: 64 rows, track 1 in channel 1 (stored as 2), the empty track elsewhere.
    b.u16be(64).u16be(2).u16be(1).u16be(1).u16be(1);
    b.u32be(0).u32be(kTrack);  // the track table
    // Track 1: 64 rows; note 49 and instrument 1 on row 0, then empty events every 4 rows.
    b.u16be(64).u8(0x0C).u8(49).u8(1);
    for (int i = 0; i < 15; ++i) b.u8(0x03);
    b.u8(0x02);
    for (unsigned i = 0; i < kSampleLength; ++i) b.u8(i % 64 < 32 ? 0x40 : 0xC0);
    return b.bytes();
}

}  // namespace fixtures

namespace fixtures {

std::string symmodModule(bool pro) {
    const auto value = [](ByteWriter& b, std::int32_t type, std::uint32_t v) {
        b.u32be(static_cast<std::uint32_t>(type)).u32be(v);
    };
    const auto part = [](ByteWriter& b, std::int32_t type, const std::string& data) {
        b.u32be(static_cast<std::uint32_t>(type)).u32be(data.size()).text(data);
    };
    // An event: command (0 plays a note), note (-1 for none), volume, instrument.
    const std::string note("\x00\x18\x64\x00", 4), none("\x00\xFF\x00\x00", 4);
    std::string events = note;
    for (int i = 1; i < 4 * 64; ++i) events += none;
    if (pro) {
        // Runs: the note as it is, then the empty event 255 times.
        ByteWriter packed;
        packed.text("PACK\xFF\xFF").u32be(events.size()).u8(0).u8(4).text(note);
        packed.u8(1).u8(255).text(none).u8(0xFF);
        events = packed.bytes();
    }
    ByteWriter position;
    position.zeros(4).u16be(1).u16be(0).u16be(0).u16be(0).u16be(64).u16be(6).u16be(0).u16be(0);
    position.zeros(12);
    ByteWriter sequence;
    sequence.u16be(0).u16be(1).u16be(0).u16be(0).u16be(0).zeros(6);
    ByteWriter instrument;
    instrument.text("SQUARE", 128).u8(0).zeros(5).u8(100).padTo(256);
    ByteWriter sample;
    for (int i = 0; i < 512; ++i) {
        const unsigned level = i % 64 < 32 ? 0x40 : 0xC0;
        // Delta-coded: each byte the step from the one before.
        const unsigned step = i == 0 ? level : i % 32 == 0 ? 0x80 : 0;
        sample.u8(pro ? step : level);
    }

    ByteWriter b;
    b.text("SymM").u32be(1);
    value(b, -1, 4);
    value(b, -2, 64);
    value(b, -5, 4);
    value(b, -6, 100);
    value(b, -4, 1);
    if (pro) value(b, 10, 5000);
    part(b, -10, position.bytes());
    part(b, -13, events);
    part(b, -14, instrument.bytes());
    part(b, -15, sequence.bytes());
    part(b, pro ? -17 : -11, sample.bytes());
    return b.bytes();
}

}  // namespace fixtures

namespace fixtures {

std::string musxModule(std::string_view title, bool twoPatterns) {
    const auto chunk = [](ByteWriter& b, std::string_view id, const std::string& body) {
        b.text(id).u32le(body.size()).text(body);
    };
    const auto word = [](std::uint32_t v) { return ByteWriter().u32le(v).bytes(); };
    const unsigned patterns = twoPatterns ? 2 : 1;
    ByteWriter b;
    b.text("MUSX").u32le(0);
    chunk(b, "TINF", std::string("\x92\x19\x06\x01", 4));  // BCD date
    chunk(b, "MVOX", word(4));
    chunk(b, "STER", std::string("\x01\x07\x07\x01\x04\x04\x04\x04", 8));
    chunk(b, "MNAM", ByteWriter().text(title, 32).bytes());
    chunk(b, "ANAM", ByteWriter().text("AUTHOR", 32).bytes());
    chunk(b, "MLEN", word(patterns));
    chunk(b, "PNUM", word(patterns));
    ByteWriter rows;
    rows.u8(64).u8(twoPatterns ? 32 : 64).fill(62, 64);
    chunk(b, "PLEN", rows.bytes());
    ByteWriter orders;
    orders.u8(0).u8(twoPatterns ? 1 : 0).zeros(126);
    chunk(b, "SEQU", orders.bytes());
    for (unsigned p = 0; p < patterns; ++p) {
        // Events: effect parameter, effect, sample, note; sample 1 at note 25 in channel 1.
        ByteWriter cells;
        cells.u8(0).u8(0).u8(1).u8(25).zeros((p == 0 ? 64 : 32) * 4 * 4 - 4);
        chunk(b, "PATT", cells.bytes());
    }
    ByteWriter sample;
    for (int i = 0; i < 512; ++i) sample.u8(i % 64 < 32 ? 0x60 : 0x61);  // VIDC log bytes
    ByteWriter samp;
    chunk(samp, "SNAM", ByteWriter().text("SQUARE", 20).bytes());
    chunk(samp, "SVOL", word(0xFF));
    chunk(samp, "SLEN", word(512));
    chunk(samp, "ROFS", word(0));
    chunk(samp, "RLEN", word(0));
    chunk(samp, "SDAT", sample.bytes());
    chunk(b, "SAMP", samp.bytes());
    std::string out = b.bytes();
    // The size after "MUSX": the rest of the module.
    const std::uint32_t rest = out.size() - 8;
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(rest >> (8 * i));
    return out;
}

}  // namespace fixtures

namespace fixtures {

std::string fuchsModule(std::string_view title, bool twoPatterns) {
    const unsigned patterns = twoPatterns ? 2 : 1;
    const std::vector<unsigned> sizes =
        twoPatterns ? std::vector<unsigned>{512, 256} : std::vector<unsigned>{512};
    ByteWriter b;
    b.text(title, 10);
    b.u32be(twoPatterns ? 768 : 512);
    for (unsigned i = 0; i < 16; ++i) b.u16be(i < sizes.size() ? sizes[i] : 0);
    for (unsigned i = 0; i < 16; ++i) b.u16be(i < sizes.size() ? 64 : 0);
    for (unsigned i = 0; i < 16; ++i) b.u16be(twoPatterns && i == 1 ? 128 : 0);  // loop starts
    b.u16be(patterns);
    for (unsigned i = 0; i < 40; ++i) b.u16be(i < patterns ? i : 0);
    b.text("SONG").u32be(patterns * 1024);
    for (unsigned p = 0; p < patterns; ++p) {
        // Sample p + 1 at period 428 in channel 1 of row 0, as ProTracker stores a cell.
        b.u8(0x01).u8(0xAC).u8((p + 1) << 4).u8(0).zeros(1024 - 4);
    }
    b.text("INST");
    for (const unsigned size : sizes)
        for (unsigned i = 0; i < size; ++i) b.u8(i % 64 < 32 ? 0x40 : 0xC0);
    return b.bytes();
}

}  // namespace fixtures
