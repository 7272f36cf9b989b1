// DSMI AMF (versions 0.8 to 1.4): a 41-byte header (40 in version 0.8, which has no channel
// count and always 4 channels), channel pannings and tempo by version, per order its track
// numbers, the sample headers (65 bytes; 59 before version 1.0, with 16-bit length and loop
// points, and in the files of one converter that wrote version 1.0 with the older header
// length), the track map, the tracks (a 16-bit event count, a type byte, 3 bytes per event), then
// the sample data, once per sample number.
#include <algorithm>
#include <string>
#include <vector>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct AmfHeader : Layout<41> {
    static constexpr auto signature = tag(0, "AMF");
    static constexpr auto version = u8(3);  // 8 for 0.8 ... 14 for 1.4
    static constexpr auto title = text<32>(4);
    static constexpr auto samples = u8(36), orders = u8(37);
    static constexpr auto tracks = u16le(38);
    static constexpr auto channels = u8(40);  // not in version 0.8
};

struct AmfSample : Layout<65> {
    static constexpr auto type = u8(0);
    static constexpr auto index = u32le(46), length = u32le(50);
    static constexpr auto volume = u8(56);
    static constexpr auto loopStart = u32le(57), loopEnd = u32le(61);
};

// Before version 1.0: length, rate and loop points in 16 bits.
struct AmfOldSample : Layout<59> {
    static constexpr auto type = u8(0);
    static constexpr auto index = u32le(46);
    static constexpr auto length = u16le(50);
    static constexpr auto volume = u8(54);
    static constexpr auto loopStart = u16le(55), loopEnd = u16le(57);
};

constexpr unsigned kFirstVersion = 8, kLastVersion = 14, kMaxVolume = 64;
constexpr std::size_t kHeaderSize = AmfHeader::size, kSampleSize = AmfSample::size,
                      kCompactSampleSize = AmfOldSample::size;

struct SampleFields {
    unsigned type, volume;
    std::uint32_t index, length, loopStart, loopEnd;
};

template <typename Header>
SampleFields fieldsAt(const Block& b, std::size_t at) {
    return {b.get(Header::type, at),   b.get(Header::volume, at),    b.get(Header::index, at),
            b.get(Header::length, at), b.get(Header::loopStart, at), b.get(Header::loopEnd, at)};
}

SampleFields sampleAt(const Block& b, std::size_t at) {
    return fieldsAt<AmfSample>(b, at);
}
SampleFields oldSampleAt(const Block& b, std::size_t at) {
    return fieldsAt<AmfOldSample>(b, at);
}

// Whether the samples read sensibly as 65-byte headers; version 1.0 files that do not were
// written with 59-byte ones.
bool fullHeadersFit(const Block& b, unsigned samples) {
    for (unsigned i = 0; i < samples; ++i) {
        const SampleFields s = sampleAt(b, i * kSampleSize);
        if (s.type > 1 || s.index > samples || s.length > 0x100000 || s.volume > kMaxVolume ||
            s.loopStart > s.length || s.loopEnd > s.length)
            return false;
    }
    return true;
}

}  // namespace

// Three letters make a hit every three bytes of some data: the version byte tells most of them.
bool mayBeAmf(const Source& source, std::uint64_t start) {
    static_assert(AmfHeader::signature.end() == AmfHeader::version.at);
    const auto b = peek<AmfHeader::version.end()>(source, start, 0);
    const unsigned version = b[AmfHeader::version.at];
    return b[0] == 'A' && b[1] == 'M' && b[2] == 'F' && version >= kFirstVersion &&
           version <= kLastVersion;
}

Examination examineAmf(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(AmfHeader::title));
    if (!h.has(AmfHeader::signature)) return implausible("no \"AMF\"", title);
    const unsigned version = h.get(AmfHeader::version);
    if (auto reason = requireRange("version", version, kFirstVersion, kLastVersion))
        return implausible(std::move(*reason), title);
    const unsigned samples = h.get(AmfHeader::samples), orders = h.get(AmfHeader::orders),
                   tracks = h.get(AmfHeader::tracks);
    const unsigned channels = version == 8 ? 4 : h.get(AmfHeader::channels);
    if (auto reason = requireRange("channel count", channels, 1, 32))
        return implausible(std::move(*reason), title);
    if (samples == 0) return implausible("no samples", title);
    if (orders == 0) return implausible("no orders", title);
    if (tracks == 0) return implausible("no tracks", title);

    // Version 0.8 has neither the channel count nor the pannings; 0.9 and 1.0 have 16 pannings.
    std::uint64_t at = version == 8
                           ? kHeaderSize - 1
                           : kHeaderSize + (version >= 12 ? 32 : 16) + (version >= 13 ? 2 : 0);
    const std::size_t orderSize = (version >= 14 ? 2 : 0) + 2 * channels;
    const Block o(source, start, at, orders * orderSize);
    for (unsigned i = 0; i < orders; ++i) {
        const std::size_t row = i * orderSize;
        if (version >= 14)
            if (auto reason = requireRange("rows", o.u16le(row), 1, 256))
                return implausible(withNumber("pattern ", i, " ") + *reason, title);
        for (unsigned c = 0; c < channels; ++c) {
            const unsigned track = o.u16le(row + (version >= 14 ? 2 : 0) + std::size_t{2} * c);
            if (track > tracks)
                return implausible("order " + std::to_string(i) + " names track " +
                                       std::to_string(track) + " > " + std::to_string(tracks),
                                   title);
        }
    }
    at += orders * orderSize;

    const Block s(source, start, at, samples * kSampleSize);
    const bool old = version < 10;
    const std::size_t sampleSize =
        old || (version == 10 && !fullHeadersFit(s, samples)) ? kCompactSampleSize : kSampleSize;
    // Sample data is stored once per sample number, in number order; the last header that
    // names a number gives its length.
    std::vector<std::uint32_t> lengthOf(samples + 1, 0);
    for (unsigned i = 0; i < samples; ++i) {
        const SampleFields f = old ? oldSampleAt(s, i * sampleSize) : sampleAt(s, i * sampleSize);
        if (auto reason = requireRange("volume", f.volume, 0, kMaxVolume))
            return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        if (f.index > samples)
            return implausible("sample " + std::to_string(i + 1) + " number " +
                                   std::to_string(f.index) + " > " + std::to_string(samples),
                               title);
        if (f.index > 0) lengthOf[f.index] = f.length;
    }
    at += samples * sampleSize;

    const Block map(source, start, at, std::size_t{2} * tracks);
    unsigned stored = 0;
    for (unsigned i = 0; i < tracks; ++i) stored = std::max(stored, map.u16le(std::size_t{2} * i));
    at += std::uint64_t{2} * tracks;
    for (unsigned i = 0; i < stored && !source.cut(); ++i)
        at += 3 + 3 * Block(source, start, at, 2).u16le(0);
    // Headers past the input's end read as zero: the sizes they would add are missing.
    const Bound bound = pastEnd(source, start, at, 0) ? Bound::AtLeast : Bound::Known;
    for (const std::uint32_t length : lengthOf) at += length;
    return measured(source, start, at, std::move(title), bound);
}

}  // namespace formats
