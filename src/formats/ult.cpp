// UltraTracker ULT: a 48-byte header and song message, the sample headers (64 bytes, 66 from
// version 4 on), 256 orders, the channel and pattern counts, then one packed track per channel
// and pattern, and the sample data. A track is events of 5 bytes, or of 7 with a repeat count in
// front (0xFC, count); its length is known only by walking it.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct UltHeader : Layout<48> {
    static constexpr auto signature = tag(0, "MAS_UTrack_V00");
    static constexpr auto version = u8(14);  // '1'-'4'
    static constexpr auto title = text<32>(15);
    static constexpr auto messageLines = u8(47);  // of 32 bytes each, after the header
};

// 64 bytes up to version 3, 66 from version 4 on; the fields below lie in both.
struct UltSample : Layout<64> {
    static constexpr auto sizeStart = u32le(52), sizeEnd = u32le(56);  // the data's bounds
    static constexpr auto flags = u8(61);
};

constexpr std::size_t kHeaderSize = UltHeader::size, kOrders = 256;
constexpr unsigned kRows = 64, kRepeat = 0xFC;
enum : unsigned { kSixteenBit = 4 };

}  // namespace

Examination examineUlt(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(UltHeader::title));
    if (!h.has(UltHeader::signature)) return implausible("no \"MAS_UTrack_V00\"", title);
    const unsigned version = h.get(UltHeader::version);
    if (version < '1' || version > '4')
        return implausible("version " + hex(version) + " not in '1'-'4'", title);

    Cursor c(source, start, kHeaderSize + std::uint64_t{h.get(UltHeader::messageLines)} * 32);
    const unsigned samples = c.u8();
    const std::size_t sampleSize = version >= '4' ? 66 : UltSample::size;
    const Block s(source, start, c.offset(), samples * sampleSize);
    std::uint64_t sampleBytes = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * sampleSize;
        const std::uint32_t from = s.get(UltSample::sizeStart, at),
                            to = s.get(UltSample::sizeEnd, at);
        if (to > from)
            sampleBytes +=
                std::uint64_t{to - from} * (s.get(UltSample::flags, at) & kSixteenBit ? 2 : 1);
    }
    c.skip(samples * sampleSize + kOrders);
    const unsigned channels = c.u8() + 1, patterns = c.u8() + 1;
    if (auto reason = requireRange("channel count", channels, 0, 32))
        return implausible(std::move(*reason), title);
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
