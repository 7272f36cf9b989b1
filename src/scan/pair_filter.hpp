// The candidate filter that both matchers run first: it marks the positions whose byte and the
// byte after it could begin one of a set of literals, 64 positions at a time.
//
// Literals are spread over eight buckets. For the SIMD paths a byte pair passes bucket k when
// both nibbles of its first byte and both nibbles of its second byte occur at that place in
// some literal of bucket k (four table lookups); the portable path looks the pair up in a
// table of 65536 entries. Buckets decide only how many candidates pass: the matchers verify
// every candidate in full, so results never depend on the buckets. Most pairs that pass begin
// no literal ("MT" not followed by "M"); the SIMD paths check the third and fourth bytes the
// same way before they hand a group back (a literal shorter than that lets any byte pass), and
// the buckets are chosen for few passes at all four places in ordinary data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace scan {

// Best: the widest filter the CPU runs (AVX-512BW, then AVX2, then portable). Avx2 and Portable
// cap the choice, so that each path can be run and compared on one machine.
enum class MatcherPath { Best, Avx2, Portable };

enum class FilterPath { Avx512, Avx2, Portable };

class PairFilter {
  public:
    static constexpr unsigned kBuckets = 8;
    // Bytes past the end of the searched range that `nextGroups` may read (and ignores).
    static constexpr std::size_t kPadding = 128;

    // How the literals are spread over the buckets. FourPlaces: for few passes at all four
    // places the SIMD paths test, zeros, small numbers and spaces weighing as the common bytes
    // they are; what a large set needs (the batch command's), whose pairs alone pass most steps.
    // Pairs: for few byte pairs passing, all pairs alike; the better choice for a few literals
    // (the interactive scan's), whose pairs alone skip most steps.
    enum class Buckets { FourPlaces, Pairs };

    // Every literal holds at least two bytes.
    PairFilter(std::span<const std::string_view> literals, MatcherPath path,
               Buckets buckets = Buckets::FourPlaces);

    [[nodiscard]] unsigned bucketOf(std::size_t literal) const { return bucketOf_[literal]; }
    [[nodiscard]] FilterPath path() const { return path_; }

    // A 64-position group with candidates: bit j of `bits` is position base + j.
    struct Group {
        std::size_t base;
        std::uint64_t bits;
    };
    static constexpr std::size_t kGroupBatch = 32;
    // The 64-position groups from `base` (a multiple of 64, below `last`) on with a candidate
    // of a bucket in `activeBuckets`, up to kGroupBatch at a time: puts them in `out` and
    // returns how many, and moves `base` past the groups searched (to `last` or more once none
    // is left before it). Positions at or after `last` may be marked; callers ignore them.
    // Reads no further than `last` + kPadding bytes into `data`.
    std::size_t nextGroups(const char* data, std::size_t& base, std::size_t last,
                           unsigned activeBuckets, Group* out) const;

    // Nibble tables of the SIMD paths: for a byte b at the first (second, third, fourth)
    // position of a literal in bucket k, bit k is set in lo0[b & 15] and hi0[b >> 4] (lo1 and
    // hi1, ...), repeated in each 16-byte lane.
    struct Tables {
        alignas(64) std::array<std::uint8_t, 64> lo0{}, hi0{}, lo1{}, hi1{}, lo2{}, hi2{}, lo3{},
            hi3{};
    };

  private:
    // One group as nextGroups finds them, on the paths without a batched search: returns its
    // first position and puts its candidate positions in `bits`, or returns `last` or more.
    std::size_t nextGroup(const char* data, std::size_t base, std::size_t last,
                          unsigned activeBuckets, std::uint64_t& bits) const;

    Tables tables_;
    std::array<std::uint8_t, 256> firstByte_{};  // 1 for the first byte of a literal
    // Bucket bits of the literals that begin with a byte pair (index: first | second << 8).
    std::unique_ptr<std::uint8_t[]> pairBuckets_;
    std::vector<std::uint8_t> bucketOf_;
    FilterPath path_ = FilterPath::Portable;
    bool asciiPairs_ = true;  // no literal's first or second byte is 0x80 or above
    bool pairFirst_ = false;  // Buckets::Pairs: the pair test alone ends most steps
};

// The SIMD group searches, each in a file compiled for its instruction set.
// pairFirst: a step whose byte pairs all fail ends before the third and fourth bytes are tested.
std::size_t nextGroupAvx2(const PairFilter::Tables& tables, bool asciiPairs, bool pairFirst,
                          unsigned activeBuckets, const char* data, std::size_t base,
                          std::size_t last, std::uint64_t& bits);
std::size_t nextGroupsAvx512(const PairFilter::Tables& tables, bool pairFirst,
                             unsigned activeBuckets, const char* data, std::size_t& base,
                             std::size_t last, PairFilter::Group* out);

}  // namespace scan
