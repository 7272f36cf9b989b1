#include "scan/chunk_matcher.hpp"

#include <cstring>

namespace scan {
namespace {

// Filter buckets of the SIMD path, chosen so that few byte pairs besides the signatures' own
// pass the nibble test: signatures that share a first byte or a second byte share a bucket.
// Which bucket a signature is in affects speed only; every candidate is verified in full.
constexpr std::array<std::uint8_t, kSignatureCount> kBucket{
    0,  // M.K.
    1,  // FLT4
    0,  // M!K!
    2,  // 6CHN
    2,  // 8CHN
    1,  // FLT8
    3,  // SCRM
    4,  // !Scream!
    5,  // BMOD2STM
    6,  // if
    6,  // "if  "
    7,  // MTM
    1,  // FAR 0xFE
    7,  // MAS_UTrack_V
    5,  // AMF
    4,  // PSM 0xFE
};

unsigned pairIndex(const char* p) {
    return static_cast<unsigned char>(p[0]) |
           (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8);
}

}  // namespace

ChunkMatcher::ChunkMatcher(SignatureMask enabled, MatcherPath path)
    : byPair_(std::make_unique<std::uint16_t[]>(65536)), enabled_(enabled) {
    static_assert(kSignatureCount <= 16, "signature masks per byte pair are 16 bits wide");
    for (std::size_t i = 0; i < kSignatureCount; ++i) {
        if (!(enabled & (SignatureMask{1} << i))) continue;
        const std::string_view sig = kSignatures[i].bytes;
        byPair_[pairIndex(sig.data())] |= static_cast<std::uint16_t>(1u << i);
        firstByte_[static_cast<unsigned char>(sig[0])] = 1;
        const auto b0 = static_cast<unsigned char>(sig[0]);
        const auto b1 = static_cast<unsigned char>(sig[1]);
        const auto bit = static_cast<std::uint8_t>(1u << kBucket[i]);
        // Both 128-bit lanes of the AVX2 shuffles see the same table.
        for (std::size_t lane : {0u, 16u}) {
            tables_.lo0[lane + (b0 & 15)] |= bit;
            tables_.hi0[lane + (b0 >> 4)] |= bit;
            tables_.lo1[lane + (b1 & 15)] |= bit;
            tables_.hi1[lane + (b1 >> 4)] |= bit;
        }
        bucketOf_[i] = kBucket[i];
    }
    avx2_ = path == MatcherPath::Best && __builtin_cpu_supports("avx2");
}

ChunkHits ChunkMatcher::find(const char* data, std::size_t length) const {
    if (enabled_ == 0 || length < 2) return {};
    return avx2_ ? findAvx2(data, length) : findPortable(data, length);
}

SignatureMask ChunkMatcher::verify(const char* data, std::size_t length, std::size_t pos,
                                   SignatureMask wanted, ChunkHits& hits) const {
    SignatureMask candidates = byPair_[pairIndex(data + pos)] & wanted;
    while (candidates) {
        const int i = __builtin_ctz(candidates);
        candidates &= candidates - 1;
        const std::string_view sig = kSignatures[static_cast<std::size_t>(i)].bytes;
        if (pos + sig.size() <= length && std::memcmp(data + pos, sig.data(), sig.size()) == 0) {
            hits.found |= SignatureMask{1} << i;
            hits.at[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(pos);
            wanted &= ~(SignatureMask{1} << i);
        }
    }
    return wanted;
}

unsigned ChunkMatcher::bucketsOf(SignatureMask signatures) const {
    unsigned buckets = 0;
    for (; signatures; signatures &= signatures - 1)
        buckets |= 1u << bucketOf_[static_cast<std::size_t>(__builtin_ctz(signatures))];
    return buckets;
}

ChunkHits ChunkMatcher::findPortable(const char* data, std::size_t length) const {
    ChunkHits hits;
    SignatureMask wanted = enabled_;
    const std::uint16_t* byPair = byPair_.get();
    const std::uint8_t* first = firstByte_.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t base = 0; base + 1 < length; base += 8) {
        // Eight positions at a time on the first byte alone, then the byte pair.
        if (!(first[bytes[base]] | first[bytes[base + 1]] | first[bytes[base + 2]] |
              first[bytes[base + 3]] | first[bytes[base + 4]] | first[bytes[base + 5]] |
              first[bytes[base + 6]] | first[bytes[base + 7]]))
            continue;
        for (std::size_t pos = base; pos < base + 8 && pos + 1 < length; ++pos) {
            if (!(byPair[pairIndex(data + pos)] & wanted)) continue;
            wanted = verify(data, length, pos, wanted, hits);
            if (wanted == 0) return hits;
        }
    }
    return hits;
}

}  // namespace scan
