// General Digimusic (2GDM): a 157-byte header ("GDM\xFE", CR LF 0x1A, "GMFS") that holds the
// offsets of every table: the order list, the packed patterns (each with its stored length), the
// 62-byte sample headers, the sample data (stored back to back) and three optional texts. The
// module ends where the last of them ends.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 157, kSampleSize = 62;

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeGdm(const Source& source, std::uint64_t start) {
    return peekIs(source, start, 0, "GDM\xFE") && peekIs(source, start, 68,
                                                         "\r\n\x1A"
                                                         "GMFS"
                                                         "\x01\x00");
}

Examination examineGdm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(4, 32));
    if (!h.matches(0, "GDM\xFE")) return implausible("no \"GDM\\xFE\"", title);
    if (!h.matches(68, "\r\n\x1A")) return implausible("no CR LF 0x1A at 68", title);
    if (!h.matches(71, "GMFS")) return implausible("no \"GMFS\" at 71", title);
    if (h.u8(75) != 1 || h.u8(76) != 0)
        return implausible("format version " + std::to_string(h.u8(75)) + "." +
                               std::to_string(h.u8(76)) + " != 1.0",
                           title);
    // A header cut by the input's end holds no table offsets yet.
    if (pastEnd(source, start, 0, kHeaderSize))
        return measured(source, start, kHeaderSize, std::move(title), Bound::AtLeast);
    const std::uint64_t orderAt = h.u32le(118), patternAt = h.u32le(123),
                        sampleHeadAt = h.u32le(128), sampleDataAt = h.u32le(132);
    const unsigned orders = h.u8(122) + 1u, patterns = h.u8(127) + 1u, samples = h.u8(136) + 1u;
    for (const auto& [at, what] :
         {std::pair{orderAt, "order list"}, std::pair{patternAt, "patterns"},
          std::pair{sampleHeadAt, "sample headers"}, std::pair{sampleDataAt, "sample data"}})
        if (at < kHeaderSize)
            return implausible(
                std::string(what) + " at " + std::to_string(at) + " inside the header", title);

    std::uint64_t end =
        std::max<std::uint64_t>(orderAt + orders, sampleHeadAt + samples * kSampleSize);
    // Song message, scrolly script and text graphic: offset and length, when present.
    for (const auto& [offset, length] :
         {std::pair<std::uint64_t, std::uint64_t>{h.u32le(137), h.u32le(141)},
          {h.u32le(145), h.u16le(149)},
          {h.u32le(151), h.u16le(155)}})
        if (offset != 0 && length != 0) end = std::max(end, offset + length);

    Bound bound =
        pastEnd(source, start, sampleHeadAt, samples * kSampleSize) ? Bound::AtLeast : Bound::Known;
    const Block s(source, start, sampleHeadAt, samples * kSampleSize);
    std::uint64_t data = sampleDataAt;
    for (unsigned i = 0; i < samples; ++i) data += s.u32le(i * kSampleSize + 45);
    end = std::max(end, data);

    std::uint64_t at = patternAt;
    for (unsigned i = 0; i < patterns; ++i) {
        if (pastEnd(source, start, at, 2)) {  // the rest lies past the input
            bound = Bound::AtLeast;
            break;
        }
        const unsigned stored = Block(source, start, at, 2).u16le(0);
        if (stored < 2)
            return implausible(
                "pattern " + std::to_string(i) + " length " + std::to_string(stored) + " < 2",
                title);
        at += stored;
    }
    end = std::max(end, at);
    return measured(source, start, end, std::move(title), bound);
}

}  // namespace formats
