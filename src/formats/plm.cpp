// Disorder Tracker PLM: a header ("PLM\x1A", its own size, version 0x10, song name, channel count,
// pannings, sample, pattern and order counts), then at the header's size the order items (4
// bytes each), a 32-bit file offset per pattern and one per sample. A pattern is a 32-byte header
// (rows, channels) and 5 bytes per cell; a sample a header ("PLS\x1A", its own size, flags: 16-bit,
// byte length) and its data. The parts lie anywhere after the tables: the module ends where the
// furthest pattern or sample ends.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct PlmHeader : Layout<96> {
    static constexpr auto signature = tag(0, "PLM\x1A");
    static constexpr auto headerSize = u8(4), version = u8(5);
    static constexpr auto title = text<48>(6);
    static constexpr auto channels = u8(54), samples = u8(92), patterns = u8(93);
    static constexpr auto orders = u16le(94);
};

struct PlmPattern : Layout<32> {
    static constexpr auto rows = u8(4), channels = u8(5);
};

struct PlmSample : Layout<71> {
    static constexpr auto signature = tag(0, "PLS\x1A");
    static constexpr auto headerSize = u8(4), flags = u8(52);  // flags: 1 16-bit
    static constexpr auto length = u32le(67);                  // in bytes
};

constexpr unsigned kVersion = 0x10, kMaxChannels = 32, kCellSize = 5;
constexpr std::uint32_t kMaxSampleLength = 16u << 20;

}  // namespace

// "PLM" and 0x1A is four bytes that data may hold: the version and channels tell most of those.
bool mayBePlm(const Source& source, std::uint64_t start) {
    const auto b = peek<2>(source, start, PlmHeader::headerSize.at);  // header size, version
    const unsigned channels = peek<1>(source, start, PlmHeader::channels.at)[0];
    return b[1] == kVersion && b[0] >= PlmHeader::size && channels >= 1 && channels <= kMaxChannels;
}

Examination examinePlm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, PlmHeader::size);
    std::string title = cleanTitle(h.get(PlmHeader::title));
    if (!h.has(PlmHeader::signature)) return implausible("no \"PLM\" 0x1A", title);
    if (h.get(PlmHeader::version) != kVersion)
        return implausible("version " + hex(h.get(PlmHeader::version)) + " is not 0x10", title);
    const unsigned headerSize = h.get(PlmHeader::headerSize);
    if (auto r = requireRange("header size", headerSize, PlmHeader::size, 255))
        return implausible(*r, title);
    const unsigned channels = h.get(PlmHeader::channels);
    if (auto r = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(*r, title);
    const unsigned orders = h.get(PlmHeader::orders), patterns = h.get(PlmHeader::patterns),
                   samples = h.get(PlmHeader::samples);

    // The order items, then the offsets of the patterns and of the samples.
    const std::uint64_t offsets = headerSize + std::uint64_t{orders} * 4;
    const std::uint64_t tablesEnd = offsets + 4 * std::uint64_t{patterns + samples};
    const Block t(source, start, offsets, std::size_t{4} * (patterns + samples));
    std::uint64_t end = tablesEnd;
    for (unsigned p = 0; p < patterns && !source.cut(); ++p) {
        const std::uint32_t at = t.u32le(std::size_t{4} * p);
        if (at == 0) continue;
        if (at < tablesEnd)
            return implausible(
                "pattern " + std::to_string(p) + " at " + std::to_string(at) + " inside the tables",
                title);
        const Block ph(source, start, at, PlmPattern::size);
        const unsigned patternChannels = ph.get(PlmPattern::channels);
        if (auto r = requireRange("pattern " + std::to_string(p) + " channel count",
                                  patternChannels, 0, kMaxChannels))
            return implausible(*r, title);
        end = std::max(end,
                       at + PlmPattern::size +
                           std::uint64_t{ph.get(PlmPattern::rows)} * patternChannels * kCellSize);
    }
    std::uint64_t fieldsEnd = tablesEnd;  // the end of the furthest header read
    for (unsigned s = 0; s < samples && !source.cut(); ++s) {
        const std::uint32_t at = t.u32le(std::size_t{4} * (patterns + s));
        const std::string which = "sample " + std::to_string(s + 1);
        if (at == 0) continue;
        if (at < tablesEnd)
            return implausible(which + " at " + std::to_string(at) + " inside the tables", title);
        const Block sh(source, start, at, PlmSample::size);
        fieldsEnd = std::max(fieldsEnd, std::uint64_t{at} + PlmSample::size);
        if (!sh.has(PlmSample::signature)) {
            // A sample header past the input's end reads as zeros: the module is cut there.
            if (pastEnd(source, start, at, PlmSample::size)) continue;
            return implausible(which + " has no \"PLS\" 0x1A", title);
        }
        if (auto r = requireRange(which + " header size", sh.get(PlmSample::headerSize),
                                  PlmSample::size, 255))
            return implausible(*r, title);
        const std::uint32_t length = sh.get(PlmSample::length);
        if (auto r = requireRange(which + " length", length, 0, kMaxSampleLength))
            return implausible(*r, title);
        // Whole 16-bit frames of a 16-bit sample.
        const std::uint32_t bytes = (sh.get(PlmSample::flags) & 1) ? length & ~1u : length;
        end = std::max(end, at + std::uint64_t{sh.get(PlmSample::headerSize)} + bytes);
    }
    return measured(source, start, end, std::move(title),
                    pastEnd(source, start, 0, fieldsEnd) ? Bound::AtLeast : Bound::Known);
}

}  // namespace formats
