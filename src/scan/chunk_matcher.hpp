// Finds the first occurrence of every enabled signature inside one chunk.
//
// A hit counts only when the whole signature lies inside the chunk. Candidates come from a
// filter on the first two bytes of the signatures (AVX2 where the CPU has it, a table on the
// byte pair otherwise) and are then compared in full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scan/signatures.hpp"

namespace scan {

struct ChunkHits {
    SignatureMask found = 0;                         // bit i: kSignatures[i] occurs in the chunk
    std::array<std::int32_t, kSignatureCount> at{};  // 0-based index of the first occurrence
};

enum class MatcherPath { Best, Portable };

class ChunkMatcher {
  public:
    // Bytes past a chunk's end that `find` may read (and ignores).
    static constexpr std::size_t kPadding = 64;

    explicit ChunkMatcher(SignatureMask enabled, MatcherPath path = MatcherPath::Best);

    // `data` holds the chunk's `length` bytes followed by kPadding readable bytes.
    [[nodiscard]] ChunkHits find(const char* data, std::size_t length) const;

    [[nodiscard]] bool usesAvx2() const { return avx2_; }

    // Nibble tables of the SIMD filter: for a byte b at the first (second) position of a
    // signature in bucket k, bit k is set in lo0[b & 15] and hi0[b >> 4] (lo1, hi1).
    struct FilterTables {
        alignas(32) std::array<std::uint8_t, 32> lo0{}, hi0{}, lo1{}, hi1{};
    };

  private:
    // Records a verified hit at `pos` for every wanted signature starting with the byte pair
    // there; returns the signatures that are still wanted.
    SignatureMask verify(const char* data, std::size_t length, std::size_t pos,
                         SignatureMask wanted, ChunkHits& hits) const;
    // The filter buckets that hold the given signatures, one bit each.
    [[nodiscard]] unsigned bucketsOf(SignatureMask signatures) const;
    ChunkHits findPortable(const char* data, std::size_t length) const;
    ChunkHits findAvx2(const char* data, std::size_t length) const;

    FilterTables tables_;
    std::array<std::uint8_t, 256> firstByte_{};  // 1 for the first byte of an enabled signature
    // Signatures by their first two bytes (index: first byte | second byte << 8).
    std::unique_ptr<std::uint16_t[]> byPair_;
    SignatureMask enabled_;
    std::array<std::uint8_t, kSignatureCount> bucketOf_{};
    bool avx2_ = false;
};

}  // namespace scan
