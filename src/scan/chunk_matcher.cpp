/*
 * Searches a chunk in two stages: the pair filter proposes positions, and verify compares the full
 * signatures there. The constructor builds the tables that link signatures to byte pairs and to
 * filter buckets. During find, a set of wanted signatures shrinks with each hit, which keeps the
 * first occurrence, narrows the active buckets and ends the search early once nothing is left.
 * That state is local to the call, so find changes no member.
 */
#include "scan/chunk_matcher.hpp"

#include <cstring>
#include <string_view>
#include <vector>

namespace scan {
namespace {

unsigned pairIndex(const char* p) {
    // Through unsigned char, since a plain char may be signed and a byte from 0x80 up would then
    // give a wrong index. The bytes 0x41 0x42 give 0x4241.
    return static_cast<unsigned char>(p[0]) |
           (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8);
}

std::vector<std::string_view> enabledBytes(SignatureMask enabled) {
    std::vector<std::string_view> bytes;
    // Ascending order matters: the constructor counts literals in the same order to ask for their
    // buckets.
    for (std::size_t i = 0; i < kSignatureCount; ++i)
        if (enabled & (SignatureMask{1} << i)) bytes.push_back(kSignatures[i].bytes);
    return bytes;
}

}  // namespace

ChunkMatcher::ChunkMatcher(SignatureMask enabled, MatcherPath path)
    : filter_(enabledBytes(enabled), path, PairFilter::Buckets::Pairs),
      enabled_(enabled),
      byPair_(std::make_unique<std::uint16_t[]>(65536)) {
    static_assert(kSignatureCount <= 16, "signature masks per byte pair are 16 bits wide");
    std::size_t literal = 0;  // the signature's place among the filter's literals
    for (std::size_t i = 0; i < kSignatureCount; ++i) {
        if (!(enabled & (SignatureMask{1} << i))) continue;
        // Or-ed in, because several signatures may start with the same two bytes.
        byPair_[pairIndex(kSignatures[i].bytes.data())] |= static_cast<std::uint16_t>(1u << i);
        // The count moves on for enabled signatures only: with mask 0b101, signature 2 is literal
        // 1.
        bucketOf_[i] = static_cast<std::uint8_t>(filter_.bucketOf(literal++));
    }
}

SignatureMask ChunkMatcher::verify(const char* data, std::size_t length, std::size_t pos,
                                   SignatureMask wanted, ChunkHits& hits) const {
    SignatureMask candidates = byPair_[pairIndex(data + pos)] & wanted;
    while (candidates) {
        const int i = __builtin_ctz(candidates);
        candidates &= candidates - 1;
        const std::string_view sig = kSignatures[static_cast<std::size_t>(i)].bytes;
        // The length test comes first, so a signature that runs into the padding is no hit.
        if (pos + sig.size() <= length && std::memcmp(data + pos, sig.data(), sig.size()) == 0) {
            hits.found |= SignatureMask{1} << i;
            hits.at[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(pos);
            // No longer wanted, so a later occurrence cannot overwrite the position.
            wanted &= ~(SignatureMask{1} << i);
        }
    }
    return wanted;
}

unsigned ChunkMatcher::bucketsOf(SignatureMask signatures) const {
    unsigned buckets = 0;
    // Built anew from the remaining signatures, so a bucket shared by two of them stays active
    // until both are found.
    for (; signatures; signatures &= signatures - 1)
        buckets |= 1u << bucketOf_[static_cast<std::size_t>(__builtin_ctz(signatures))];
    return buckets;
}

ChunkHits ChunkMatcher::find(const char* data, std::size_t length) const {
    ChunkHits hits;
    // A length of 0 would make length - 1 below wrap around to a huge value.
    if (enabled_ == 0 || length < 2) return hits;
    SignatureMask wanted = enabled_;
    unsigned active = bucketsOf(wanted);
    const std::size_t last = length - 1;  // a signature needs at least two bytes

    PairFilter::Group groups[PairFilter::kGroupBatch];
    for (std::size_t base = 0; base < last;) {
        // Groups found before a signature is no longer wanted may hold candidates of buckets
        // that are then inactive: verify() keeps to the wanted signatures whatever passes.
        const std::size_t count = filter_.nextGroups(data, base, last, active, groups);
        for (std::size_t g = 0; g < count; ++g) {
            // Candidate positions of the group, lowest first.
            for (std::uint64_t bits = groups[g].bits; bits; bits &= bits - 1) {
                const std::size_t pos =
                    groups[g].base + static_cast<std::size_t>(__builtin_ctzll(bits));
                // The last group can reach beyond the chunk's final pair. Positions only rise, so
                // nothing valid follows.
                if (pos >= last) return hits;
                const SignatureMask still = verify(data, length, pos, wanted, hits);
                if (still == wanted) continue;
                wanted = still;
                if (wanted == 0) return hits;
                // Takes effect at the next nextGroups call; the groups already in the batch are
                // still worked through.
                active = bucketsOf(wanted);
            }
        }
    }
    return hits;
}

}  // namespace scan
