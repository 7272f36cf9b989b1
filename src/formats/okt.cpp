// Oktalyzer: "OKTASONG", then big-endian IFF chunks: CMOD (channel modes), SAMP (32 bytes per
// sample), SPEE, SLEN (pattern count), PLEN (song length), PATT (order list), one PBOD per pattern
// and one SBOD per sample that has data. The module ends after the last of those bodies.
#include <array>
#include <string>
#include <vector>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::array<std::string_view, 8> kIds{"CMOD", "SAMP", "SPEE", "SLEN",
                                               "PLEN", "PATT", "PBOD", "SBOD"};
struct OktHeader : Layout<8> {
    static constexpr auto signature = tag(0, "OKTASONG");
};

// An entry of the SAMP chunk.
struct OktSample : Layout<32> {
    static constexpr auto length = u32be(20);
    static constexpr auto volume = u16be(28);
};

// The body of SLEN (pattern count) and of PLEN (song length).
struct OktCount : Layout<2> {
    static constexpr auto value = u16be(0);
};

constexpr std::size_t kSampleSize = OktSample::size;
constexpr unsigned kMaxSamples = 36, kMaxPatterns = 64, kMaxOrders = 128;

}  // namespace

Examination examineOkt(const Source& source, std::uint64_t start) {
    if (!Block(source, start, 0, OktHeader::size).has(OktHeader::signature))
        return implausible("no \"OKTASONG\"");
    ChunkRules rules{ByteOrder::Big, kIds};
    rules.maxChunks = 6 + kMaxPatterns + kMaxSamples;
    const auto chunks = walkChunks(source, start, OktHeader::size, rules);

    // The six header chunks come first, in this order, with their fixed sizes.
    constexpr std::array<std::pair<std::string_view, std::uint64_t>, 6> kHeader{
        {{"CMOD", 8}, {"SAMP", 0}, {"SPEE", 2}, {"SLEN", 2}, {"PLEN", 2}, {"PATT", 128}}};
    for (std::size_t i = 0; i < kHeader.size(); ++i) {
        const auto [id, size] = kHeader[i];
        if (i >= chunks.size() || chunks[i].id != id) {
            // The input ends before this chunk's header: the rest of the module lies past it.
            const std::uint64_t at = i == 0 ? OktHeader::size : chunks[i - 1].end();
            if (i == chunks.size() && pastEnd(source, start, at, 8))
                return measured(source, start, at + 8, {}, Bound::AtLeast);
            return implausible("no " + std::string(id) + " chunk where expected");
        }
        if (size != 0 && chunks[i].size != size)
            return implausible(std::string(id) + " size " + std::to_string(chunks[i].size) +
                               " != " + std::to_string(size));
    }
    if (pastEnd(source, start, 0, chunks[5].end()))
        return measured(source, start, chunks[5].end(), {}, Bound::AtLeast);
    const Chunk& samp = chunks[1];
    if (samp.size % kSampleSize != 0 || samp.size / kSampleSize > kMaxSamples)
        return implausible("SAMP size " + std::to_string(samp.size) + " is not 1-36 samples");
    const auto samples = static_cast<unsigned>(samp.size / kSampleSize);
    const Block s(source, start, samp.body, samples * kSampleSize);
    std::vector<std::uint64_t> dataSizes;  // of the samples that have an SBOD, in order
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * kSampleSize;
        if (auto reason = requireRange("volume", s.get(OktSample::volume, at), 0, 64))
            return implausible(withNumber("sample ", i + 1, " ") + *reason);
        if (s.get(OktSample::length, at) != 0) dataSizes.push_back(s.get(OktSample::length, at));
    }
    const unsigned patterns =
        Block(source, start, chunks[3].body, OktCount::size).get(OktCount::value);
    const unsigned orders =
        Block(source, start, chunks[4].body, OktCount::size).get(OktCount::value);
    if (auto reason = requireRange("pattern count", patterns, 1, kMaxPatterns))
        return implausible(std::move(*reason));
    if (auto reason = requireRange("song length", orders, 1, kMaxOrders))
        return implausible(std::move(*reason));
    const Block order(source, start, chunks[5].body, kMaxOrders);
    for (unsigned i = 0; i < orders; ++i)
        if (order.u8(i) >= patterns)
            return implausible("order " + std::to_string(i) + " names pattern " +
                               std::to_string(order.u8(i)) + " of " + std::to_string(patterns));

    // Bodies: the patterns, then the samples' data; the module ends with the last one expected.
    std::uint64_t end = chunks[5].end();
    unsigned bodies = 0;
    const auto expected = static_cast<unsigned>(patterns + dataSizes.size());
    for (std::size_t i = kHeader.size(); i < chunks.size() && bodies < expected; ++i, ++bodies)
        end = chunks[i].end();
    // At the input's end with bodies still to come: those are past it, the samples' ones by
    // their sizes, the patterns' at least by their chunk headers. Before foreign bytes instead,
    // fewer bodies is a writer's quirk and the module ends there.
    if (pastEnd(source, start, end, 8))
        for (unsigned b = bodies; b < expected; ++b)
            end += 8 + (b < patterns ? 0 : dataSizes[b - patterns]);
    return measured(source, start, end, {});
}

}  // namespace formats
