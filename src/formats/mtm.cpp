// MultiTracker MTM: a 66-byte header, 37 bytes per sample, a 128-entry order list, tracks of 64
// rows of 3 bytes, 32 track numbers per pattern, the comment, then the sample data in order.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct MtmHeader : Layout<66> {
    static constexpr auto signature = tag(0, "MTM");
    static constexpr auto version = u8(3);  // major in the high nibble
    static constexpr auto title = text<20>(4);
    static constexpr auto tracks = u16le(24);
    // Both bytes hold the index of the last entry rather than a count, so a stored 0 still means
    // one pattern or one order.
    static constexpr auto lastPattern = u8(26), lastOrder = u8(27);
    static constexpr auto commentLength = u16le(28);
    static constexpr auto samples = u8(30), rowsPerTrack = u8(32), channels = u8(33);
};

struct MtmSample : Layout<37> {
    static constexpr auto length = u32le(22);
    static constexpr auto volume = u8(35);
};

constexpr std::size_t kHeaderSize = MtmHeader::size, kSampleSize = MtmSample::size;
constexpr std::size_t kOrders = 128, kTrackSize = 192;
constexpr std::size_t kPatternSize = 64;  // 32 track numbers

}  // namespace

// Three letters make a hit every three bytes of some data: the version byte tells most of them.
bool mayBeMtm(const Source& source, std::uint64_t start) {
    // The single peek from offset 0 covers letters and version together only because the version
    // byte directly follows the signature.
    static_assert(MtmHeader::signature.end() == MtmHeader::version.at);
    const auto b = peek<MtmHeader::version.end()>(source, start, 0);
    return b[0] == 'M' && b[1] == 'T' && b[2] == 'M' && b[MtmHeader::version.at] >> 4 == 1;
}

Examination examineMtm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    // Read ahead of the signature test so that every rejection below can carry the title.
    std::string title = cleanTitle(h.get(MtmHeader::title));
    if (!h.has(MtmHeader::signature)) return implausible("no \"MTM\"", title);
    const unsigned version = h.get(MtmHeader::version);
    if (version >> 4 != 1) return implausible("version " + hex(version) + " is not 1.x", title);
    const unsigned tracks = h.get(MtmHeader::tracks), lastPattern = h.get(MtmHeader::lastPattern),
                   lastOrder = h.get(MtmHeader::lastOrder);
    const unsigned comment = h.get(MtmHeader::commentLength), samples = h.get(MtmHeader::samples),
                   rows = h.get(MtmHeader::rowsPerTrack);
    const unsigned channels = h.get(MtmHeader::channels);
    if (auto reason = requireRange("last order", lastOrder, 0, 127))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("channel count", channels, 1, 32))
        return implausible(std::move(*reason), title);
    // A plausibility check only: a stored track takes 192 bytes whatever this value is, so it
    // plays no part in the offsets below.
    if (auto reason = requireRange("rows per track", rows, 1, 64))
        return implausible(std::move(*reason), title);
    const unsigned patterns = lastPattern + 1;

    // Relative to the block that starts after the header: with 2 samples the order list begins at
    // 74 and the block spans 202 bytes.
    const std::size_t orderAt = samples * kSampleSize;
    const Block s(source, start, kHeaderSize, orderAt + kOrders);
    std::uint64_t sampleBytes = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * kSampleSize;
        if (auto reason = requireRange("volume", s.get(MtmSample::volume, at), 0, 64))
            return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        // Summed in 64 bits, since up to 255 lengths of 32 bits each could overflow a narrower
        // total.
        sampleBytes += s.get(MtmSample::length, at);
    }
    // The list has 128 entries, but those after the last order are not checked, so leftover values
    // there do not reject the module.
    for (unsigned i = 0; i <= lastOrder; ++i)
        if (s.u8(orderAt + i) >= patterns)
            return implausible(
                "order " + hex(s.u8(orderAt + i)) + " >= pattern count " + std::to_string(patterns),
                title);

    // With 2 samples and 10 tracks this is 66 + 74 + 128 + 1920 = 2188.
    const std::uint64_t patternAt =
        kHeaderSize + orderAt + kOrders + std::uint64_t{tracks} * kTrackSize;
    const Block p(source, start, patternAt, patterns * kPatternSize);
    // A number equal to the track count passes, so values run from 0 to that count inclusive.
    // Dividing the flat index by 32 gives the pattern: entry 70 belongs to pattern 2.
    for (std::size_t i = 0; i < patterns * std::size_t{32}; ++i)
        if (p.u16le(2 * i) > tracks)
            return implausible("pattern " + std::to_string(i / 32) + " names track " +
                                   std::to_string(p.u16le(2 * i)) + " > " + std::to_string(tracks),
                               title);
    const std::uint64_t length = patternAt + patterns * kPatternSize + comment + sampleBytes;
    // When the input ends inside the sample headers, not every sample length could be read, so the
    // sum is only a lower limit. An end further on leaves the length known, because everything it
    // is computed from was present.
    const Bound bound =
        pastEnd(source, start, 0, kHeaderSize + orderAt) ? Bound::AtLeast : Bound::Known;
    return measured(source, start, length, std::move(title), bound);
}

}  // namespace formats
