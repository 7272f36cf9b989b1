// MED and OctaMED ("MMD0" to "MMD3"): a 52-byte big-endian header that holds the module's length
// and the offsets of the song, the block (pattern) pointer array, the sample pointer array and
// the expansion data. The length is the header's own; the offsets decide whether to believe it.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::uint64_t kHeaderSize = 52;
constexpr std::uint64_t kSongSize = 63 * 8 + 284;  // sample settings, then the song proper
constexpr std::uint64_t kExpSize = 80;
constexpr std::uint64_t kMaxLength = 256u << 20;  // far beyond any real module
constexpr unsigned kMaxBlocks = 0x7FFF, kMaxSamples = 63;
constexpr std::size_t kMaxTitle = 256;

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeMed(const Source& source, std::uint64_t start) {
    const auto h = peek<8>(source, start, 0);
    const std::uint64_t length = std::uint64_t{h[4]} << 24 | h[5] << 16 | h[6] << 8 | h[7];
    return h[0] == 'M' && h[1] == 'M' && h[2] == 'D' && h[3] >= '0' && h[3] <= '3' &&
           length > kHeaderSize && length <= kMaxLength;
}

Examination examineMed(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    if (!h.matches(0, "MMD") || h.u8(3) < '0' || h.u8(3) > '3')
        return implausible("no \"MMD0\" to \"MMD3\"");
    const std::uint64_t length = h.u32be(4), songAt = h.u32be(8), blocksAt = h.u32be(16),
                        samplesAt = h.u32be(24), expAt = h.u32be(32);
    const auto outside = [&](std::uint64_t at, std::uint64_t size) {
        return at < kHeaderSize || at + size > length;
    };
    const auto where = [](std::string_view what, std::uint64_t at) {
        return std::string(what) + " at " + std::to_string(at) + " outside the module";
    };
    if (length <= kHeaderSize || length > kMaxLength)
        return implausible("module length " + std::to_string(length) + " is not 53-256M");
    if (outside(songAt, kSongSize)) return implausible(where("song", songAt));
    if (outside(blocksAt, 4)) return implausible(where("block array", blocksAt));
    if (samplesAt != 0 && outside(samplesAt, 4))
        return implausible(where("sample array", samplesAt));
    if (expAt != 0 && outside(expAt, kExpSize)) return implausible(where("expansion data", expAt));
    // A cut header or song leaves only the length to go by; tables past the end go unchecked.
    if (pastEnd(source, start, 0, kHeaderSize) ||
        pastEnd(source, start, songAt + std::uint64_t{63} * 8, 284))
        return measured(source, start, length, {});

    std::string title;
    if (expAt != 0) {
        const Block exp(source, start, expAt, kExpSize);
        const std::uint64_t nameAt = exp.u32be(44), nameLength = exp.u32be(48);
        if (nameAt != 0 && nameLength != 0 && !outside(nameAt, nameLength))
            title = cleanTitle(Block(source, start, nameAt, kMaxTitle)
                                   .text(0, std::min<std::uint64_t>(nameLength, kMaxTitle)));
    }

    const Block song(source, start, songAt + std::uint64_t{63} * 8, 284);
    const unsigned blocks = song.u16be(0), samples = song.u8(283);
    if (blocks == 0 || blocks > kMaxBlocks)
        return implausible("block count " + std::to_string(blocks) + " is not 1-32767", title);
    if (samples > kMaxSamples)
        return implausible("sample count " + std::to_string(samples) + " > 63", title);
    if (outside(blocksAt, 4 * std::uint64_t{blocks}))
        return implausible(where("block array", blocksAt), title);
    const Block blockArray(source, start, blocksAt, std::size_t{4} * blocks);
    for (unsigned i = 0; i < blocks && !pastEnd(source, start, blocksAt, std::size_t{4} * (i + 1));
         ++i) {
        const std::uint64_t at = blockArray.u32be(std::size_t{4} * i);
        if (at != 0 && outside(at, 2))
            return implausible(where("block " + std::to_string(i), at), title);
    }
    if (samples > 0 && samplesAt == 0) return implausible("samples but no sample array", title);
    if (samples > 0) {
        if (outside(samplesAt, 4 * std::uint64_t{samples}))
            return implausible(where("sample array", samplesAt), title);
        const Block sampleArray(source, start, samplesAt, std::size_t{4} * samples);
        for (unsigned i = 0;
             i < samples && !pastEnd(source, start, samplesAt, std::size_t{4} * (i + 1)); ++i) {
            const std::uint64_t at = sampleArray.u32be(std::size_t{4} * i);
            if (at != 0 && outside(at, 6))
                return implausible(where("sample " + std::to_string(i + 1), at), title);
        }
    }
    return measured(source, start, length, std::move(title));
}

}  // namespace formats
