#include "scan/pair_filter.hpp"

#include <bit>
#include <vector>

namespace scan {
namespace {

unsigned pairIndex(const char* p) {
    return static_cast<unsigned char>(p[0]) |
           (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8);
}

// The nibble sets of one bucket, one bit per nibble value.
struct NibbleSets {
    std::uint16_t lo0 = 0, hi0 = 0, lo1 = 0, hi1 = 0;

    [[nodiscard]] NibbleSets with(unsigned pair) const {
        const unsigned b0 = pair & 0xff, b1 = pair >> 8;
        return {static_cast<std::uint16_t>(lo0 | 1u << (b0 & 15)),
                static_cast<std::uint16_t>(hi0 | 1u << (b0 >> 4)),
                static_cast<std::uint16_t>(lo1 | 1u << (b1 & 15)),
                static_cast<std::uint16_t>(hi1 | 1u << (b1 >> 4))};
    }
    // The number of byte pairs that pass the bucket's four lookups.
    [[nodiscard]] int passing() const {
        return std::popcount(lo0) * std::popcount(hi0) * std::popcount(lo1) * std::popcount(hi1);
    }
};

FilterPath choosePath(MatcherPath path) {
    if (path == MatcherPath::Portable) return FilterPath::Portable;
    if (path == MatcherPath::Best && __builtin_cpu_supports("avx512bw")) return FilterPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return FilterPath::Avx2;
    return FilterPath::Portable;
}

}  // namespace

PairFilter::PairFilter(std::span<const std::string_view> literals, MatcherPath path)
    : pairBuckets_(std::make_unique<std::uint8_t[]>(65536)),
      bucketOf_(literals.size()),
      path_(choosePath(path)) {
    // Each literal goes to the bucket whose set of passing byte pairs grows least by it, so
    // that few pairs besides the literals' own pass; literals that share a pair share a bucket.
    std::array<NibbleSets, kBuckets> sets{};
    for (std::size_t i = 0; i < literals.size(); ++i) {
        const unsigned pair = pairIndex(literals[i].data());
        unsigned best = 0;
        int bestGrowth = 1 << 30;
        for (unsigned k = 0; k < kBuckets; ++k) {
            const int growth = sets[k].with(pair).passing() - sets[k].passing();
            if (growth < bestGrowth) {
                best = k;
                bestGrowth = growth;
            }
        }
        sets[best] = sets[best].with(pair);
        bucketOf_[i] = static_cast<std::uint8_t>(best);

        const auto bit = static_cast<std::uint8_t>(1u << best);
        pairBuckets_[pair] |= bit;
        const unsigned b0 = pair & 0xff, b1 = pair >> 8;
        firstByte_[b0] = 1;
        for (std::size_t lane = 0; lane < 64; lane += 16) {
            tables_.lo0[lane + (b0 & 15)] |= bit;
            tables_.hi0[lane + (b0 >> 4)] |= bit;
            tables_.lo1[lane + (b1 & 15)] |= bit;
            tables_.hi1[lane + (b1 >> 4)] |= bit;
        }
    }
}

std::size_t PairFilter::nextGroup(const char* data, std::size_t base, std::size_t last,
                                  unsigned activeBuckets, std::uint64_t& bits) const {
    if (path_ == FilterPath::Avx512)
        return nextGroupAvx512(tables_, activeBuckets, data, base, last, bits);
    if (path_ == FilterPath::Avx2)
        return nextGroupAvx2(tables_, activeBuckets, data, base, last, bits);

    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const std::uint8_t* first = firstByte_.data();
    const std::uint8_t* pairs = pairBuckets_.get();
    for (; base < last; base += 64) {
        std::uint64_t found = 0;
        for (std::size_t at = 0; at < 64; at += 8) {
            const unsigned char* p = bytes + base + at;
            // Eight positions at a time on the first byte alone, then the byte pair.
            if (!(first[p[0]] | first[p[1]] | first[p[2]] | first[p[3]] | first[p[4]] |
                  first[p[5]] | first[p[6]] | first[p[7]]))
                continue;
            for (std::size_t j = 0; j < 8; ++j)
                if (pairs[pairIndex(data + base + at + j)] & activeBuckets)
                    found |= std::uint64_t{1} << (at + j);
        }
        if (found) {
            bits = found;
            return base;
        }
    }
    return last;
}

}  // namespace scan
