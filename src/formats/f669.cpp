// Composer 669 (and UNIS 669, "JN"): a 497-byte header (song message, counts, order, tempo and
// break tables), 25 bytes per sample, 1536 bytes per pattern (64 rows of 8 channels of 3 bytes),
// then the sample data. The signature is two letters that any text holds, so the checks have to
// be strict.
#include <array>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 497, kSampleSize = 25, kPatternSize = 1536;
constexpr std::size_t kMessage = 2, kMessageSize = 108, kLineSize = 36;
constexpr std::size_t kSamples = 110, kPatterns = 111, kLoopOrder = 112;
constexpr std::size_t kOrders = 113, kTempos = 241, kBreaks = 369, kTableSize = 128;
constexpr unsigned kEnd = 0xFF;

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

bool countsFit(const std::array<std::uint8_t, 4>& c) {
    return c[0] >= 1 && c[0] <= 64 && c[1] >= 1 && c[1] <= 128 && c[2] < 128 && c[3] != kEnd &&
           c[3] < c[1];
}

}  // namespace

bool mayBe669(const Source& source, std::uint64_t start) {
    return magicFits(peek<2>(source, start, 0)) && countsFit(peek<4>(source, start, kSamples));
}

Examination examine669(const Source& source, std::uint64_t start) {
    if (!magicFits(peek<2>(source, start, 0))) return implausible("no \"if\" or \"JN\"");
    const auto counts = peek<4>(source, start, kSamples);
    if (!countsFit(counts)) {
        if (counts[0] == 0) return implausible("no samples");
        if (counts[0] > 64) return implausible(withNumber("sample count ", counts[0], " > 64"));
        if (counts[1] == 0) return implausible("no patterns");
        if (counts[1] > 128) return implausible(withNumber("pattern count ", counts[1], " > 128"));
        if (counts[2] >= 128) return implausible(withNumber("loop order ", counts[2], " >= 128"));
        if (counts[3] == kEnd) return implausible("empty order list");
        return implausible("order " + hex(counts[3]) + " >= pattern count " +
                           std::to_string(counts[1]));
    }
    const unsigned samples = counts[0], patterns = counts[1];
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(kMessage, kLineSize));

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
        if (h.u8(kTempos + p) > 15)
            return implausible("pattern " + std::to_string(p) + " tempo " +
                                   std::to_string(h.u8(kTempos + p)) + " > 15",
                               title);
        if (h.u8(kBreaks + p) > 63)
            return implausible("pattern " + std::to_string(p) + " break row " +
                                   std::to_string(h.u8(kBreaks + p)) + " > 63",
                               title);
    }
    if (!messageIsText(h)) return implausible("song message is not text", title);

    const Block s(source, start, kHeaderSize, samples * kSampleSize);
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < samples; ++i) sampleBytes += s.u32le(i * kSampleSize + 13);
    const std::uint64_t length =
        kHeaderSize + samples * kSampleSize + patterns * kPatternSize + sampleBytes;
    // A sample table cut off by the input's end reads as zero lengths.
    const Bound bound = pastEnd(source, start, 0, kHeaderSize + samples * kSampleSize)
                            ? Bound::AtLeast
                            : Bound::Known;
    return measured(source, start, length, std::move(title), bound);
}

}  // namespace formats
