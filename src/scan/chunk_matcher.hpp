// Finds the first occurrence of every enabled signature inside one chunk.
//
// A hit counts only when the whole signature lies inside the chunk. Candidates come from the
// pair filter on the first two bytes of the signatures and are then compared in full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scan/pair_filter.hpp"
#include "scan/signatures.hpp"

namespace scan {

struct ChunkHits {
    SignatureMask found = 0;                         // bit i: kSignatures[i] occurs in the chunk
    std::array<std::int32_t, kSignatureCount> at{};  // 0-based index of the first occurrence
};

class ChunkMatcher {
  public:
    // Bytes past a chunk's end that `find` may read (and ignores).
    static constexpr std::size_t kPadding = PairFilter::kPadding;

    explicit ChunkMatcher(SignatureMask enabled, MatcherPath path = MatcherPath::Best);

    // `data` holds the chunk's `length` bytes followed by kPadding readable bytes.
    [[nodiscard]] ChunkHits find(const char* data, std::size_t length) const;

    [[nodiscard]] FilterPath path() const { return filter_.path(); }

  private:
    // Records a verified hit at `pos` for every wanted signature starting with the byte pair
    // there; returns the signatures that are still wanted.
    SignatureMask verify(const char* data, std::size_t length, std::size_t pos,
                         SignatureMask wanted, ChunkHits& hits) const;
    // The filter buckets that hold the given signatures, one bit each.
    [[nodiscard]] unsigned bucketsOf(SignatureMask signatures) const;

    PairFilter filter_;  // first: its tables are 64-byte aligned
    SignatureMask enabled_;
    // Signatures by their first two bytes (index: first byte | second byte << 8).
    std::unique_ptr<std::uint16_t[]> byPair_;
    std::array<std::uint8_t, kSignatureCount> bucketOf_{};
};

}  // namespace scan
