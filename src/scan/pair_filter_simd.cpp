// The SIMD group searches of the pair filter. Each is a function of its own with no calls
// inside, so that the tables stay in registers for the whole run of groups (the verification
// between runs would otherwise force them out to the stack).
#include <immintrin.h>

#include "scan/pair_filter.hpp"

namespace scan {
namespace {

struct Avx2Tables {
    __m256i lo0, hi0, lo1, hi1, lo2, hi2, lo3, hi3, nibble;
};

// The buckets whose nibble tables `lo` and `hi` hold the byte at each of the 32 positions at p.
// The high nibble is worked out as a 16-bit multiply-high rather than a shift: that runs beside
// the table lookups instead of on the same execution ports. With AsciiLow (no literal has a
// byte from 0x80 on at this place) a byte is its own low-nibble index: the lookup gives zero
// for bytes from 0x80 on, which are in no bucket then.
template <bool AsciiLow>
__attribute__((target("avx2"))) inline __m256i buckets(__m256i lo, __m256i hi, __m256i nibble,
                                                       const char* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_mulhi_epu16(v, _mm256_set1_epi16(1 << 12));
    return _mm256_and_si256(_mm256_shuffle_epi8(lo, AsciiLow ? v : _mm256_and_si256(v, nibble)),
                            _mm256_shuffle_epi8(hi, _mm256_and_si256(high, nibble)));
}

// The candidates of the 32 positions at p: the buckets of the first and of the second byte.
template <bool AsciiPairs>
__attribute__((target("avx2"))) inline __m256i candidates(const Avx2Tables& t, const char* p) {
    return _mm256_and_si256(buckets<AsciiPairs>(t.lo0, t.hi0, t.nibble, p),
                            buckets<AsciiPairs>(t.lo1, t.hi1, t.nibble, p + 1));
}

// What of `found` (the candidates of the 32 positions at p) the third and fourth bytes leave.
__attribute__((target("avx2"))) inline __m256i refined(const Avx2Tables& t, const char* p,
                                                       __m256i found) {
    return _mm256_and_si256(found, _mm256_and_si256(buckets<false>(t.lo2, t.hi2, t.nibble, p + 2),
                                                    buckets<false>(t.lo3, t.hi3, t.nibble, p + 3)));
}

// The AVX-512 tables, each a nibble table repeated in the four 128-bit lanes.
struct Avx512Tables {
    __m512i lo0, hi0, lo1, hi1, lo2, hi2, lo3, hi3, nibble;
};

// The tables in registers. Inactive buckets are masked out of the first table, which keeps
// them out of every result.
__attribute__((target("avx512bw"))) inline Avx512Tables loadAvx512Tables(
    const PairFilter::Tables& tables, unsigned activeBuckets) {
    return {_mm512_and_si512(_mm512_loadu_si512(tables.lo0.data()),
                             _mm512_set1_epi8(static_cast<char>(activeBuckets))),
            _mm512_loadu_si512(tables.hi0.data()),
            _mm512_loadu_si512(tables.lo1.data()),
            _mm512_loadu_si512(tables.hi1.data()),
            _mm512_loadu_si512(tables.lo2.data()),
            _mm512_loadu_si512(tables.hi2.data()),
            _mm512_loadu_si512(tables.lo3.data()),
            _mm512_loadu_si512(tables.hi3.data()),
            _mm512_set1_epi8(0x0f)};
}

// The buckets whose nibble tables `lo` and `hi` hold the byte at each of the 64 positions at p.
__attribute__((target("avx512bw"))) inline __m512i buckets(__m512i lo, __m512i hi, __m512i nibble,
                                                           const char* p) {
    const __m512i v = _mm512_loadu_si512(p);
    return _mm512_and_si512(
        _mm512_shuffle_epi8(lo, _mm512_and_si512(v, nibble)),
        _mm512_shuffle_epi8(hi, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble)));
}

// The candidates of the 64 positions at p: the buckets of the first and of the second byte.
__attribute__((target("avx512bw"))) inline __m512i candidates(const Avx512Tables& t,
                                                              const char* p) {
    return _mm512_and_si512(buckets(t.lo0, t.hi0, t.nibble, p),
                            buckets(t.lo1, t.hi1, t.nibble, p + 1));
}

// The positions of `found` (the candidates of the 64 positions at p) that the third and fourth
// bytes leave.
__attribute__((target("avx512bw"))) inline std::uint64_t refined(const Avx512Tables& t,
                                                                 const char* p, __m512i found) {
    const __m512i more = _mm512_and_si512(buckets(t.lo2, t.hi2, t.nibble, p + 2),
                                          buckets(t.lo3, t.hi3, t.nibble, p + 3));
    return _mm512_test_epi8_mask(found, more);
}

__attribute__((target("avx2"))) inline __m256i load256(const std::array<std::uint8_t, 64>& a) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.data()));
}

// Bit j set where byte j of a:b (64 bytes) is not zero.
__attribute__((target("avx2"))) inline std::uint64_t positions(__m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    const auto low = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, zero)));
    const auto high = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, zero)));
    return low | (std::uint64_t{high} << 32);
}

template <bool AsciiPairs>
__attribute__((target("avx2"))) inline std::size_t groupsAvx2(
    const PairFilter::Tables& tables, bool pairFirst, unsigned activeBuckets, const char* data,
    std::size_t base, std::size_t last, std::uint64_t& bits) {
    // Inactive buckets are masked out of the first table, which keeps them out of every result.
    const Avx2Tables t{
        _mm256_and_si256(load256(tables.lo0), _mm256_set1_epi8(static_cast<char>(activeBuckets))),
        load256(tables.hi0),
        load256(tables.lo1),
        load256(tables.hi1),
        load256(tables.lo2),
        load256(tables.hi2),
        load256(tables.lo3),
        load256(tables.hi3),
        _mm256_set1_epi8(0x0f)};
    // Two groups per step while both lie before `last` and their reads within the padding.
    for (; base + 65 <= last; base += 128) {
        __m256i a = candidates<AsciiPairs>(t, data + base);
        __m256i b = candidates<AsciiPairs>(t, data + base + 32);
        __m256i c = candidates<AsciiPairs>(t, data + base + 64);
        __m256i d = candidates<AsciiPairs>(t, data + base + 96);
        __m256i any;
        if (pairFirst) {
            any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
            if (_mm256_testz_si256(any, any)) continue;
        }
        a = refined(t, data + base, a);
        b = refined(t, data + base + 32, b);
        c = refined(t, data + base + 64, c);
        d = refined(t, data + base + 96, d);
        any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (_mm256_testz_si256(any, any)) continue;
        if (const std::uint64_t first = positions(a, b)) {
            bits = first;
            return base;
        }
        bits = positions(c, d);
        return base + 64;
    }
    for (; base < last; base += 64) {
        const __m256i a = refined(t, data + base, candidates<AsciiPairs>(t, data + base));
        const __m256i b = refined(t, data + base + 32, candidates<AsciiPairs>(t, data + base + 32));
        const __m256i any = _mm256_or_si256(a, b);
        if (_mm256_testz_si256(any, any)) continue;
        bits = positions(a, b);
        return base;
    }
    return last;
}

}  // namespace

__attribute__((target("avx2"), noinline)) std::size_t nextGroupAvx2(
    const PairFilter::Tables& tables, bool asciiPairs, bool pairFirst, unsigned activeBuckets,
    const char* data, std::size_t base, std::size_t last, std::uint64_t& bits) {
    return asciiPairs ? groupsAvx2<true>(tables, pairFirst, activeBuckets, data, base, last, bits)
                      : groupsAvx2<false>(tables, pairFirst, activeBuckets, data, base, last, bits);
}

__attribute__((target("avx512bw"), noinline)) std::size_t nextGroupsAvx512(
    const PairFilter::Tables& tables, bool pairFirst, unsigned activeBuckets, const char* data,
    std::size_t& base, std::size_t last, PairFilter::Group* out) {
    const Avx512Tables t = loadAvx512Tables(tables, activeBuckets);
    std::size_t n = 0;
    std::size_t at = base;
    // With pairFirst, a step whose pairs all fail ends at once; else all four places are tested
    // before the branch (with many literals the pair test alone passes most steps). Both groups of
    // a step are written, and each counts only when it has a candidate: no branch on which of them
    // has one.
    for (; at + 65 <= last && n + 2 <= PairFilter::kGroupBatch; at += 128) {
        const __m512i a = candidates(t, data + at);
        const __m512i b = candidates(t, data + at + 64);
        if (pairFirst) {
            const __m512i any = _mm512_or_si512(a, b);
            if (_mm512_test_epi8_mask(any, any) == 0) continue;
        }
        const std::uint64_t first = refined(t, data + at, a);
        const std::uint64_t second = refined(t, data + at + 64, b);
        if (!pairFirst && (first | second) == 0) continue;
        out[n] = {at, first};
        n += first != 0;
        out[n] = {at + 64, second};
        n += second != 0;
    }
    if (n + 2 > PairFilter::kGroupBatch) {
        base = at;
        return n;
    }
    for (; at < last && n < PairFilter::kGroupBatch; at += 64) {
        const std::uint64_t mask = refined(t, data + at, candidates(t, data + at));
        out[n] = {at, mask};
        n += mask != 0;
    }
    base = at;
    return n;
}

}  // namespace scan
