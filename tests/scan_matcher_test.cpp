// The chunk matcher's SIMD and portable paths against a plain search, at every chunk length
// around the vector widths and with signatures cut off by the chunk's end.
#include <gtest/gtest.h>

#include <random>

#include "scan/chunk_matcher.hpp"

namespace {

scan::ChunkHits plainSearch(const std::string& chunk, scan::SignatureMask enabled) {
    scan::ChunkHits hits;
    for (std::size_t i = 0; i < scan::kSignatureCount; ++i) {
        if (!(enabled & (1u << i))) continue;
        const auto p = chunk.find(scan::kSignatures[i].bytes);
        if (p == std::string::npos) continue;
        hits.found |= 1u << i;
        hits.at[i] = static_cast<std::int32_t>(p);
    }
    return hits;
}

void expectSame(const scan::ChunkHits& got, const scan::ChunkHits& want, const std::string& what) {
    ASSERT_EQ(got.found, want.found) << what;
    for (std::size_t i = 0; i < scan::kSignatureCount; ++i) {
        if (want.found & (1u << i)) {
            EXPECT_EQ(got.at[i], want.at[i]) << what << " signature " << i;
        }
    }
}

TEST(ScanMatcher, BothPathsAgreeWithAPlainSearch) {
    std::mt19937 rng(7);
    // Bytes drawn mostly from the signatures' own letters, so near misses are everywhere.
    const std::string alphabet = "M.K!FLT468CHNSRi f_UrackVAPBOD2\xFE";
    const scan::SignatureMask masks[] = {0xFFFF, 0x0001, 0x0600, 0x8000, 0x7FFE, 0};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = round < 200 ? round : rng() % 3000;
        std::string chunk(length, '\0');
        for (char& c : chunk) c = alphabet[rng() % alphabet.size()];
        if (length > 0 && rng() % 2) {
            const auto& sig = scan::kSignatures[rng() % scan::kSignatureCount].bytes;
            const std::size_t at = rng() % length;
            chunk.replace(at, std::min(sig.size(), length - at), sig.substr(0, length - at));
        }
        // The padding behind the chunk holds the rest of a signature: it must not count.
        std::string buffer =
            chunk + "MAS_UTrack_V" + std::string(scan::ChunkMatcher::kPadding, 'M');
        const scan::SignatureMask enabled = masks[round % std::size(masks)];
        for (auto path :
             {scan::MatcherPath::Best, scan::MatcherPath::Avx2, scan::MatcherPath::Portable}) {
            const scan::ChunkMatcher matcher(enabled, path);
            expectSame(matcher.find(buffer.data(), length), plainSearch(chunk, enabled),
                       "round " + std::to_string(round));
        }
    }
}

TEST(ScanMatcher, SignatureThatEndsExactlyAtTheChunkEndCounts) {
    for (const auto& sig : scan::kSignatures) {
        std::string chunk = std::string(40, '.') + std::string(sig.bytes);
        const std::string buffer = chunk + std::string(scan::ChunkMatcher::kPadding, '\0');
        for (auto path :
             {scan::MatcherPath::Best, scan::MatcherPath::Avx2, scan::MatcherPath::Portable}) {
            const scan::ChunkMatcher matcher(0xFFFF, path);
            expectSame(matcher.find(buffer.data(), chunk.size()), plainSearch(chunk, 0xFFFF),
                       std::string(sig.bytes));
            expectSame(matcher.find(buffer.data(), chunk.size() - 1),
                       plainSearch(chunk.substr(0, chunk.size() - 1), 0xFFFF),
                       "cut " + std::string(sig.bytes));
        }
    }
}

// A whole chunk in which every 64-byte group holds near misses ("MAS_UTrack_X" passes the filter
// on its first four bytes), so the filter hands back every group, many batches of them: the one
// real signature is found wherever it lies, before, inside and after the first batches.
TEST(ScanMatcher, FirstOccurrenceBehindManyGroupsOfNearMisses) {
    const auto chunkSize = static_cast<std::size_t>(scan::kChunkSize);
    std::string nearMisses;
    while (nearMisses.size() < chunkSize) nearMisses += "MAS_UTrack_X....";
    nearMisses.resize(chunkSize);
    const std::size_t ult = 13;  // "MAS_UTrack_V"
    ASSERT_EQ(scan::kSignatures[ult].bytes, "MAS_UTrack_V");
    const std::size_t places[] = {0,           64 * 31 + 16, 64 * 32, 64 * 33 + 48,
                                  64 * 34 + 5, 64 * 65 + 32, 64 * 97, chunkSize - 12};
    for (const std::size_t at : places) {
        std::string chunk = nearMisses;
        chunk.replace(at, 12, "MAS_UTrack_V");
        const std::string buffer = chunk + std::string(scan::ChunkMatcher::kPadding, '\0');
        for (auto path :
             {scan::MatcherPath::Best, scan::MatcherPath::Avx2, scan::MatcherPath::Portable}) {
            const scan::ChunkMatcher matcher(scan::SignatureMask{1} << ult, path);
            expectSame(matcher.find(buffer.data(), chunk.size()),
                       plainSearch(chunk, scan::SignatureMask{1} << ult),
                       "at " + std::to_string(at));
        }
    }
}

}  // namespace
