// Archimedes Tracker: "MUSX" and a 32-bit size, then little-endian chunks (a four-letter id, a
// 32-bit body size, the body): TINF (the tracker's date), MVOX (channels, 1-8), STER (a stereo
// position per channel), MNAM (title, 32 bytes), ANAM (author), MLEN (song length), PNUM
// (pattern count, 1-64), PLEN (64 pattern lengths in rows), SEQU (128 orders), one PATT per
// pattern (4 bytes per channel and row) and one SAMP per sample (SNAM, SVOL, SLEN, ROFS, RLEN
// and SDAT inside). The players read chunks up to the first id they do not know, and so does
// this walk: the module ends after the last chunk it knows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct MusxHeader : Layout<8> {
    static constexpr auto signature = tag(0, "MUSX");
};

struct MusxValue : Layout<4> {
    static constexpr auto value = u32le(0);
};

struct MusxTitle : Layout<32> {
    static constexpr auto title = text<32>(0);
};

// The start of a SAMP body: its first sub-chunk names the sample.
struct MusxSample : Layout<4> {
    static constexpr auto name = tag(0, "SNAM");
};

constexpr std::array<std::string_view, 11> kIds{"TINF", "MVOX", "STER", "MNAM", "ANAM", "MLEN",
                                                "PNUM", "PLEN", "SEQU", "PATT", "SAMP"};
constexpr unsigned kMaxChannels = 8, kMaxPatterns = 64, kMaxRows = 64, kOrders = 128;
constexpr unsigned kMaxSamples = 36;
// SNAM of 20 bytes, SVOL, SLEN, ROFS and RLEN of 4, each with its header, and SDAT's header.
constexpr std::uint64_t kMinSampleChunk = 84;

}  // namespace

Examination examineMusx(const Source& source, std::uint64_t start) {
    if (!Block(source, start, 0, MusxHeader::size).has(MusxHeader::signature))
        return implausible("no \"MUSX\"");
    ChunkRules rules{ByteOrder::Little, kIds};
    // The song's chunks, a PATT per pattern, a SAMP per sample, a few to spare.
    rules.maxChunks = 16 + kMaxPatterns + kMaxSamples;
    const auto chunks = walkChunks(source, start, MusxHeader::size, rules);

    std::string title;
    const Chunk* mvox = nullptr;
    const Chunk* pnum = nullptr;
    const Chunk* plen = nullptr;
    const Chunk* sequ = nullptr;
    const Chunk* mlen = nullptr;
    std::vector<const Chunk*> patterns;
    unsigned samples = 0;
    for (const Chunk& c : chunks) {
        if (c.id == "MVOX") mvox = &c;
        if (c.id == "PNUM") pnum = &c;
        if (c.id == "PLEN") plen = &c;
        if (c.id == "SEQU") sequ = &c;
        if (c.id == "MLEN") mlen = &c;
        if (c.id == "MNAM")
            title = cleanTitle(Block(source, start, c.body, MusxTitle::size).get(MusxTitle::title));
        if (c.id == "PATT") patterns.push_back(&c);
        if (c.id == "SAMP") {
            ++samples;
            if (c.size < kMinSampleChunk)
                return implausible(
                    withNumber("SAMP ", samples, " size ") + withNumber("", c.size, " < 84"),
                    std::move(title));
            if (!Block(source, start, c.body, MusxSample::size).has(MusxSample::name) &&
                !pastEnd(source, start, c.body, MusxSample::size))
                return implausible(withNumber("SAMP ", samples, " without SNAM first"),
                                   std::move(title));
        }
    }
    const std::uint64_t end = chunks.empty() ? MusxHeader::size : chunks.back().end();
    // The walk stopped at the input's end rather than at other data: what is missing lies
    // past it.
    const bool inputEnded = pastEnd(source, start, end, 8);
    for (const auto& [chunk, id] :
         {std::pair{mvox, "MVOX"}, {pnum, "PNUM"}, {plen, "PLEN"}, {sequ, "SEQU"}, {mlen, "MLEN"}})
        if (chunk == nullptr) {
            if (inputEnded) return measured(source, start, end + 8, title, Bound::AtLeast);
            return implausible("no " + std::string(id) + " chunk", std::move(title));
        }
    const auto value = [&](const Chunk* c) {
        // Each chunk asked for here was found: the loop above returned otherwise.
        // NOLINTNEXTLINE(clang-analyzer-core.NullDereference)
        return Block(source, start, c->body, MusxValue::size).get(MusxValue::value);
    };
    const std::uint32_t channels = value(mvox), count = value(pnum), length = value(mlen);
    if (auto reason = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(std::move(*reason), std::move(title));
    if (auto reason = requireRange("pattern count", count, 1, kMaxPatterns))
        return implausible(std::move(*reason), std::move(title));
    if (auto reason = requireRange("song length", length, 1, kOrders))
        return implausible(std::move(*reason), std::move(title));
    if (plen->size < kMaxPatterns || sequ->size < kOrders)
        return implausible("PLEN or SEQU too short", std::move(title));
    const Block rows(source, start, plen->body, kMaxPatterns);
    const Block orders(source, start, sequ->body, kOrders);
    for (unsigned i = 0; i < length; ++i)
        if (orders.u8(i) >= count)
            return implausible(withNumber("order ", i, " names pattern ") +
                                   withNumber("", orders.u8(i), " of ") + std::to_string(count),
                               std::move(title));
    if (patterns.size() > kMaxPatterns || samples > kMaxSamples)
        return implausible(withNumber("", patterns.size(), " patterns and ") +
                               withNumber("", samples, " samples stored"),
                           std::move(title));
    for (unsigned p = 0; p < count; ++p) {
        if (auto reason = requireRange("rows", rows.u8(p), 1, kMaxRows))
            return implausible(withNumber("pattern ", p, " ") + *reason, std::move(title));
        if (p >= patterns.size()) {
            if (inputEnded) return measured(source, start, end + 8, title, Bound::AtLeast);
            return implausible(withNumber("", patterns.size(), " PATT chunks for ") +
                                   withNumber("", count, " patterns"),
                               std::move(title));
        }
        const std::uint64_t needed = std::uint64_t{rows.u8(p)} * channels * 4;
        if (patterns[p]->size < needed)
            return implausible(withNumber("pattern ", p, " PATT size ") +
                                   withNumber("", patterns[p]->size, " < ") +
                                   std::to_string(needed),
                               std::move(title));
    }
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
