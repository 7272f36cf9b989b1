// The AVX2 candidate filter: per position, the nibbles of the byte there and of the byte after
// it are looked up in the filter tables (one shuffle each); a position whose four lookups share
// a bucket bit of a still wanted signature is verified in full.
#include <immintrin.h>

#include "scan/chunk_matcher.hpp"

namespace scan {
namespace {

struct Filter {
    __m256i lo0, hi0, lo1, hi1, nibble;
};

__attribute__((target("avx2"))) inline __m256i candidates(const Filter& f, const char* p) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i m0 = _mm256_and_si256(
        _mm256_shuffle_epi8(f.lo0, _mm256_and_si256(v0, f.nibble)),
        _mm256_shuffle_epi8(f.hi0, _mm256_and_si256(_mm256_srli_epi16(v0, 4), f.nibble)));
    const __m256i m1 = _mm256_and_si256(
        _mm256_shuffle_epi8(f.lo1, _mm256_and_si256(v1, f.nibble)),
        _mm256_shuffle_epi8(f.hi1, _mm256_and_si256(_mm256_srli_epi16(v1, 4), f.nibble)));
    return _mm256_and_si256(m0, m1);
}

}  // namespace

// The first 64-byte group at or after `base` (below `last`) with a candidate of an active
// bucket, its candidate positions in `bits`; `last` when there is none. A function of its
// own with no calls inside, so that the tables stay in registers for the whole run of groups
// (the verification between runs would otherwise force them out to the stack).
__attribute__((target("avx2"), noinline)) std::size_t nextGroup(const Filter& filter,
                                                                unsigned activeBuckets,
                                                                const char* data, std::size_t base,
                                                                std::size_t last,
                                                                std::uint64_t& bits) {
    const Filter f = filter;
    const __m256i active = _mm256_set1_epi8(static_cast<char>(activeBuckets));
    const __m256i zero = _mm256_setzero_si256();
    for (; base < last; base += 64) {
        const __m256i a = _mm256_and_si256(candidates(f, data + base), active);
        const __m256i b = _mm256_and_si256(candidates(f, data + base + 32), active);
        const __m256i any = _mm256_or_si256(a, b);
        if (_mm256_testz_si256(any, any)) continue;
        const auto low =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, zero)));
        const auto high =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, zero)));
        bits = low | (std::uint64_t{high} << 32);
        return base;
    }
    return last;
}

__attribute__((target("avx2"))) ChunkHits ChunkMatcher::findAvx2(const char* data,
                                                                 std::size_t length) const {
    ChunkHits hits;
    SignatureMask wanted = enabled_;
    const Filter f{_mm256_load_si256(reinterpret_cast<const __m256i*>(tables_.lo0.data())),
                   _mm256_load_si256(reinterpret_cast<const __m256i*>(tables_.hi0.data())),
                   _mm256_load_si256(reinterpret_cast<const __m256i*>(tables_.lo1.data())),
                   _mm256_load_si256(reinterpret_cast<const __m256i*>(tables_.hi1.data())),
                   _mm256_set1_epi8(0x0f)};
    unsigned active = bucketsOf(wanted);
    const std::size_t last = length - 1;  // a signature needs at least two bytes

    std::uint64_t bits = 0;
    for (std::size_t base = nextGroup(f, active, data, 0, last, bits); base < last;
         base = nextGroup(f, active, data, base + 64, last, bits)) {
        // Candidate positions of the group, lowest first.
        for (; bits; bits &= bits - 1) {
            const std::size_t pos = base + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (pos >= last) return hits;
            const SignatureMask still = verify(data, length, pos, wanted, hits);
            if (still == wanted) continue;
            wanted = still;
            if (wanted == 0) return hits;
            active = bucketsOf(wanted);
        }
    }
    return hits;
}

}  // namespace scan
