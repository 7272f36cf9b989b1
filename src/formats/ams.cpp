// AMS, in the two layouts of its two trackers; every size is stored, so both end exactly.
//
// Extreme's Tracker ("Extreme" at 0): an 18-byte header (version, channel configuration, sample,
// pattern and order counts, the size of extra bytes that follow it), 17 bytes per sample (length,
// loop, volume, flags: 16-bit, packed), the song name, the sample, channel and pattern names (a
// length byte each), the packed song message (a 16-bit size), the order list (16 bits each), the
// patterns (a 32-bit size each), then the samples' data.
//
// Velvet Studio ("AMShdr\x1A" at 0): the song name (a length byte), a 7-byte header (version,
// instrument, pattern and order counts), tempo and flags (8 bytes from version 2.02 on, 3
// before), the instruments (name, sample count; with samples: the keyboard map, three envelopes
// of 3 bytes a point, the shadow instrument, then name and 20-byte header of each sample), the
// composer, 32 channel names, the packed description (its size stored with it), the order list,
// the patterns (a 32-bit size each), then the data of the samples of instruments that shadow no
// other, in order.
//
// A sample's data is its length in frames (two bytes each when 16-bit), or when packed a 9-byte
// header holding the packed size, then that many bytes. The module ends after the last sample.
#include <string>
#include <string_view>
#include <vector>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct ExtremeHeader : Layout<18> {
    static constexpr auto signature = tag(0, "Extreme");
    static constexpr auto versionLow = u8(7), versionHigh = u8(8), channelConfig = u8(9),
                          samples = u8(10);
    static constexpr auto patterns = u16le(11), orders = u16le(13), extraSize = u16le(16);
};

struct ExtremeSample : Layout<17> {
    static constexpr auto length = u32le(0);
    static constexpr auto volume = u8(15),
                          flags = u8(16);  // flags: 0x80 or 0x04 16-bit, 0x03 packed
};

struct VelvetSignature : Layout<8> {
    static constexpr auto signature = tag(0, std::string_view("AMShdr\x1A", 7));
    static constexpr auto nameLength = u8(7);
};

// After the song name.
struct VelvetHeader : Layout<7> {
    static constexpr auto versionLow = u8(0), versionHigh = u8(1), instruments = u8(2);
    static constexpr auto patterns = u16le(3), orders = u16le(5);
};

struct VelvetEnvelope : Layout<5> {
    static constexpr auto points = u8(4);  // 3 bytes each follow
};

struct VelvetInstrument : Layout<5> {
    static constexpr auto shadow = u8(0);  // the instrument whose sample data this one uses
};

struct VelvetSample : Layout<20> {
    static constexpr auto length = u32le(0);
    static constexpr auto volume = u8(18), flags = u8(19);  // flags: 0x04 16-bit, 0x03 packed
};

struct VelvetDescription : Layout<11> {
    static constexpr auto packedSize = u32le(0);  // this header included
};

// Before the bytes of a packed sample.
struct PackedSample : Layout<9> {
    static constexpr auto packedSize = u32le(4);  // after the unpacked size
};

constexpr unsigned kMaxPatterns = 1024, kMaxEnvelopePoints = 64, kVelvetChannels = 32;
// Far above what a DOS tracker stored; a bound on garbage.
constexpr std::uint32_t kMaxSampleLength = 16u << 20, kMaxPatternSize = 256u << 10,
                        kMaxDescription = 1u << 20;

struct SampleData {
    std::uint64_t bytes = 0;  // unpacked
    bool packed = false;
};

// A cursor over the names and headers of variable size.
struct Walk {
    Walk(const Source& source, std::uint64_t start, std::uint64_t at) : c(source, start, at) {}
    Cursor c;
    // A string of a length byte and that many bytes; its text.
    std::string text(const Source& source, std::uint64_t start) {
        const unsigned n = c.u8();
        const Block b(source, start, c.offset(), n);
        c.skip(n);
        return b.text(0, n);
    }
    void skipText() { c.skip(c.u8()); }
};

std::string sampleName(unsigned i) {
    return "sample " + std::to_string(i + 1);
}

// The patterns, each a 32-bit size and its bytes, then the samples' data: the module's end, or
// the reason it is implausible. `fieldsEnd` is the end of the last size field read.
Examination patternsAndSamples(const Source& source, std::uint64_t start, Cursor& c,
                               unsigned patterns, const std::vector<SampleData>& samples,
                               std::string title) {
    std::uint64_t fieldsEnd = c.offset();
    for (unsigned p = 0; p < patterns && !source.cut(); ++p) {
        const std::uint32_t size = c.u32le();
        fieldsEnd = c.offset();
        if (auto r =
                requireRange("pattern " + std::to_string(p) + " size", size, 0, kMaxPatternSize))
            return implausible(*r, std::move(title));
        c.skip(size);
    }
    std::uint64_t end = c.offset();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SampleData& s = samples[i];
        if (s.bytes == 0) continue;
        if (!s.packed) {
            end += s.bytes;
            continue;
        }
        const Block h(source, start, end, PackedSample::size);
        const std::uint32_t packed = h.get(PackedSample::packedSize);
        fieldsEnd = end + PackedSample::size;
        // The packing doubles a byte at most (the escape byte stored as itself).
        if (auto r = requireRange(sampleName(static_cast<unsigned>(i)) + " packed size", packed, 0,
                                  2 * s.bytes + 16))
            return implausible(*r, std::move(title));
        end += PackedSample::size + packed;
    }
    // Sizes read past the input's end read as zero: the length is then a minimum.
    return measured(source, start, end, std::move(title),
                    pastEnd(source, start, 0, fieldsEnd) ? Bound::AtLeast : Bound::Known);
}

Examination examineExtreme(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, ExtremeHeader::size);
    if (h.get(ExtremeHeader::versionHigh) != 1)
        return implausible("version " + std::to_string(h.get(ExtremeHeader::versionHigh)) + "." +
                           std::to_string(h.get(ExtremeHeader::versionLow)) + " is not 1.x");
    const unsigned samples = h.get(ExtremeHeader::samples),
                   patterns = h.get(ExtremeHeader::patterns), orders = h.get(ExtremeHeader::orders),
                   channels = (h.get(ExtremeHeader::channelConfig) & 0x1F) + 1;
    if (auto r = requireRange("pattern count", patterns, 1, kMaxPatterns)) return implausible(*r);
    if (orders == 0) return implausible("song length 0");

    const std::uint64_t table = ExtremeHeader::size + h.get(ExtremeHeader::extraSize);
    const Block t(source, start, table, samples * ExtremeSample::size);
    std::vector<SampleData> data;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * ExtremeSample::size;
        const std::uint32_t length = t.get(ExtremeSample::length, at);
        if (auto r = requireRange(sampleName(i) + " length", length, 0, kMaxSampleLength))
            return implausible(*r);
        if (auto r =
                requireRange(sampleName(i) + " volume", t.get(ExtremeSample::volume, at), 0, 127))
            return implausible(*r);
        const unsigned flags = t.get(ExtremeSample::flags, at);
        data.push_back({std::uint64_t{length} * ((flags & 0x84) != 0 ? 2 : 1), (flags & 3) != 0});
    }
    Walk w(source, start, table + std::uint64_t{samples} * ExtremeSample::size);
    std::string title = cleanTitle(w.text(source, start));
    for (unsigned i = 0; i < samples + channels + patterns; ++i) w.skipText();
    w.c.skip(w.c.u16le());                // the packed song message
    w.c.skip(std::uint64_t{orders} * 2);  // the order list
    return patternsAndSamples(source, start, w.c, patterns, data, std::move(title));
}

Examination examineVelvet(const Source& source, std::uint64_t start) {
    const unsigned nameLength =
        Block(source, start, 0, VelvetSignature::size).get(VelvetSignature::nameLength);
    std::string title =
        cleanTitle(Block(source, start, VelvetSignature::size, nameLength).text(0, nameLength));
    const std::uint64_t headerAt = VelvetSignature::size + nameLength;
    const Block h(source, start, headerAt, VelvetHeader::size);
    const unsigned major = h.get(VelvetHeader::versionHigh),
                   minor = h.get(VelvetHeader::versionLow);
    if (major != 2 || minor > 2)
        return implausible(
            "version " + std::to_string(major) + "." + std::to_string(minor) + " is not 2.0-2.2",
            std::move(title));
    const unsigned instruments = h.get(VelvetHeader::instruments),
                   patterns = h.get(VelvetHeader::patterns), orders = h.get(VelvetHeader::orders);
    if (auto r = requireRange("pattern count", patterns, 1, kMaxPatterns))
        return implausible(*r, std::move(title));
    if (orders == 0) return implausible("song length 0", std::move(title));

    // Tempo, speed, the editor's defaults and the flags.
    Walk w(source, start, headerAt + VelvetHeader::size + (minor >= 2 ? 8 : 3));
    std::vector<SampleData> data;
    for (unsigned i = 0; i < instruments && !source.cut(); ++i) {
        w.skipText();
        const unsigned count = w.c.u8();
        if (count == 0) continue;
        w.c.skip(minor == 0 ? 96 : 120);  // the keyboard map
        for (int e = 0; e < 3; ++e) {
            const unsigned points = Block(source, start, w.c.offset(), VelvetEnvelope::size)
                                        .get(VelvetEnvelope::points);
            if (auto r = requireRange("instrument " + std::to_string(i + 1) + " envelope points",
                                      points, 0, kMaxEnvelopePoints))
                return implausible(*r, std::move(title));
            w.c.skip(VelvetEnvelope::size + std::size_t{3} * points);
        }
        const bool shadow = Block(source, start, w.c.offset(), VelvetInstrument::size)
                                .get(VelvetInstrument::shadow) != 0;
        w.c.skip(VelvetInstrument::size);
        for (unsigned s = 0; s < count; ++s) {
            w.skipText();
            const Block b(source, start, w.c.offset(), VelvetSample::size);
            w.c.skip(VelvetSample::size);
            const auto n = static_cast<unsigned>(data.size());
            const std::uint32_t length = b.get(VelvetSample::length);
            if (auto r = requireRange(sampleName(n) + " length", length, 0, kMaxSampleLength))
                return implausible(*r, std::move(title));
            if (auto r =
                    requireRange(sampleName(n) + " volume", b.get(VelvetSample::volume), 0, 127))
                return implausible(*r, std::move(title));
            const unsigned flags = b.get(VelvetSample::flags);
            // A shadow instrument's samples play another one's data: they store none.
            data.push_back({shadow ? 0 : std::uint64_t{length} * ((flags & 4) != 0 ? 2 : 1),
                            (flags & 3) != 0});
        }
    }
    w.skipText();  // the composer
    for (unsigned i = 0; i < kVelvetChannels; ++i) w.skipText();
    const std::uint32_t description = Block(source, start, w.c.offset(), VelvetDescription::size)
                                          .get(VelvetDescription::packedSize);
    if (description != 0) {
        if (auto r = requireRange("description size", description, VelvetDescription::size,
                                  kMaxDescription))
            return implausible(*r, std::move(title));
        w.c.skip(description);
    } else {
        w.c.skip(VelvetDescription::size);
    }
    w.c.skip(std::uint64_t{orders} * 2);
    return patternsAndSamples(source, start, w.c, patterns, data, std::move(title));
}

}  // namespace

// "Extreme" begins many a line of text: its version byte tells most of those.
bool mayBeAms(const Source& source, std::uint64_t start) {
    if (!peekIs(source, start, 0, "Extreme")) return true;
    const auto b = peek<ExtremeHeader::size>(source, start, 0);
    const unsigned patterns = le16(b, ExtremeHeader::patterns.at);
    return b[ExtremeHeader::versionHigh.at] == 1 && patterns >= 1 && patterns <= kMaxPatterns &&
           le16(b, ExtremeHeader::orders.at) != 0;
}

Examination examineAms(const Source& source, std::uint64_t start) {
    if (Block(source, start, 0, ExtremeHeader::size).has(ExtremeHeader::signature))
        return examineExtreme(source, start);
    if (Block(source, start, 0, VelvetSignature::size).has(VelvetSignature::signature))
        return examineVelvet(source, start);
    return implausible("no \"Extreme\" or \"AMShdr\" signature");
}

}  // namespace formats
