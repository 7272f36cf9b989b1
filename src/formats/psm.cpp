// Epic MegaGames PSM, in both forms.
// The old form ("PSM\xFE"): a 146-byte header with file offsets of the order list, pan table,
// sample headers and patterns, each behind a 4-letter tag, and of the song comment; sample
// headers hold the offset and length of their data, patterns their size (padded to 16 bytes).
// The new form ("PSM "): "PSM ", the size of the rest after "FILE", "FILE", then chunks of a
// 4-letter id, a 32-bit length and the data.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct PsmOldHeader : Layout<146> {
    static constexpr auto signature = tag(0, "PSM\xFE");
    static constexpr auto title = text<59>(4);
    static constexpr auto eof = u8(63);  // 0x1A
    static constexpr auto songType = u8(64), formatVersion = u8(65), patternVersion = u8(66);
    static constexpr auto orders = u16le(72), patterns = u16le(74), samples = u16le(76);
    static constexpr auto channels = u16le(78), channelsUsed = u16le(80);
    // File offsets of the tables, then the patterns' total size.
    static constexpr auto orderAt = u32le(82), panAt = u32le(86), patternAt = u32le(90),
                          sampleAt = u32le(94), commentAt = u32le(98), patternBytes = u32le(102);
};

struct PsmOldSample : Layout<64> {
    static constexpr auto dataAt = u32le(37), length = u32le(48);
};

// Before each table: its tag. Patterns and the comment start with their 16-bit size.
struct PsmTableTag : Layout<4> {
    static constexpr auto id = text<4>(0);
};
struct PsmSize : Layout<2> {
    static constexpr auto value = u16le(0);
};

// The new form's file header, then chunks of an id and a length.
struct PsmNewHeader : Layout<12> {
    static constexpr auto signature = tag(0, "PSM ");
    static constexpr auto restSize = u32le(4);  // after "FILE"
    static constexpr auto file = tag(8, "FILE");
};
struct PsmChunk : Layout<8> {
    static constexpr auto id = text<4>(0);
    static constexpr auto length = u32le(4);
};

constexpr std::size_t kOldHeaderSize = PsmOldHeader::size, kOldSampleSize = PsmOldSample::size;
constexpr unsigned kMaxChunks = 1 << 16;

bool isChunkLetter(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
}

Examination examineOld(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kOldHeaderSize);
    using H = PsmOldHeader;
    std::string title = cleanTitle(h.get(H::title));
    if (h.get(H::eof) != 0x1A)
        return implausible("byte 63 is " + hex(h.get(H::eof)) + ", not 0x1A", title);
    const unsigned format = h.get(H::formatVersion), patternVersion = h.get(H::patternVersion);
    if (format != 0x10 && format != 0x01)
        return implausible("format version " + hex(format), title);
    if (patternVersion != 0)
        return implausible("pattern version " + std::to_string(patternVersion), title);
    if (h.get(H::songType) & 3) return implausible("song type " + hex(h.get(H::songType)), title);
    const unsigned orders = h.get(H::orders), patterns = h.get(H::patterns),
                   samples = h.get(H::samples);
    const unsigned channels = std::max(h.get(H::channels), h.get(H::channelsUsed));
    if (auto reason = requireRange("channel count", channels, 1, 32))
        return implausible(std::move(*reason), title);
    constexpr unsigned kMaxCount = 256;
    if (orders > kMaxCount || patterns > kMaxCount || samples > kMaxCount)
        return implausible("counts " + std::to_string(orders) + "/" + std::to_string(patterns) +
                               "/" + std::to_string(samples) + " above " +
                               std::to_string(kMaxCount),
                           title);
    const std::uint64_t orderAt = h.get(H::orderAt), panAt = h.get(H::panAt),
                        patternAt = h.get(H::patternAt);
    const std::uint64_t sampleAt = h.get(H::sampleAt), commentAt = h.get(H::commentAt),
                        patternBytes = h.get(H::patternBytes);

    std::uint64_t end = kOldHeaderSize;
    // Tables past the input's end cannot be checked or measured: the length is then a minimum.
    Bound bound = Bound::Known;
    // Each table stands behind its tag; 0 means the table is absent.
    struct Table {
        std::uint64_t at;
        std::string_view tag;
        std::uint64_t size;
    };
    for (const Table& t : {Table{orderAt, "PORD", orders}, Table{panAt, "PPAN", 32},
                           Table{sampleAt, "PSAH", samples * kOldSampleSize},
                           Table{patternAt, "PPAT", patternBytes}}) {
        if (t.at == 0) continue;
        end = std::max(end, t.at + t.size);
        if (pastEnd(source, start, t.at - std::min<std::uint64_t>(t.at, 4), 4 + t.size)) {
            bound = Bound::AtLeast;
            continue;
        }
        if (t.at < kOldHeaderSize + PsmTableTag::size ||
            Block(source, start, t.at - PsmTableTag::size, PsmTableTag::size)
                    .get(PsmTableTag::id) != t.tag)
            return implausible(
                "no \"" + std::string(t.tag) + "\" before offset " + std::to_string(t.at), title);
    }
    if (sampleAt != 0 && !pastEnd(source, start, sampleAt, samples * kOldSampleSize)) {
        const Block s(source, start, sampleAt, samples * kOldSampleSize);
        for (unsigned i = 0; i < samples; ++i) {
            const std::size_t at = i * kOldSampleSize;
            const std::uint64_t data = s.get(PsmOldSample::dataAt, at),
                                length = s.get(PsmOldSample::length, at);
            if (length != 0 && data < kOldHeaderSize)
                return implausible("sample " + std::to_string(i + 1) + " data at " +
                                       std::to_string(data) + " inside the header",
                                   title);
            end = std::max(end, data + length);
        }
    }
    if (patternAt != 0) {
        std::uint64_t at = patternAt;
        for (unsigned i = 0; i < patterns; ++i) {
            if (pastEnd(source, start, at, 2)) {
                bound = Bound::AtLeast;
                at += 2;
                break;
            }
            const unsigned size = Block(source, start, at, PsmSize::size).get(PsmSize::value);
            if (size < 4)
                return implausible(
                    "pattern " + std::to_string(i) + " size " + std::to_string(size) + " < 4",
                    title);
            at += (size + 15u) & ~15u;
        }
        end = std::max(end, at);
    }
    if (commentAt != 0)
        end = std::max(end, commentAt + PsmSize::size +
                                Block(source, start, commentAt, PsmSize::size).get(PsmSize::value));
    return measured(source, start, end, std::move(title), bound);
}

Examination examineNew(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, PsmNewHeader::size);
    if (!h.has(PsmNewHeader::file)) return implausible("no \"FILE\" after \"PSM \"");
    const std::uint64_t end = PsmNewHeader::size + std::uint64_t{h.get(PsmNewHeader::restSize)};
    std::string title;
    bool sawFormat = false;
    std::uint64_t at = PsmNewHeader::size;
    unsigned chunks = 0;
    // Walk the chunks while their headers lie inside the input; past it, the stated size stands.
    while (at < end && offsetAdd(start, at + 8) <= source.size() && !source.cut()) {
        if (++chunks > kMaxChunks) return implausible("more than 65536 chunks", title);
        const Block c(source, start, at, PsmChunk::size);
        const std::string id = c.get(PsmChunk::id);
        if (!std::all_of(id.begin(), id.end(),
                         [](char ch) { return isChunkLetter(static_cast<unsigned char>(ch)); }))
            return implausible("chunk at " + std::to_string(at) + " has no name", title);
        const std::uint64_t length = c.get(PsmChunk::length);
        if (at + 8 + length > end)
            return implausible("chunk " + id + " at " + std::to_string(at) +
                                   " runs past the stated end " + std::to_string(end),
                               title);
        if (id == "TITL")
            title = cleanTitle(Block(source, start, at + 8, std::min<std::uint64_t>(length, 64))
                                   .text(0, std::min<std::uint64_t>(length, 64)));
        if (id == "SDFT") {
            if (!Block(source, start, at + 8, 8).matches(0, "MAINSONG"))
                return implausible("SDFT chunk is not \"MAINSONG\"", title);
            sawFormat = true;
        }
        at += 8 + length;
    }
    if (at >= end && !sawFormat) return implausible("no SDFT chunk", title);
    return measured(source, start, end, std::move(title));
}

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBePsm(const Source& source, std::uint64_t start) {
    if (peekIs(source, start, 0, "PSM ")) return true;
    using H = PsmOldHeader;
    constexpr std::size_t from = H::eof.at;
    const auto h = peek<H::patternVersion.end() - from>(source, start, from);
    const unsigned format = h[H::formatVersion.at - from];
    return peekIs(source, start, H::signature.at, "PSM\xFE") && h[0] == 0x1A &&
           (format == 0x10 || format == 0x01) && h[H::patternVersion.at - from] == 0 &&
           (h[H::songType.at - from] & 3) == 0;
}

Examination examinePsm(const Source& source, std::uint64_t start) {
    const Block tag(source, start, 0, 4);
    if (tag.has(PsmOldHeader::signature)) return examineOld(source, start);
    if (tag.has(PsmNewHeader::signature)) return examineNew(source, start);
    return implausible("no \"PSM\\xFE\" or \"PSM \"");
}

}  // namespace formats
