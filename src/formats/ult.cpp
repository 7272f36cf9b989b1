// UltraTracker ULT: a 48-byte header and song message, the sample headers (64 bytes, 66 from
// version 4 on), 256 orders, the channel and pattern counts, then one packed track per channel
// and pattern, and the sample data. A track is events of 5 bytes, or of 7 with a repeat count in
// front (0xFC, count); its length is known only by walking it.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 48, kOrders = 256;
constexpr unsigned kRows = 64, kRepeat = 0xFC;
enum : unsigned { kSixteenBit = 4 };

}  // namespace

Examination examineUlt(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(15, 32));
    if (!h.matches(0, "MAS_UTrack_V00")) return implausible("no \"MAS_UTrack_V00\"", title);
    const unsigned version = h.u8(14);
    if (version < '1' || version > '4')
        return implausible("version " + hex(version) + " not in '1'-'4'", title);

    Cursor c(source, start, kHeaderSize + std::uint64_t{h.u8(47)} * 32);
    const unsigned samples = c.u8();
    const std::size_t sampleSize = version >= '4' ? 66 : 64;
    const Block s(source, start, c.offset(), samples * sampleSize);
    std::uint64_t sampleBytes = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * sampleSize;
        const std::uint32_t from = s.u32le(at + 52), to = s.u32le(at + 56);
        if (to > from)
            sampleBytes += std::uint64_t{to - from} * (s.u8(at + 61) & kSixteenBit ? 2 : 1);
    }
    c.skip(samples * sampleSize + kOrders);
    const unsigned channels = c.u8() + 1, patterns = c.u8() + 1;
    if (channels > 32)
        return implausible("channel count " + std::to_string(channels) + " > 32", title);
    if (version >= '3') c.skip(channels);

    for (unsigned track = 0; track < channels * patterns && !source.cut(); ++track) {
        for (unsigned row = 0; row < kRows;) {
            unsigned repeat = 1;
            if (c.u8() == kRepeat) {
                repeat = c.u8();
                c.skip(1);
            }
            c.skip(4);
            if (repeat == 0) break;
            row += repeat;
        }
    }
    // Tracks past the input's end read as zero events: a guess.
    const Bound bound = pastEnd(source, start, 0, c.offset()) ? Bound::About : Bound::Known;
    return measured(source, start, c.offset() + sampleBytes, std::move(title), bound);
}

}  // namespace formats
