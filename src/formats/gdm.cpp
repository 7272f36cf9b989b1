// General Digimusic (2GDM): a 157-byte header ("GDM\xFE", CR LF 0x1A, "GMFS") that holds the
// offsets of every table: the order list, the packed patterns (each with its stored length), the
// 62-byte sample headers, the sample data (stored back to back) and three optional texts. The
// module ends where the last of them ends.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct GdmHeader : Layout<157> {
    static constexpr auto signature = tag(0, "GDM\xFE");
    static constexpr auto title = text<32>(4);
    static constexpr auto eof = tag(68, "\r\n\x1A");
    static constexpr auto format = tag(71, "GMFS");
    static constexpr auto formatMajor = u8(75), formatMinor = u8(76);
    // Each table's offset; the counts are stored less one.
    static constexpr auto orderAt = u32le(118);
    static constexpr auto lastOrder = u8(122);
    static constexpr auto patternAt = u32le(123);
    static constexpr auto lastPattern = u8(127);
    static constexpr auto sampleHeadAt = u32le(128), sampleDataAt = u32le(132);
    static constexpr auto lastSample = u8(136);
    static constexpr auto messageAt = u32le(137), messageLength = u32le(141);
    static constexpr auto scrollyAt = u32le(145);
    static constexpr auto scrollyLength = u16le(149);
    static constexpr auto graphicAt = u32le(151);
    static constexpr auto graphicLength = u16le(155);
};

struct GdmSample : Layout<62> {
    static constexpr auto length = u32le(45);
};

struct GdmPattern : Layout<2> {
    static constexpr auto storedLength = u16le(0);  // its own two bytes included
};

constexpr std::size_t kHeaderSize = GdmHeader::size, kSampleSize = GdmSample::size;

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeGdm(const Source& source, std::uint64_t start) {
    return peekIs(source, start, GdmHeader::signature.at, "GDM\xFE") &&
           peekIs(source, start, GdmHeader::eof.at,
                  "\r\n\x1A"
                  "GMFS"
                  "\x01\x00");
}

Examination examineGdm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(GdmHeader::title));
    if (!h.has(GdmHeader::signature)) return implausible("no \"GDM\\xFE\"", title);
    if (!h.has(GdmHeader::eof)) return implausible("no CR LF 0x1A at 68", title);
    if (!h.has(GdmHeader::format)) return implausible("no \"GMFS\" at 71", title);
    const unsigned major = h.get(GdmHeader::formatMajor), minor = h.get(GdmHeader::formatMinor);
    if (major != 1 || minor != 0)
        return implausible(
            "format version " + std::to_string(major) + "." + std::to_string(minor) + " != 1.0",
            title);
    // A header cut by the input's end holds no table offsets yet.
    if (pastEnd(source, start, 0, kHeaderSize))
        return measured(source, start, kHeaderSize, std::move(title), Bound::AtLeast);
    const std::uint64_t orderAt = h.get(GdmHeader::orderAt),
                        patternAt = h.get(GdmHeader::patternAt),
                        sampleHeadAt = h.get(GdmHeader::sampleHeadAt),
                        sampleDataAt = h.get(GdmHeader::sampleDataAt);
    const unsigned orders = h.get(GdmHeader::lastOrder) + 1u,
                   patterns = h.get(GdmHeader::lastPattern) + 1u,
                   samples = h.get(GdmHeader::lastSample) + 1u;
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
         {std::pair<std::uint64_t, std::uint64_t>{h.get(GdmHeader::messageAt),
                                                  h.get(GdmHeader::messageLength)},
          {h.get(GdmHeader::scrollyAt), h.get(GdmHeader::scrollyLength)},
          {h.get(GdmHeader::graphicAt), h.get(GdmHeader::graphicLength)}})
        if (offset != 0 && length != 0) end = std::max(end, offset + length);

    Bound bound =
        pastEnd(source, start, sampleHeadAt, samples * kSampleSize) ? Bound::AtLeast : Bound::Known;
    const Block s(source, start, sampleHeadAt, samples * kSampleSize);
    std::uint64_t data = sampleDataAt;
    for (unsigned i = 0; i < samples; ++i) data += s.get(GdmSample::length, i * kSampleSize);
    end = std::max(end, data);

    std::uint64_t at = patternAt;
    for (unsigned i = 0; i < patterns; ++i) {
        if (pastEnd(source, start, at, GdmPattern::size)) {  // the rest lies past the input
            bound = Bound::AtLeast;
            break;
        }
        const unsigned stored =
            Block(source, start, at, GdmPattern::size).get(GdmPattern::storedLength);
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
