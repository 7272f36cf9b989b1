// Composer 669 (and UNIS 669, "JN"): a 497-byte header (song message, counts, order, tempo and
// break tables), 25 bytes per sample, 1536 bytes per pattern (64 rows of 8 channels of 3 bytes),
// then the sample data. The signature is two letters that any text holds, so the checks have to
// be strict.
#include <array>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct Header669 : Layout<497> {
    static constexpr auto message = text<108>(2);
    static constexpr auto title = text<36>(2);  // the message's first line
    static constexpr auto samples = u8(110), patterns = u8(111), loopOrder = u8(112);
    // Three tables of 128 bytes: the orders, each pattern's tempo and its break row.
    static constexpr std::size_t orders = 113, tempos = 241, breaks = 369, tableSize = 128;
};
static_assert(Header669::breaks + Header669::tableSize == Header669::size);

struct Sample669 : Layout<25> {
    static constexpr auto length = u32le(13);
};

constexpr std::size_t kHeaderSize = Header669::size, kSampleSize = Sample669::size;
constexpr std::size_t kPatternSize = 1536;
constexpr std::size_t kMessage = Header669::message.at, kMessageSize = 108;
constexpr std::size_t kSamples = Header669::samples.at, kPatterns = Header669::patterns.at,
                      kLoopOrder = Header669::loopOrder.at;
constexpr std::size_t kOrders = Header669::orders, kTempos = Header669::tempos,
                      kBreaks = Header669::breaks, kTableSize = Header669::tableSize;
constexpr unsigned kEnd = 0xFF;
constexpr unsigned kMaxSamples = 64, kMaxPatterns = 128;

// Song messages are text: control characters other than NUL are rare.
bool messageIsText(const Block& h) {
    std::size_t control = 0;
    for (std::size_t i = 0; i < kMessageSize; ++i) {
        const unsigned c = h.u8(kMessage + i);
        if ((c != 0 && c < 0x20) || c == 0x7F) ++control;
    }
    return control * 8 <= kMessageSize;
}

// Any text holds the two letters, so most hits are false: the two letters and four bytes (the
// counts, the loop order and the first order) tell nearly all of them before the header is read.
bool magicFits(const std::array<std::uint8_t, 2>& m) {
    return (m[0] == 'i' && m[1] == 'f') || (m[0] == 'J' && m[1] == 'N');
}

// The four bytes from kSamples on: the sample and pattern counts, the loop order, the first order.
struct Counts {
    static_assert(kOrders == kSamples + 3);
    unsigned samples, patterns, loop, first;
    explicit Counts(const std::array<std::uint8_t, 4>& c)
        : samples(c[0]),
          patterns(c[kPatterns - kSamples]),
          loop(c[kLoopOrder - kSamples]),
          first(c[kOrders - kSamples]) {}
};

bool countsFit(const Counts& c) {
    return c.samples >= 1 && c.samples <= kMaxSamples && c.patterns >= 1 &&
           c.patterns <= kMaxPatterns && c.loop < Header669::tableSize && c.first != kEnd &&
           c.first < c.patterns;
}

}  // namespace

bool mayBe669(const Source& source, std::uint64_t start) {
    return magicFits(peek<2>(source, start, 0)) &&
           countsFit(Counts(peek<4>(source, start, kSamples)));
}

Examination examine669(const Source& source, std::uint64_t start) {
    if (!magicFits(peek<2>(source, start, 0))) return implausible("no \"if\" or \"JN\"");
    const Counts counts(peek<4>(source, start, kSamples));
    if (!countsFit(counts)) {
        if (counts.samples == 0) return implausible("no samples");
        if (auto reason = requireRange("sample count", counts.samples, 0, kMaxSamples))
            return implausible(std::move(*reason));
        if (counts.patterns == 0) return implausible("no patterns");
        if (auto reason = requireRange("pattern count", counts.patterns, 0, kMaxPatterns))
            return implausible(std::move(*reason));
        if (counts.loop >= Header669::tableSize)
            return implausible(withNumber("loop order ", counts.loop, " >= ") +
                               std::to_string(Header669::tableSize));
        if (counts.first == kEnd) return implausible("empty order list");
        return implausible("order " + hex(counts.first) + " >= pattern count " +
                           std::to_string(counts.patterns));
    }
    const unsigned samples = counts.samples, patterns = counts.patterns;
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(Header669::title));

    // The order list: patterns up to an 0xFF end; unused entries are 0xFF or name a pattern.
    bool ended = false;
    for (std::size_t i = 0; i < kTableSize; ++i) {
        const unsigned order = h.u8(kOrders + i);
        if (order == kEnd) {
            if (i == 0) return implausible("empty order list", title);
            ended = true;
        } else if (order >= patterns) {
            return implausible(
                "order " + hex(order) + " >= pattern count " + std::to_string(patterns), title);
        }
    }
    if (!ended) return implausible("order list has no 0xFF end", title);
    for (std::size_t p = 0; p < patterns; ++p) {
        if (auto reason = requireRange("tempo", h.u8(kTempos + p), 0, 15))
            return implausible(withNumber("pattern ", p, " ") + *reason, title);
        if (auto reason = requireRange("break row", h.u8(kBreaks + p), 0, 63))
            return implausible(withNumber("pattern ", p, " ") + *reason, title);
    }
    if (!messageIsText(h)) return implausible("song message is not text", title);

    const Block s(source, start, kHeaderSize, samples * kSampleSize);
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < samples; ++i)
        sampleBytes += s.get(Sample669::length, i * kSampleSize);
    const std::uint64_t length =
        kHeaderSize + samples * kSampleSize + patterns * kPatternSize + sampleBytes;
    // A sample table cut off by the input's end reads as zero lengths.
    const Bound bound = pastEnd(source, start, 0, kHeaderSize + samples * kSampleSize)
                            ? Bound::AtLeast
                            : Bound::Known;
    return measured(source, start, length, std::move(title), bound);
}

}  // namespace formats
