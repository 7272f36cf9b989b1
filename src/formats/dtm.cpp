// Digital Tracker DTM: big-endian chunks with no padding, the first of them the "D.T." header
// (type, stereo mode, sample depth, speed, tempo, sample rate, then the title to the chunk's end).
// S.Q. holds the order list, PATT the channel count, the stored pattern count and the pattern
// format (0: ProTracker cells, "2.04": note numbers, "2.06": packed events), INST the sample
// headers (50 bytes each, 52 when a sample index comes first), one DAPT per pattern and one DAIT
// per sample data; TEXT, VERS, SV19, IENV, PATN and TRKN may come between them. The module ends
// after its last chunk.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

// The header chunk: its id and size, then the fields its size counts; the title fills the rest.
struct DtmHeader : Layout<22> {
    static constexpr auto signature = tag(0, "D.T.");
    static constexpr auto length = u32be(4);  // of what follows the id and length
    static constexpr auto type = u16be(8);    // 0: a module
};

struct DtmOrders : Layout<8> {
    static constexpr auto length = u16be(0), restart = u16be(2);
};

struct DtmPatternInfo : Layout<8> {
    static constexpr auto channels = u16be(0), patterns = u16be(2);
    static constexpr auto format = u32be(4);
};

struct DtmSampleCount : Layout<2> {
    static constexpr auto count = u16be(0);  // high bit: each header starts with its index
};

struct DtmSample : Layout<50> {
    static constexpr auto length = u32be(4);
    static constexpr auto volume = u8(9);
};

struct DtmPattern : Layout<8> {
    static constexpr auto number = u16be(4), rows = u16be(6);
};

constexpr std::array<std::string_view, 11> kIds{"S.Q.", "PATT", "INST", "IENV", "DAPT", "DAIT",
                                                "TEXT", "PATN", "TRKN", "VERS", "SV19"};
constexpr std::uint32_t kFormat204 = 0x322E3034, kFormat206 = 0x322E3036;  // "2.04", "2.06"
constexpr std::size_t kFixedHeader = DtmHeader::size - 8;  // what the header chunk holds
constexpr unsigned kMaxHeaderSize = 256, kMaxOrders = 256, kMaxChannels = 32, kMaxSamples = 255,
                   kMaxPatterns = 256, kMaxRows = 396;
// Header chunks, one per pattern and per sample, and a few optional ones.
constexpr std::size_t kMaxChunks = 16 + kMaxPatterns + kMaxSamples;

// Whether the input ends less than a chunk header after `end`, in bytes that begin a known id:
// the header of one more chunk, cut.
bool cutHeaderAt(const Source& source, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t at = offsetAdd(start, end);
    if (at >= source.size() || source.size() - at >= 8) return false;
    const std::size_t left =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size() - at, 4));
    const std::string bytes = Block(source, start, end, left).text(0, left);
    for (const std::string_view id : kIds)
        if (id.substr(0, left) == bytes) return true;
    return false;
}

}  // namespace

bool mayBeDtm(const Source& source, std::uint64_t start) {
    const auto b = peek<10>(source, start, 0);
    const std::uint32_t size = std::uint32_t{b[4]} << 24 | b[5] << 16 | b[6] << 8 | b[7];
    return b[0] == 'D' && b[1] == '.' && b[2] == 'T' && b[3] == '.' && size >= kFixedHeader &&
           size <= kMaxHeaderSize && b[8] == 0 && b[9] == 0;
}

Examination examineDtm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, DtmHeader::size);
    if (!h.has(DtmHeader::signature)) return implausible("no \"D.T.\"");
    const std::uint32_t headerSize = h.get(DtmHeader::length);
    if (auto bad = requireRange("header size", headerSize, kFixedHeader, kMaxHeaderSize))
        return implausible(*bad);
    if (h.get(DtmHeader::type) != 0)
        return implausible(withNumber("type ", h.get(DtmHeader::type), " is not 0 (a module)"));
    const std::uint64_t chunksAt = 8 + std::uint64_t{headerSize};
    std::string title = cleanTitle(Block(source, start, DtmHeader::size, headerSize - kFixedHeader)
                                       .text(0, headerSize - kFixedHeader));
    if (pastEnd(source, start, 0, chunksAt))
        return measured(source, start, chunksAt, std::move(title), Bound::AtLeast);

    ChunkRules rules{ByteOrder::Big, kIds};
    rules.maxChunks = kMaxChunks;
    const auto chunks = walkChunks(source, start, chunksAt, rules);

    const Chunk* orders = nullptr;
    const Chunk* info = nullptr;
    unsigned channels = 0, format = 0, storedPatterns = 0, patterns = 0, samples = 0, withData = 0,
             dataChunks = 0;
    for (const Chunk& c : chunks) {
        if (c.id == "S.Q.") {
            if (orders != nullptr) return implausible("two S.Q. chunks", title);
            orders = &c;
            if (c.size < DtmOrders::size)
                return implausible(withNumber("S.Q. size ", c.size, " < 8"), title);
            const Block b(source, start, c.body, DtmOrders::size);
            if (auto bad = requireRange("song length", b.get(DtmOrders::length), 0, kMaxOrders))
                return implausible(*bad, title);
            if (auto bad = requireRange("restart position", b.get(DtmOrders::restart), 0, 255))
                return implausible(*bad, title);
        } else if (c.id == "PATT") {
            if (info != nullptr) return implausible("two PATT chunks", title);
            info = &c;
            if (c.size < DtmPatternInfo::size)
                return implausible(withNumber("PATT size ", c.size, " < 8"), title);
            const Block b(source, start, c.body, DtmPatternInfo::size);
            channels = b.get(DtmPatternInfo::channels);
            storedPatterns = b.get(DtmPatternInfo::patterns);
            format = b.get(DtmPatternInfo::format);
            if (auto bad = requireRange("channel count", channels, 1, kMaxChannels))
                return implausible(*bad, title);
            if (auto bad = requireRange("stored pattern count", storedPatterns, 0, kMaxPatterns))
                return implausible(*bad, title);
            if (format != 0 && format != kFormat204 && format != kFormat206)
                return implausible("pattern format " + hex(format) + " is not 0, 2.04 or 2.06",
                                   title);
        } else if (c.id == "INST") {
            if (c.size < DtmSampleCount::size)
                return implausible(withNumber("INST size ", c.size, " < 2"), title);
            const unsigned raw = Block(source, start, c.body, 2).get(DtmSampleCount::count);
            samples = raw & 0x7FFF;
            if (auto bad = requireRange("sample count", samples, 0, kMaxSamples))
                return implausible(*bad, title);
            const std::size_t each = DtmSample::size + ((raw & 0x8000) ? 2 : 0);
            if (c.size < 2 + samples * each)
                return implausible(withNumber("INST size ", c.size, " too small for ") +
                                       std::to_string(samples) + " samples",
                                   title);
            const std::size_t first = (raw & 0x8000) ? 2 : 0;
            const Block s(source, start, c.body + 2, samples * each);
            for (unsigned i = 0; i < samples; ++i) {
                const std::size_t at = i * each + first;
                if (s.get(DtmSample::volume, at) > 64)
                    return implausible("sample " + std::to_string(i + 1) + " volume " +
                                           std::to_string(s.get(DtmSample::volume, at)) + " > 64",
                                       title);
                if (s.get(DtmSample::length, at) != 0) ++withData;
            }
        } else if (c.id == "DAPT") {
            if (info == nullptr) return implausible("a DAPT chunk before PATT", title);
            if (c.size < DtmPattern::size)
                return implausible(withNumber("DAPT size ", c.size, " < 8"), title);
            const Block b(source, start, c.body, DtmPattern::size);
            if (auto bad =
                    requireRange("pattern number", b.get(DtmPattern::number), 0, kMaxPatterns - 1))
                return implausible(*bad, title);
            const unsigned rows = b.get(DtmPattern::rows);
            if (auto bad = requireRange("pattern rows", rows, 0, kMaxRows))
                return implausible(*bad, title);
            if (format != kFormat206 &&
                c.size < DtmPattern::size + std::uint64_t{rows} * channels * 4)
                return implausible("pattern " + std::to_string(b.get(DtmPattern::number)) +
                                       " chunk size " + std::to_string(c.size) +
                                       " too small for its rows",
                                   title);
            ++patterns;
        } else if (c.id == "DAIT") {
            if (c.size < 2) return implausible(withNumber("DAIT size ", c.size, " < 2"), title);
            ++dataChunks;
        }
    }
    const std::uint64_t end = chunks.empty() ? chunksAt : chunks.back().end();
    const bool missing =
        orders == nullptr || info == nullptr || patterns < storedPatterns || dataChunks < withData;
    // The last chunk runs past the input's end, or the input ends where the next chunk's header
    // would be: with parts still to come, the module ends at least that far.
    if (pastEnd(source, start, 0, end))
        return measured(source, start, end, std::move(title),
                        missing ? Bound::AtLeast : Bound::Known);
    if ((missing && pastEnd(source, start, end, 8)) || cutHeaderAt(source, start, end))
        return measured(source, start, end + 8, std::move(title), Bound::AtLeast);
    if (orders == nullptr) return implausible("no S.Q. chunk", title);
    if (info == nullptr) return implausible("no PATT chunk", title);
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
