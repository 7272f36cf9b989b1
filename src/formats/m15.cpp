// Soundtracker's 15-sample module, the oldest Amiga form: no tag, so it is found by its
// structure. A 600-byte header: the title (20 bytes), 15 sample headers of 30 bytes (name 22,
// length in 16-bit words, a zero byte where later trackers keep the finetune, volume 0-64, loop
// start in bytes, loop length in words), the song length (1-128), the tempo byte and the
// 128-entry order table. 4-channel patterns of 1024 bytes follow from 600, as many as the
// highest order names plus one; then the samples' data, in order. The module ends after the
// last sample.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct M15Sample : Layout<30> {
    static constexpr auto name = text<22>(0);
    static constexpr auto length = u16be(22);  // in words
    static constexpr auto finetune = u8(24), volume = u8(25);
    static constexpr auto loopStart = u16be(26);   // in bytes
    static constexpr auto loopLength = u16be(28);  // in words
};

struct M15Header : Layout<600> {
    static constexpr auto title = text<20>(0);
    static constexpr std::size_t samples = 20, sampleCount = 15;
    static constexpr auto songLength = u8(470), tempo = u8(471);
    static constexpr std::size_t orders = 472, orderCount = 128;
};
static_assert(M15Header::samples + M15Header::sampleCount * M15Sample::size ==
                  M15Header::songLength.at &&
              M15Header::orders + M15Header::orderCount == M15Header::size);

constexpr std::size_t kPatternSize = std::size_t{64} * 4 * 4;
constexpr unsigned kMaxVolume = 64, kMaxWords = 32768, kMaxTempo = 220;
// Soundtracker has 64 pattern slots.
constexpr unsigned kMaxOrder = 63;
// Bytes of a name that are no text, tolerated as the players do: old editors left some.
constexpr unsigned kMaxBadTitleBytes = 5, kMaxBadNameBytes = 48;
// Pattern cells that name a sample past 15 or a period no note has, tolerated in one module.
constexpr unsigned kMaxBadCells = 22;

// Note periods, with the off-by-one values that some Soundtracker editions wrote.
constexpr std::array<std::uint16_t, 51> kPeriods{
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
    320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127,
    120, 113, 763, 679, 641, 571, 539, 509, 429, 340, 321, 300, 286, 270, 227, 191, 162};

bool isText(unsigned c) {
    return c == 0 || (c >= 0x20 && c < 0x7F);
}

unsigned badTextBytes(const std::uint8_t* bytes, std::size_t n) {
    unsigned bad = 0;
    for (std::size_t i = 0; i < n; ++i) bad += isText(bytes[i]) ? 0 : 1;
    return bad;
}

// The same on a block's bytes from `at`, which read as zero past its end (as when the work
// allowance refused the read).
unsigned badTextBytes(const Block& block, std::size_t at, std::size_t n) {
    unsigned bad = 0;
    for (std::size_t i = 0; i < n; ++i) bad += isText(block.u8(at + i)) ? 0 : 1;
    return bad;
}

unsigned be16(const std::uint8_t* p) {
    return unsigned{p[0]} << 8 | p[1];
}

// The pre-check on a header in memory, the order table aside (the search checks it first):
// song length and tempo in range, every sample with a zero finetune byte, volume, length and
// loop in range, some sample data at some volume, and names of text only.
bool tablePasses(const std::uint8_t* h) {
    if (h[M15Header::songLength.at] - 1u >= M15Header::orderCount ||
        h[M15Header::tempo.at] > kMaxTempo)
        return false;
    unsigned words = 0, volumes = 0;
    for (std::size_t i = 0; i < M15Header::sampleCount; ++i) {
        const std::uint8_t* s = h + M15Header::samples + i * M15Sample::size;
        const unsigned length = be16(s + M15Sample::length.at);
        if (s[M15Sample::finetune.at] != 0 || s[M15Sample::volume.at] > kMaxVolume ||
            length > kMaxWords || be16(s + M15Sample::loopStart.at) > 2 * length ||
            be16(s + M15Sample::loopLength.at) > kMaxWords)
            return false;
        words += length;
        volumes |= s[M15Sample::volume.at];
    }
    if (words == 0 || volumes == 0) return false;
    if (badTextBytes(h, M15Header::title.width()) != 0) return false;
    for (std::size_t i = 0; i < M15Header::sampleCount; ++i)
        if (badTextBytes(h + M15Header::samples + i * M15Sample::size, M15Sample::name.width()) !=
            0)
            return false;
    return true;
}

// Bit i set where p[i] is an order number, and where p[i] is zero: 64 bytes at a time.
#if defined(__SSE2__)
template <typename Test>
std::uint64_t mask64(const std::uint8_t* p, Test test) {
    std::uint64_t m = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
        m |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(test(v)))} << (16 * i);
    }
    return m;
}
std::uint64_t orderMask(const std::uint8_t* p) {
    static_assert(kMaxOrder == 0x3F);  // an order number has neither of the top two bits
    return mask64(p, [](__m128i v) {
        return _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                              _mm_setzero_si128());
    });
}
std::uint64_t zeroMask(const std::uint8_t* p) {
    return mask64(p, [](__m128i v) { return _mm_cmpeq_epi8(v, _mm_setzero_si128()); });
}
// Whether the 64 bytes at p are all order numbers: the test most groups of starts fail.
bool allOrders(const std::uint8_t* p) {
    const auto at = [p](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
    };
    const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(1)), _mm_or_si128(at(2), at(3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(
               _mm_and_si128(any, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_setzero_si128())) ==
           0xFFFF;
}
#else
std::uint64_t orderMask(const std::uint8_t* p) {
    std::uint64_t m = 0;
    for (int i = 0; i < 64; ++i) m |= std::uint64_t{p[i] <= kMaxOrder} << i;
    return m;
}
std::uint64_t zeroMask(const std::uint8_t* p) {
    std::uint64_t m = 0;
    for (int i = 0; i < 64; ++i) m |= std::uint64_t{p[i] == 0} << i;
    return m;
}
bool allOrders(const std::uint8_t* p) {
    return orderMask(p) == ~std::uint64_t{0};
}
#endif

// Whether the 64 bytes at p are all zero.
bool allZero(const std::uint8_t* p) {
    std::uint64_t any = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + std::ptrdiff_t{8} * i, 8);
        any |= word;
    }
    return any == 0;
}

bool isPeriod(unsigned period) {
    return std::find(kPeriods.begin(), kPeriods.end(), period) != kPeriods.end();
}

// One past the last byte of [from, to) that is no order number (above kMaxOrder = 63, so one
// of its two top bits is set), else `from`: eight bytes at a time from the end.
std::size_t lastNonOrderEnd(const std::uint8_t* data, std::size_t from, std::size_t to) {
    static_assert(kMaxOrder == 0x3F);
    constexpr std::uint64_t kTopBits = 0xC0C0C0C0C0C0C0C0;
    std::size_t j = to;
    for (std::uint64_t word = 0; j >= from + 8; j -= 8) {
        std::memcpy(&word, data + j - 8, 8);
        if (const std::uint64_t high = word & kTopBits; high != 0) {
            // The highest byte in memory order is the last: little- or big-endian alike.
            const int last = std::endian::native == std::endian::little
                                 ? (63 - std::countl_zero(high)) / 8
                                 : 7 - std::countr_zero(high) / 8;
            return j - 8 + static_cast<std::size_t>(last) + 1;
        }
    }
    while (j > from && data[j - 1] <= kMaxOrder) --j;
    return j;
}

// The first start in [from, to) whose header passes the pre-check, one start at a time. The
// order table is the cheapest part to refute: 128 bytes that must all be order numbers, so one
// larger byte rules out every start whose table holds it, and the window is checked from its
// end. A zero song length (most of a run of zeros) skips to the next byte that is not zero.
std::size_t nextOneByOne(const std::uint8_t* data, std::size_t from, std::size_t to) {
    constexpr std::size_t kOrders = M15Header::orders, kEnd = M15Header::size;
    constexpr std::size_t kLength = M15Header::songLength.at;
    std::size_t p = from;
    std::size_t goodTo = p + kOrders;  // bytes [p + kOrders, goodTo) are all order numbers
    while (p < to) {
        goodTo = std::max(goodTo, p + kOrders);
        const std::size_t j = lastNonOrderEnd(data, goodTo, p + kEnd);
        if (j > goodTo) {
            // data[j - 1] is no order: the first start that may hold a table begins it at j.
            goodTo = p + kEnd;
            p = j - kOrders;
            continue;
        }
        goodTo = p + kEnd;
        if (data[p + kLength] == 0) {
            std::size_t q = p + kLength + 1;
            const std::size_t qEnd = to + kLength;
            for (std::uint64_t word = 0; q + 8 <= qEnd; q += 8) {
                std::memcpy(&word, data + q, 8);
                if (word != 0) break;
            }
            while (q < qEnd && data[q] == 0) ++q;
            p = q - kLength;
            continue;
        }
        if (tablePasses(data + p)) return p;
        ++p;
    }
    return to;
}

}  // namespace

static_assert(kM15Structure.span == M15Header::size);

// The starts are taken 64 at a time, with bit masks of 64 bytes each. Only where 64 bytes in
// the middle of the order tables of every start of the group are all order numbers are the
// tables' two ends looked at, which leave a range of starts; of those, the ones with a song
// length that is not zero are checked in full. The last starts, whose masks would read past
// the bytes the caller holds, are taken one by one.
std::size_t nextM15(const std::uint8_t* data, std::size_t from, std::size_t to) {
    constexpr std::size_t kOrders = M15Header::orders, kLength = M15Header::songLength.at;
    constexpr std::size_t kFinetune = M15Header::samples + M15Sample::finetune.at;
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    // Bytes above kMaxOrder have one of their two top bits set.
    constexpr std::uint64_t kNoOrderBits = 0xC0C0C0C0C0C0C0C0;
    std::size_t c = from;
    // The group of starts [c, c + 64) reads up to byte c + 64 + 599, so it needs c + 64 < to.
    const auto fails = [data](std::size_t group) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, data + group + kOrders + 112, 8);
        std::memcpy(&b, data + group + kOrders + 120, 8);
        return ((a | b) & kNoOrderBits) != 0;
    };
    for (; c + 64 < to; c += 64) {
        // The last 16 bytes of those 64 first, eight at a time: most groups end there, so four
        // groups are tried at once where they fit (as numbers, so all four run without a branch).
        if (c + std::size_t{4} * 64 < to &&
            (int{fails(c)} & int{fails(c + 64)} & int{fails(c + 128)} & int{fails(c + 192)}) != 0) {
            c += std::size_t{3} * 64;
            continue;
        }
        const std::size_t group = c;
        if (fails(group)) continue;
        // A run of zeros (padding, mostly) is all order numbers but gives no start a song length.
        if (allZero(data + group + kLength)) continue;
        if (!allOrders(data + group + kOrders + 64)) continue;
        // Start group + k holds bytes k..63 of the first mask and 0..k-1 of the last.
        const std::uint64_t first = orderMask(data + group + kOrders);
        const std::uint64_t last = orderMask(data + group + kOrders + 128);
        const auto lo = static_cast<unsigned>(64 - std::countl_zero(~first));
        const auto hi = std::min(63u, static_cast<unsigned>(std::countr_zero(~last)));
        if (lo > hi) continue;
        // A song length, and a zero finetune byte in the first, a middle and the last sample.
        std::uint64_t starts = (kAll >> (63 - hi)) & (kAll << lo) &
                               ~zeroMask(data + group + kLength) &
                               zeroMask(data + group + kFinetune) &
                               zeroMask(data + group + kFinetune + 7 * M15Sample::size) &
                               zeroMask(data + group + kFinetune + 14 * M15Sample::size);
        for (; starts != 0; starts &= starts - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(starts));
            if (tablePasses(data + group + k)) return group + k;
        }
    }
    return nextOneByOne(data, c, to);
}

Examination examineM15(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, M15Header::size);
    std::string title = cleanTitle(h.get(M15Header::title));
    if (const unsigned bad = badTextBytes(h, M15Header::title.at, M15Header::title.width());
        bad > kMaxBadTitleBytes)
        return implausible(withNumber("title with ", bad, " bytes that are no text"), title);

    unsigned badNames = 0, volumes = 0;
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < M15Header::sampleCount; ++i) {
        const std::size_t at = M15Header::samples + i * M15Sample::size;
        const std::string sample = withNumber("sample ", i + 1, " ");
        badNames += badTextBytes(h, at, M15Sample::name.width());
        if (badNames > kMaxBadNameBytes)
            return implausible(
                withNumber("sample names with ", badNames, " bytes that are no text"), title);
        const unsigned length = h.get(M15Sample::length, at);
        auto reason = requireRange("finetune byte", h.get(M15Sample::finetune, at), 0, 0);
        if (!reason) reason = requireRange("volume", h.get(M15Sample::volume, at), 0, kMaxVolume);
        if (!reason) reason = requireRange("length in words", length, 0, kMaxWords);
        if (!reason)
            reason = requireRange("loop start", h.get(M15Sample::loopStart, at), 0,
                                  2 * std::uint64_t{length});
        if (!reason)
            reason = requireRange("loop length in words", h.get(M15Sample::loopLength, at), 0,
                                  kMaxWords);
        if (reason) return implausible(sample + *reason, title);
        sampleBytes += 2 * std::uint64_t{length};
        volumes |= h.get(M15Sample::volume, at);
    }
    if (sampleBytes == 0) return implausible("no sample has data", title);
    if (volumes == 0) return implausible("every sample is silent", title);

    if (auto reason =
            requireRange("song length", h.get(M15Header::songLength), 1, M15Header::orderCount))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("tempo", h.get(M15Header::tempo), 0, kMaxTempo))
        return implausible(std::move(*reason), title);
    OrderTable orders = readOrders(h, M15Header::orders, M15Header::orderCount, kMaxOrder);
    if (orders.bad) return implausible(std::move(*orders.bad), title);
    const unsigned patterns = orders.patterns;

    // The patterns hold 4-byte cells: a sample of 0-15 and no note or a note's period. Data
    // fails at once; a few bad cells are tolerated, as the players do.
    unsigned badCells = 0, notes = 0;
    for (unsigned p = 0; p < patterns; ++p) {
        const std::uint64_t at = M15Header::size + std::uint64_t{p} * kPatternSize;
        const Block cells(source, start, at, kPatternSize);
        for (std::size_t c = 0; c < kPatternSize; c += 4) {
            const unsigned first = cells.u8(c);
            const unsigned period = (first & 0x0F) << 8 | cells.u8(c + 1);
            const bool badSample = (first & 0xF0) != 0;
            if (badSample || (period != 0 && !isPeriod(period))) {
                if (++badCells > kMaxBadCells)
                    return implausible(withNumber("more than ", kMaxBadCells,
                                                  " pattern cells name no sample or note"),
                                       title);
            } else if (period != 0) {
                ++notes;
            }
        }
    }
    const std::uint64_t patternBytes = std::uint64_t{patterns} * kPatternSize;
    // Patterns cut by the input's end read as empty: only whole ones may show that none plays,
    // or cells in the input that are data where a note would be.
    if (notes == 0 && (badCells != 0 || !pastEnd(source, start, M15Header::size, patternBytes)))
        return implausible("no note in the patterns", title);
    return measured(source, start, M15Header::size + patternBytes + sampleBytes, std::move(title));
}

}  // namespace formats
