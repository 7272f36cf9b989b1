// Farandole Composer FAR: a 98-byte header, the song message, a 771-byte order block with the
// stored size of each of 256 patterns; the patterns start at the header length the header gives.
// After them an 8-byte map of the samples present, and per present sample a 48-byte header and
// its data.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct FarHeader : Layout<98> {
    static constexpr auto signature = tag(0, "FAR\xFE");
    static constexpr auto title = text<40>(4);
    static constexpr auto titleEnd = tag(44, "\x0D\x0A\x1A");
    static constexpr auto headerLength = u16le(47);
    static constexpr auto version = u8(49);  // major in the high nibble
    static constexpr auto messageLength = u16le(96);
};

// After the song message: orders and the like, then the stored size of each pattern.
struct FarOrders : Layout<771> {
    static constexpr std::size_t patternSizes = 259, patterns = 256;  // u16le each
};
static_assert(FarOrders::patternSizes + 2 * FarOrders::patterns <= FarOrders::size);

struct FarSample : Layout<48> {
    static constexpr auto length = u32le(32);
    static constexpr auto volume = u8(37);
};

constexpr std::size_t kHeaderSize = FarHeader::size, kOrderBlockSize = FarOrders::size,
                      kSampleHeaderSize = FarSample::size;
constexpr std::size_t kPatternSizes = FarOrders::patternSizes, kPatterns = FarOrders::patterns,
                      kSamples = 64;
constexpr unsigned kRowBytes = 16 * 4, kMaxRows = 256;

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeFar(const Source& source, std::uint64_t start) {
    return peekIs(source, start, FarHeader::signature.at, "FAR\xFE") &&
           peekIs(source, start, FarHeader::titleEnd.at, "\x0D\x0A\x1A") &&
           peek<1>(source, start, FarHeader::version.at)[0] >> 4 == 1;
}

Examination examineFar(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(FarHeader::title));
    if (!h.has(FarHeader::signature)) return implausible("no \"FAR\\xFE\"", title);
    if (!h.has(FarHeader::titleEnd)) return implausible("no 0D 0A 1A after the title", title);
    const unsigned version = h.get(FarHeader::version);
    if (version >> 4 != 1) return implausible("version " + hex(version) + " is not 1.x", title);
    const unsigned headerLength = h.get(FarHeader::headerLength),
                   message = h.get(FarHeader::messageLength);
    const std::uint64_t minimum = kHeaderSize + message + kOrderBlockSize;
    if (headerLength < minimum)
        return implausible(
            "header length " + std::to_string(headerLength) + " < " + std::to_string(minimum),
            title);

    const Block o(source, start, kHeaderSize + message, kOrderBlockSize);
    std::uint64_t at = headerLength;
    for (std::size_t i = 0; i < kPatterns; ++i) {
        const unsigned size = o.u16le(kPatternSizes + 2 * i);
        if (size == 0) continue;
        const unsigned rows = (size - 2) / kRowBytes;
        if (size < 2 || rows == 0 || rows > kMaxRows)
            return implausible("pattern " + std::to_string(i) + " size " + std::to_string(size),
                               title);
        at += size;
    }
    // Sample headers past the input's end read as zero: the sizes they would add are missing.
    Bound bound = pastEnd(source, start, at, 8) ? Bound::AtLeast : Bound::Known;
    const Block map(source, start, at, 8);
    at += 8;
    for (unsigned i = 0; i < kSamples; ++i) {
        if (!(map.u8(i / 8) & (1u << (i % 8)))) continue;
        if (pastEnd(source, start, at, kSampleHeaderSize)) bound = Bound::AtLeast;
        const Block s(source, start, at, kSampleHeaderSize);
        if (auto reason = requireRange("volume", s.get(FarSample::volume), 0, 16))
            return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        at += kSampleHeaderSize + s.get(FarSample::length);
    }
    return measured(source, start, at, std::move(title), bound);
}

}  // namespace formats
