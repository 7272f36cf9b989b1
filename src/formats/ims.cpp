// Images Music System, a tracker of games: no tag, so it is found by its structure. A 1084-byte
// header laid out as ProTracker's (title, 31 sample headers with a zero finetune byte, song
// length, restart position, 128 orders) with, where the MOD tag would stand, the 32-bit offset
// of the sample data: 1084 plus 768 bytes per pattern stored. The patterns follow the header:
// 64 rows of 4 cells of 3 bytes (the sample's top bit and a note of 0-47, 63 for none; the
// sample's low bits and the effect; its parameter). The samples follow at that offset, in
// order; the module ends after the last.
#include <bit>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct ImsSample : Layout<30> {
    static constexpr auto length = u16be(22);  // in words
    static constexpr auto finetune = u8(24), volume = u8(25);
    static constexpr auto loopStart = u16be(26);  // in words
};

struct ImsHeader : Layout<1084> {
    static constexpr auto title = text<20>(0);
    static constexpr std::size_t samples = 20, sampleCount = 31, sampleName = 20;
    static constexpr auto songLength = u8(950), restart = u8(951);
    static constexpr std::size_t orders = 952, orderCount = 128;
    static constexpr auto sampleData = u32be(1080);
};
static_assert(ImsHeader::samples + ImsHeader::sampleCount * ImsSample::size ==
                  ImsHeader::songLength.at &&
              ImsHeader::orders + ImsHeader::orderCount == ImsHeader::sampleData.at);

constexpr std::size_t kPatternSize = std::size_t{64} * 4 * 3, kCellSize = 3;
constexpr unsigned kMaxPatterns = 128, kMaxVolume = 64, kMaxWords = 0x8000;
constexpr unsigned kMaxNote = 47, kNoNote = 63, kNoteBits = 0x3F, kUnusedSampleBit = 0x80;
// The offset of the sample data ends in this byte whatever the count of patterns.
constexpr unsigned kOffsetLowByte = (ImsHeader::size + kPatternSize) & 0xFF;
static_assert(kPatternSize % 256 == 0 && kOffsetLowByte == 0x3C);

// Bytes that are no text: the control characters.
unsigned controlBytes(const Block& h, std::size_t at, std::size_t size) {
    unsigned n = 0;
    for (std::size_t i = 0; i < size; ++i) n += h.u8(at + i) >= 1 && h.u8(at + i) < 0x20;
    return n;
}

// The count of patterns the offset of the sample data gives, 0 when it gives none.
unsigned patternsAt(std::uint32_t sampleData) {
    if (sampleData <= ImsHeader::size || (sampleData - ImsHeader::size) % kPatternSize != 0)
        return 0;
    const std::uint32_t patterns = (sampleData - ImsHeader::size) / kPatternSize;
    return patterns <= kMaxPatterns ? patterns : 0;
}

// The pre-check on the header's bytes: the offset of the sample data (its low byte is what the
// search looks for), the song length and restart position, the orders below the patterns.
bool headerPasses(const std::uint8_t* h) {
    constexpr std::size_t at = ImsHeader::sampleData.at;
    if (h[at] != 0 || h[at + 3] != kOffsetLowByte) return false;
    const unsigned patterns = patternsAt(static_cast<std::uint32_t>(h[at + 1]) << 16 |
                                         static_cast<std::uint32_t>(h[at + 2]) << 8 | h[at + 3]);
    const unsigned length = h[ImsHeader::songLength.at];
    if (patterns == 0 || length == 0 || length > ImsHeader::orderCount ||
        h[ImsHeader::restart.at] > length)
        return false;
    for (std::size_t i = 0; i < ImsHeader::orderCount; ++i)
        if (h[ImsHeader::orders + i] >= patterns) return false;
    // The finetune bytes of the first and last samples.
    return h[ImsHeader::samples + ImsSample::finetune.at] == 0 &&
           h[ImsHeader::samples + 30 * ImsSample::size + ImsSample::finetune.at] == 0;
}

#if defined(__x86_64__)
// The same search with AVX-512BW, 64 starts a step: the shared order bytes, the low byte of the
// offset and the zero byte that begins it are tested at once, so that one branch, rarely taken,
// decides each step. Returns the first start that passes, else where the steps stopped (the
// last starts are the caller's).
__attribute__((target("avx512bw"))) std::size_t nextImsAvx512(const std::uint8_t* data,
                                                              std::size_t& p, std::size_t to) {
    constexpr std::size_t lowAt = ImsHeader::sampleData.at + 3, zeroAt = ImsHeader::sampleData.at;
    constexpr std::size_t shared = ImsHeader::orders + 63;
    static_assert(shared + 64 <= ImsHeader::orders + ImsHeader::orderCount);
    const __m512i top = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i low = _mm512_set1_epi8(static_cast<char>(kOffsetLowByte));
    for (; p + 64 <= to; p += 64) {
        const __m512i orders = _mm512_loadu_si512(data + p + shared);
        const std::uint64_t ordersGood = _mm512_test_epi8_mask(orders, top) == 0 ? ~0ull : 0;
        std::uint64_t starts =
            ordersGood & _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + p + lowAt), low) &
            _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + p + zeroAt), _mm512_setzero_si512());
        if (starts == 0) continue;
        for (; starts != 0; starts &= starts - 1) {
            const std::size_t start = p + static_cast<std::size_t>(std::countr_zero(starts));
            if (headerPasses(data + start)) return start;
        }
    }
    return to;
}

bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512bw") != 0;
    return has;
}
#endif

}  // namespace

static_assert(kImsStructure.span == ImsHeader::size);

// The starts are taken 64 at a time. Their order tables share 64 bytes, from the 63rd order
// of the first start on, which must all be below 0x80 (an order names one of 128 patterns at
// most): most groups of data end there. In the others, the low byte of the offset of the
// sample data is looked for in all 64 starts at once, and only where it stands are the rest
// of the pre-check's bytes read. The last starts, whose group would read past the bytes the
// caller holds, are found with memchr on that low byte. Where the CPU has AVX-512BW, the
// groups are taken by nextImsAvx512 instead.
std::size_t nextIms(const std::uint8_t* data, std::size_t from, std::size_t to) {
    constexpr std::size_t lowAt = ImsHeader::sampleData.at + 3;
    std::size_t p = from;
#if defined(__x86_64__)
    if (hasAvx512()) {
        if (const std::size_t found = nextImsAvx512(data, p, to); found < to) return found;
    }
#endif
#if defined(__SSE2__)
    constexpr std::size_t shared = ImsHeader::orders + 63;
    static_assert(shared + 64 <= ImsHeader::orders + ImsHeader::orderCount);
    const auto load = [data](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    const __m128i low = _mm_set1_epi8(static_cast<char>(kOffsetLowByte));
    const auto bits = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    for (; p + 64 <= to; p += 64) {
        const __m128i orders =
            _mm_or_si128(_mm_or_si128(load(p + shared), load(p + shared + 16)),
                         _mm_or_si128(load(p + shared + 32), load(p + shared + 48)));
        if (_mm_movemask_epi8(orders) != 0) continue;
        const __m128i l0 = _mm_cmpeq_epi8(load(p + lowAt), low);
        const __m128i l1 = _mm_cmpeq_epi8(load(p + lowAt + 16), low);
        const __m128i l2 = _mm_cmpeq_epi8(load(p + lowAt + 32), low);
        const __m128i l3 = _mm_cmpeq_epi8(load(p + lowAt + 48), low);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(l0, l1), _mm_or_si128(l2, l3))) == 0)
            continue;
        for (std::uint64_t starts = bits(l0) | bits(l1) << 16 | bits(l2) << 32 | bits(l3) << 48;
             starts != 0; starts &= starts - 1) {
            const std::size_t start = p + static_cast<std::size_t>(std::countr_zero(starts));
            if (headerPasses(data + start)) return start;
        }
    }
#endif
    while (p < to) {
        const void* hit = std::memchr(data + p + lowAt, static_cast<int>(kOffsetLowByte), to - p);
        if (hit == nullptr) return to;
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data) - lowAt;
        if (headerPasses(data + p)) return p;
        ++p;
    }
    return to;
}

Examination examineIms(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, ImsHeader::size);
    std::string title = cleanTitle(h.get(ImsHeader::title));
    if (const unsigned bad = controlBytes(h, ImsHeader::title.at, ImsHeader::title.width()))
        return implausible(withNumber("title with ", bad, " control bytes"), title);
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < ImsHeader::sampleCount; ++i) {
        const std::size_t at = ImsHeader::samples + i * ImsSample::size;
        const std::string sample = withNumber("sample ", i + 1, " ");
        if (const unsigned bad = controlBytes(h, at, ImsHeader::sampleName))
            return implausible(sample + withNumber("name with ", bad, " control bytes"), title);
        const unsigned length = h.get(ImsSample::length, at);
        auto reason = requireRange("finetune byte", h.get(ImsSample::finetune, at), 0, 0);
        if (!reason) reason = requireRange("volume", h.get(ImsSample::volume, at), 0, kMaxVolume);
        if (!reason) reason = requireRange("length in words", length, 0, kMaxWords);
        if (!reason)
            reason =
                requireRange("loop start in words", h.get(ImsSample::loopStart, at), 0, length);
        if (reason) return implausible(sample + *reason, title);
        sampleBytes += 2 * std::uint64_t{length};
    }
    if (sampleBytes == 0) return implausible("no sample has data", title);

    const unsigned songLength = h.get(ImsHeader::songLength);
    if (auto r = requireRange("song length", songLength, 1, ImsHeader::orderCount))
        return implausible(std::move(*r), title);
    if (auto r = requireRange("restart position", h.get(ImsHeader::restart), 0, songLength))
        return implausible(std::move(*r), title);
    const std::uint32_t sampleData = h.get(ImsHeader::sampleData);
    const unsigned patterns = patternsAt(sampleData);
    if (patterns == 0)
        return implausible(
            withNumber("sample data at ", sampleData, ": not 1084 plus 768 bytes per pattern"),
            title);
    for (std::size_t i = 0; i < ImsHeader::orderCount; ++i)
        if (auto r = requireRange(withNumber("order ", i, ""), h.u8(ImsHeader::orders + i), 0,
                                  patterns - 1))
            return implausible(std::move(*r), title);

    // Every cell must hold a note of 0-47 or none, and a sample of 0-31.
    for (unsigned p = 0; p < patterns; ++p) {
        const std::uint64_t at = ImsHeader::size + std::uint64_t{p} * kPatternSize;
        if (pastEnd(source, start, at, 1)) break;  // cut by the input's end
        const Block cells(source, start, at, kPatternSize);
        for (std::size_t c = 0; c < kPatternSize; c += kCellSize) {
            const unsigned first = cells.u8(c), note = first & kNoteBits;
            if ((first & kUnusedSampleBit) != 0 || (note > kMaxNote && note != kNoNote))
                return implausible(withNumber("pattern ", p, " cell with first byte ") + hex(first),
                                   title);
        }
    }
    return measured(source, start, sampleData + sampleBytes, std::move(title));
}

}  // namespace formats
