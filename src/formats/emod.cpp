// Quadra Composer: an IFF FORM of type "EMOD" with big-endian chunks. EMIC holds the header
// (version, title, composer, tempo, the sample count and 34 bytes per sample, the pattern count
// and 26 bytes per pattern with its row count, the song length and the order list of pattern
// numbers), PATT the patterns (4 channels of 4-byte cells per row), 8SMP the 8-bit samples'
// data. The FORM size decides the end: the last chunk ends there (or one pad byte before it),
// and each chunk holds what EMIC declares.
#include <array>
#include <bitset>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct EmodHeader : Layout<20> {
    static constexpr auto form = tag(0, "FORM");
    static constexpr auto formSize = u32be(4);
    static constexpr auto type = tag(8, "EMOD");
    static constexpr auto firstChunk = tag(12, "EMIC");
};

// The start of the EMIC body, up to the sample records.
struct EmicHead : Layout<44> {
    static constexpr auto title = text<20>(2);
    static constexpr auto samples = u8(43);
};

struct EmodSample : Layout<34> {
    static constexpr auto volume = u8(1);
    static constexpr auto length = u16be(2);  // in 16-bit words
    static constexpr auto finetune = u8(25);  // signed, -8 to 7
};

// After the samples: a pad byte and the pattern count.
struct EmicPatternCount : Layout<2> {
    static constexpr auto patterns = u8(1);
};

struct EmodPattern : Layout<26> {
    static constexpr auto number = u8(0);
    static constexpr auto lastRow = u8(1);
};

constexpr std::array<std::string_view, 3> kIds{"EMIC", "PATT", "8SMP"};
constexpr std::uint64_t kFormHeader = 12, kCellsPerRow = std::uint64_t{4} * 4;
constexpr unsigned kMaxVolume = 64;

}  // namespace

bool mayBeEmod(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, EmodHeader::size);
    return h.has(EmodHeader::form) && h.has(EmodHeader::type) && h.has(EmodHeader::firstChunk);
}

Examination examineEmod(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, EmodHeader::size);
    if (!h.has(EmodHeader::form) || !h.has(EmodHeader::type))
        return implausible("no \"FORM\" of type \"EMOD\"");
    if (!h.has(EmodHeader::firstChunk)) return implausible("no EMIC chunk first");
    const std::uint64_t formEnd = 8 + std::uint64_t{h.get(EmodHeader::formSize)};

    ChunkRules rules{ByteOrder::Big, kIds};
    rules.limit = formEnd;
    rules.maxChunks = kIds.size();
    const auto chunks = walkChunks(source, start, kFormHeader, rules);
    if (chunks.empty()) return measured(source, start, formEnd, {}, Bound::AtLeast);
    const Chunk& emic = chunks[0];
    if (emic.end() > formEnd)
        return implausible(withNumber("EMIC ends at ", emic.end(), "") +
                           withNumber(", past the FORM's end at ", formEnd, ""));
    // The input ends inside the header: the FORM size is all there is to go by.
    if (pastEnd(source, start, 0, emic.end())) return measured(source, start, formEnd, {});

    // The header: its sample and pattern tables, then the orders.
    const Block head(source, start, emic.body, EmicHead::size);
    std::string title = cleanTitle(head.get(EmicHead::title));
    const unsigned samples = head.get(EmicHead::samples);
    if (auto reason = requireRange("sample count", samples, 1, 255))
        return implausible(std::move(*reason), std::move(title));
    const std::uint64_t sampleTable = emic.body + EmicHead::size;
    const Block s(source, start, sampleTable, samples * EmodSample::size);
    std::uint64_t sampleBytes = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * EmodSample::size;
        auto reason = requireRange("volume", s.get(EmodSample::volume, at), 0, kMaxVolume);
        const unsigned finetune = s.get(EmodSample::finetune, at);
        if (!reason && finetune > 7 && finetune < 0xF8)
            reason = "finetune " + hex(finetune) + " not in -8 to 7";
        if (reason) return implausible(withNumber("sample ", i + 1, " ") + *reason, title);
        sampleBytes += std::uint64_t{s.get(EmodSample::length, at)} * 2;
    }
    const std::uint64_t patternCountAt = sampleTable + samples * EmodSample::size;
    const unsigned patterns = Block(source, start, patternCountAt, EmicPatternCount::size)
                                  .get(EmicPatternCount::patterns);
    if (auto reason = requireRange("pattern count", patterns, 1, 255))
        return implausible(std::move(*reason), std::move(title));
    const std::uint64_t patternTable = patternCountAt + EmicPatternCount::size;
    const Block p(source, start, patternTable, patterns * EmodPattern::size);
    std::bitset<256> numbers;
    std::uint64_t patternBytes = 0;
    for (unsigned i = 0; i < patterns; ++i) {
        const unsigned number = p.get(EmodPattern::number, i * EmodPattern::size);
        if (numbers.test(number))
            return implausible(withNumber("pattern number ", number, " used twice"), title);
        numbers.set(number);
        patternBytes += (p.get(EmodPattern::lastRow, i * EmodPattern::size) + 1) * kCellsPerRow;
    }
    const std::uint64_t ordersAt = patternTable + patterns * EmodPattern::size;
    const Block o(source, start, ordersAt, 1 + 255);
    const unsigned songLength = o.u8(0);
    if (auto reason = requireRange("song length", songLength, 1, 255))
        return implausible(std::move(*reason), std::move(title));
    for (unsigned i = 0; i < songLength; ++i)
        if (!numbers.test(o.u8(1 + i)))
            return implausible(
                withNumber("order ", i, " names no pattern: ") + std::to_string(o.u8(1 + i)),
                title);
    const std::uint64_t headerEnd = ordersAt + 1 + songLength;
    if (headerEnd > emic.end())
        return implausible(withNumber("EMIC size ", emic.size, " too small for its tables"), title);

    // PATT and 8SMP follow, each large enough for what the header declares; the input may end
    // before them, which the FORM size then measures.
    constexpr std::array<std::string_view, 2> kBodies{"PATT", "8SMP"};
    const std::array<std::uint64_t, 2> needed{patternBytes, sampleBytes};
    for (std::size_t i = 0; i < kBodies.size(); ++i) {
        const std::uint64_t at = chunks[i].end();
        if (chunks.size() <= i + 1) {
            if (pastEnd(source, start, at, 8)) return measured(source, start, formEnd, title);
            return implausible("no " + std::string(kBodies[i]) + " chunk where expected", title);
        }
        const Chunk& c = chunks[i + 1];
        if (c.id != kBodies[i])
            return implausible("no " + std::string(kBodies[i]) + " chunk where expected", title);
        if (c.size < needed[i])
            return implausible(std::string(kBodies[i]) + withNumber(" size ", c.size, "") +
                                   withNumber(" < the ", needed[i], " bytes declared"),
                               title);
    }
    const std::uint64_t last = chunks[2].end();
    if (formEnd < last || formEnd > last + 1)
        return implausible(
            withNumber("FORM ends at ", formEnd, "") + withNumber(", its last chunk at ", last, ""),
            title);
    return measured(source, start, formEnd, std::move(title));
}

}  // namespace formats
