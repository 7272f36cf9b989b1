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
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kOldHeaderSize = 146, kOldSampleSize = 64;
constexpr unsigned kMaxChunks = 1 << 16;

bool isChunkLetter(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
}

Examination examineOld(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kOldHeaderSize);
    std::string title = cleanTitle(h.text(4, 59));
    if (h.u8(63) != 0x1A) return implausible("byte 63 is " + hex(h.u8(63)) + ", not 0x1A", title);
    if (h.u8(65) != 0x10 && h.u8(65) != 0x01)
        return implausible("format version " + hex(h.u8(65)), title);
    if (h.u8(66) != 0) return implausible("pattern version " + std::to_string(h.u8(66)), title);
    if (h.u8(64) & 3) return implausible("song type " + hex(h.u8(64)), title);
    const unsigned orders = h.u16le(72), patterns = h.u16le(74), samples = h.u16le(76);
    const unsigned channels = std::max(h.u16le(78), h.u16le(80));
    if (channels == 0 || channels > 32)
        return implausible("channel count " + std::to_string(channels) + " not in 1-32", title);
    if (orders > 256 || patterns > 256 || samples > 256)
        return implausible("counts " + std::to_string(orders) + "/" + std::to_string(patterns) +
                               "/" + std::to_string(samples) + " above 256",
                           title);
    const std::uint64_t orderAt = h.u32le(82), panAt = h.u32le(86), patternAt = h.u32le(90);
    const std::uint64_t sampleAt = h.u32le(94), commentAt = h.u32le(98),
                        patternBytes = h.u32le(102);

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
        if (t.at < kOldHeaderSize + 4 || !Block(source, start, t.at - 4, 4).matches(0, t.tag))
            return implausible(
                "no \"" + std::string(t.tag) + "\" before offset " + std::to_string(t.at), title);
    }
    if (sampleAt != 0 && !pastEnd(source, start, sampleAt, samples * kOldSampleSize)) {
        const Block s(source, start, sampleAt, samples * kOldSampleSize);
        for (unsigned i = 0; i < samples; ++i) {
            const std::size_t at = i * kOldSampleSize;
            const std::uint64_t data = s.u32le(at + 37), length = s.u32le(at + 48);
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
            const unsigned size = Block(source, start, at, 2).u16le(0);
            if (size < 4)
                return implausible(
                    "pattern " + std::to_string(i) + " size " + std::to_string(size) + " < 4",
                    title);
            at += (size + 15u) & ~15u;
        }
        end = std::max(end, at);
    }
    if (commentAt != 0)
        end = std::max(end, commentAt + 2 + Block(source, start, commentAt, 2).u16le(0));
    return measured(source, start, end, std::move(title), bound);
}

Examination examineNew(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, 12);
    if (!h.matches(8, "FILE")) return implausible("no \"FILE\" after \"PSM \"");
    const std::uint64_t end = 12 + std::uint64_t{h.u32le(4)};
    std::string title;
    bool sawFormat = false;
    std::uint64_t at = 12;
    unsigned chunks = 0;
    // Walk the chunks while their headers lie inside the input; past it, the stated size stands.
    while (at < end && offsetAdd(start, at + 8) <= source.size() && !source.cut()) {
        if (++chunks > kMaxChunks) return implausible("more than 65536 chunks", title);
        const Block c(source, start, at, 8);
        const std::string id = c.text(0, 4);
        if (!std::all_of(id.begin(), id.end(),
                         [](char ch) { return isChunkLetter(static_cast<unsigned char>(ch)); }))
            return implausible("chunk at " + std::to_string(at) + " has no name", title);
        const std::uint64_t length = c.u32le(4);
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
    const auto h = peek<4>(source, start, 63);  // 0x1A, song type, format and pattern versions
    return peekIs(source, start, 0, "PSM\xFE") && h[0] == 0x1A && (h[2] == 0x10 || h[2] == 0x01) &&
           h[3] == 0 && (h[1] & 3) == 0;
}

Examination examinePsm(const Source& source, std::uint64_t start) {
    const Block tag(source, start, 0, 4);
    if (tag.matches(0, "PSM\xFE")) return examineOld(source, start);
    if (tag.matches(0, "PSM ")) return examineNew(source, start);
    return implausible("no \"PSM\\xFE\" or \"PSM \"");
}

}  // namespace formats
