// MultiTracker MTM: a 66-byte header, 37 bytes per sample, a 128-entry order list, tracks of 64
// rows of 3 bytes, 32 track numbers per pattern, the comment, then the sample data in order.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 66, kSampleSize = 37, kOrders = 128, kTrackSize = 192;
constexpr std::size_t kPatternSize = 64;  // 32 track numbers

}  // namespace

// Three letters make a hit every three bytes of some data: the version byte tells most of them.
bool mayBeMtm(const Source& source, std::uint64_t start) {
    const auto b = peek<4>(source, start, 0);
    return b[0] == 'M' && b[1] == 'T' && b[2] == 'M' && b[3] >> 4 == 1;
}

Examination examineMtm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(4, 20));
    if (!h.matches(0, "MTM")) return implausible("no \"MTM\"", title);
    if (h.u8(3) >> 4 != 1) return implausible("version " + hex(h.u8(3)) + " is not 1.x", title);
    const unsigned tracks = h.u16le(24), lastPattern = h.u8(26), lastOrder = h.u8(27);
    const unsigned comment = h.u16le(28), samples = h.u8(30), rows = h.u8(32);
    const unsigned channels = h.u8(33);
    if (lastOrder > 127)
        return implausible("last order " + std::to_string(lastOrder) + " > 127", title);
    if (channels == 0 || channels > 32)
        return implausible("channel count " + std::to_string(channels) + " not in 1-32", title);
    if (rows == 0 || rows > 64)
        return implausible("rows per track " + std::to_string(rows) + " not in 1-64", title);
    const unsigned patterns = lastPattern + 1;

    const std::size_t orderAt = samples * kSampleSize;
    const Block s(source, start, kHeaderSize, orderAt + kOrders);
    std::uint64_t sampleBytes = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * kSampleSize;
        if (s.u8(at + 35) > 64)
            return implausible("sample " + std::to_string(i + 1) + " volume " +
                                   std::to_string(s.u8(at + 35)) + " > 64",
                               title);
        sampleBytes += s.u32le(at + 22);
    }
    for (unsigned i = 0; i <= lastOrder; ++i)
        if (s.u8(orderAt + i) >= patterns)
            return implausible(
                "order " + hex(s.u8(orderAt + i)) + " >= pattern count " + std::to_string(patterns),
                title);

    const std::uint64_t patternAt =
        kHeaderSize + orderAt + kOrders + std::uint64_t{tracks} * kTrackSize;
    const Block p(source, start, patternAt, patterns * kPatternSize);
    for (std::size_t i = 0; i < patterns * std::size_t{32}; ++i)
        if (p.u16le(2 * i) > tracks)
            return implausible("pattern " + std::to_string(i / 32) + " names track " +
                                   std::to_string(p.u16le(2 * i)) + " > " + std::to_string(tracks),
                               title);
    const std::uint64_t length = patternAt + patterns * kPatternSize + comment + sampleBytes;
    const Bound bound =
        pastEnd(source, start, 0, kHeaderSize + orderAt) ? Bound::AtLeast : Bound::Known;
    return measured(source, start, length, std::move(title), bound);
}

}  // namespace formats
