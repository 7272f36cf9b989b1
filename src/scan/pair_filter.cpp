

#include "scan/pair_filter.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace scan {
namespace {

unsigned pairIndex(const char* p) {
    return static_cast<unsigned char>(p[0]) |
           (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8);
}

// The nibble sets of one bucket at the four places the filter tests, one bit per nibble value.
struct NibbleSets {
    std::array<std::uint16_t, 4> lo{}, hi{};

    [[nodiscard]] NibbleSets with(const NibbleSets& other) const {
        NibbleSets sum = *this;
        for (std::size_t i = 0; i < 4; ++i) {
            sum.lo[i] = static_cast<std::uint16_t>(sum.lo[i] | other.lo[i]);
            sum.hi[i] = static_cast<std::uint16_t>(sum.hi[i] | other.hi[i]);
        }
        return sum;
    }
    // How often four bytes of ordinary data pass the bucket's lookups: the product of the
    // weights of the bytes that pass at each place.
    [[nodiscard]] std::int64_t passing(PairFilter::Buckets buckets) const {
        std::int64_t n = 1;
        if (buckets == PairFilter::Buckets::Pairs) {
            for (std::size_t i = 0; i < 2; ++i)
                n *= std::int64_t{std::popcount(lo[i])} * std::popcount(hi[i]);
            return n;
        }
        for (std::size_t i = 0; i < 4; ++i) n *= weightOf(lo[i], hi[i]);
        return n;
    }

  private:
    // About how often the bytes with these nibbles occur in data, relative to most bytes (1
    // each): a zero 64, the other bytes below 0x10 and the space 8, 0xFF 4. Zeros fill much of
    // programs and images, small numbers and spaces much of the rest, and a bucket that lets
    // them pass hands back many groups.
    static std::int64_t weightOf(std::uint16_t lo, std::uint16_t hi) {
        const auto has = [](std::uint16_t set, unsigned n) { return (set >> n & 1) != 0; };
        std::int64_t w = std::int64_t{std::popcount(lo)} * std::popcount(hi);
        if (has(hi, 0)) w += 7 * std::popcount(lo) + (has(lo, 0) ? 56 : 0);
        if (has(hi, 2) && has(lo, 0)) w += 7;
        if (has(hi, 15) && has(lo, 15)) w += 3;
        return w;
    }
};

FilterPath choosePath(MatcherPath path) {
    if (path == MatcherPath::Portable) return FilterPath::Portable;
    if (path == MatcherPath::Best && __builtin_cpu_supports("avx512bw")) return FilterPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return FilterPath::Avx2;
    return FilterPath::Portable;
}

// A bucket key: the literal's first two bytes, and whether it is that long only. A two-byte
// literal is kept apart from the longer ones that begin with the same pair, so that once it is
// no longer searched for, the longer ones are told apart by their third and fourth bytes.
constexpr unsigned kShort = 1u << 16;

unsigned pairOfKey(unsigned key) {
    return key & 0xffff;
}

// Spreads the distinct keys over the buckets so that little data besides their own literals
// passes the four nibble tests: each goes first to the bucket whose passing share of data
// grows least, then single keys move between buckets while that lowers the total. Weighing
// all four places (not the pair alone) keeps the groups handed to the matchers few, which is
// what costs: the pair test alone then skips fewer groups, so the SIMD paths test all four
// places before they branch. The two keys of one pair never share a bucket.
std::vector<unsigned> assignBuckets(const std::vector<unsigned>& keys,
                                    const std::vector<NibbleSets>& keySets,
                                    PairFilter::Buckets how) {
    constexpr unsigned kNone = PairFilter::kBuckets;
    std::vector<unsigned> bucket(keys.size(), kNone);
    std::array<NibbleSets, PairFilter::kBuckets> sets{};
    const auto allowed = [&](std::size_t i, unsigned k) {
        for (std::size_t j = 0; j < keys.size(); ++j)
            if (j != i && bucket[j] == k && pairOfKey(keys[j]) == pairOfKey(keys[i])) return false;
        return true;
    };
    const auto growth = [&](std::size_t i, unsigned k) {
        return sets[k].with(keySets[i]).passing(how) - sets[k].passing(how);
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
        unsigned best = 0;
        for (unsigned k = 0; k < PairFilter::kBuckets; ++k) {
            if (!allowed(i, k)) continue;
            if (const std::int64_t g = growth(i, k); g < bestGrowth) {
                best = k;
                bestGrowth = g;
            }
        }
        bucket[i] = best;
        sets[best] = sets[best].with(keySets[i]);
    }
    const auto setOf = [&](unsigned k, std::size_t without) {
        NibbleSets set;
        for (std::size_t j = 0; j < keys.size(); ++j)
            if (bucket[j] == k && j != without) set = set.with(keySets[j]);
        return set;
    };
    for (int round = 0; round < 64; ++round) {
        bool moved = false;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const unsigned from = bucket[i];
            const std::int64_t gain = sets[from].passing(how) - setOf(from, i).passing(how);
            unsigned best = from;
            std::int64_t bestGrowth = gain;
            for (unsigned k = 0; k < PairFilter::kBuckets; ++k) {
                if (k == from || !allowed(i, k)) continue;
                if (const std::int64_t g = growth(i, k); g < bestGrowth) {
                    best = k;
                    bestGrowth = g;
                }
            }
            if (best == from) continue;
            bucket[i] = best;
            sets[from] = setOf(from, keys.size());
            sets[best] = sets[best].with(keySets[i]);
            moved = true;
        }
        if (!moved) break;
    }
    return bucket;
}

}  // namespace

PairFilter::PairFilter(std::span<const std::string_view> literals, MatcherPath path,
                       Buckets buckets)
    : pairBuckets_(std::make_unique<std::uint8_t[]>(65536)),
      bucketOf_(literals.size()),
      path_(choosePath(path)),
      pairFirst_(buckets == Buckets::Pairs) {
    // Literals with the same key share its bucket.
    std::vector<unsigned> keys;
    std::vector<NibbleSets> keySets;
    std::vector<std::size_t> keyOf(literals.size());
    for (std::size_t i = 0; i < literals.size(); ++i) {
        const unsigned key = pairIndex(literals[i].data()) | (literals[i].size() == 2 ? kShort : 0);
        const auto at = std::find(keys.begin(), keys.end(), key);
        keyOf[i] = static_cast<std::size_t>(at - keys.begin());
        if (at == keys.end()) {
            keys.push_back(key);
            keySets.emplace_back();
        }
        // The bytes the key's literals hold at each place; any byte past a literal's end.
        NibbleSets& set = keySets[keyOf[i]];
        for (std::size_t at = 0; at < 4; ++at) {
            if (at >= literals[i].size()) {
                set.lo[at] = set.hi[at] = 0xFFFF;
                continue;
            }
            const auto b = static_cast<unsigned char>(literals[i][at]);
            set.lo[at] = static_cast<std::uint16_t>(set.lo[at] | 1u << (b & 15));
            set.hi[at] = static_cast<std::uint16_t>(set.hi[at] | 1u << (b >> 4));
        }
    }
    const std::vector<unsigned> bucket = assignBuckets(keys, keySets, buckets);
    for (std::size_t i = 0; i < literals.size(); ++i)
        bucketOf_[i] = static_cast<std::uint8_t>(bucket[keyOf[i]]);

    for (std::size_t j = 0; j < keys.size(); ++j) {
        const auto bit = static_cast<std::uint8_t>(1u << bucket[j]);
        const unsigned pair = pairOfKey(keys[j]);
        pairBuckets_[pair] |= bit;
        const unsigned b0 = pair & 0xff, b1 = pair >> 8;
        firstByte_[b0] = 1;
        if (b0 >= 0x80 || b1 >= 0x80) asciiPairs_ = false;
        for (std::size_t lane = 0; lane < 64; lane += 16) {
            tables_.lo0[lane + (b0 & 15)] |= bit;
            tables_.hi0[lane + (b0 >> 4)] |= bit;
            tables_.lo1[lane + (b1 & 15)] |= bit;
            tables_.hi1[lane + (b1 >> 4)] |= bit;
        }
    }
    // The third and fourth bytes, for the check of groups that passed the pair test.
    for (std::size_t i = 0; i < literals.size(); ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << bucketOf_[i]);
        const auto mark = [&](std::array<std::uint8_t, 64>& lo, std::array<std::uint8_t, 64>& hi,
                              std::size_t at) {
            for (std::size_t lane = 0; lane < 64; lane += 16)
                for (unsigned n = 0; n < 16; ++n) {
                    const bool any = at >= literals[i].size();
                    const auto b = any ? 0u : static_cast<unsigned char>(literals[i][at]);
                    if (any || n == (b & 15)) lo[lane + n] |= bit;
                    if (any || n == (b >> 4)) hi[lane + n] |= bit;
                }
        };
        mark(tables_.lo2, tables_.hi2, 2);
        mark(tables_.lo3, tables_.hi3, 3);
    }
}

std::size_t PairFilter::nextGroups(const char* data, std::size_t& base, std::size_t last,
                                   unsigned activeBuckets, Group* out) const {
    if (path_ == FilterPath::Avx512)
        return nextGroupsAvx512(tables_, pairFirst_, activeBuckets, data, base, last, out);
    std::size_t n = 0;
    while (n < kGroupBatch && base < last) {
        const std::size_t at = nextGroup(data, base, last, activeBuckets, out[n].bits);
        base = at + 64;
        if (at >= last) break;
        out[n++].base = at;
    }
    return n;
}

std::size_t PairFilter::nextGroup(const char* data, std::size_t base, std::size_t last,
                                  unsigned activeBuckets, std::uint64_t& bits) const {
    if (path_ == FilterPath::Avx2)
        return nextGroupAvx2(tables_, asciiPairs_, pairFirst_, activeBuckets, data, base, last,
                             bits);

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
