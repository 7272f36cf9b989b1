// Scream Tracker Music Interface Kit (STX): a 64-byte header like Scream Tracker 2's (title,
// tracker name, counts, "SCRM" at 60) whose paragraph pointers name a pattern table, a sample
// table and a channel table (32 bytes, then 5 bytes per order). Each sample has Scream Tracker
// 3's 80-byte header with a paragraph pointer to its data; patterns are packed as in Scream
// Tracker 3, in the older form after a 2-byte length that equals the header's pattern size. The
// module ends where the furthest table, header, pattern or sample data ends.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"
#include "formats/packed_rows.hpp"

namespace formats {
namespace {

struct StxHeader : Layout<64> {
    static constexpr auto title = text<20>(0);
    static constexpr auto tracker = text<8>(20);
    static constexpr auto patternSize = u16le(28);  // 0x1A in the newer form
    static constexpr auto zero1 = u16le(30);
    static constexpr auto patternTable = u16le(32), sampleTable = u16le(34),
                          channelTable = u16le(36);  // paragraphs
    static constexpr auto zero2 = u32le(38);
    static constexpr auto globalVolume = u8(42);
    static constexpr auto one = u32le(44);
    static constexpr auto patterns = u16le(48), samples = u16le(50), orders = u16le(52);
    static constexpr auto signature = tag(60, "SCRM");
};

struct StxSample : Layout<80> {
    static constexpr auto type = u8(0);         // 1: a sample
    static constexpr auto dataHigh = u8(13);    // paragraph pointer, bits 16-23
    static constexpr auto dataLow = u16le(14);  // paragraph pointer, bits 0-15
    static constexpr auto length = u32le(16);
};

constexpr unsigned kMaxPatterns = 64, kMaxSamples = 96, kRows = 64;
constexpr unsigned kNewerForm = 0x1A, kMinPatternSize = 64, kMaxPatternSize = 0x840;
constexpr std::size_t kOrderEntry = 5, kChannelTable = 32;

// A cell's parts, packed as in S3M: note and instrument, volume, effect and its parameter.
constexpr PackedParts kStxParts{2, 1, 2};

// Bytes of a packed pattern from `at` to the end of its 64th row, at most kMaxPatternSize.
std::uint64_t patternSize(const Source& source, std::uint64_t start, std::uint64_t at) {
    return packedRowsSize(source, start, at, kMaxPatternSize, kRows, kStxParts);
}

}  // namespace

// "SCRM" stands in every S3M too (at 44): the fields STX fixes tell those hits at once.
bool mayBeStx(const Source& source, std::uint64_t start) {
    // Bytes 30 to 63: the fixed fields, the counts and the signature.
    constexpr std::size_t kFrom = 30;
    const auto b = peek<StxHeader::size - kFrom>(source, start, kFrom);
    const auto at = [](std::size_t offset) { return offset - kFrom; };
    const std::uint32_t one = le16(b, at(44)) | static_cast<std::uint32_t>(le16(b, at(46))) << 16;
    return b[at(60)] == 'S' && b[at(61)] == 'C' && b[at(62)] == 'R' && b[at(63)] == 'M' &&
           le16(b, at(30)) == 0 && le16(b, at(38)) == 0 && le16(b, at(40)) == 0 && one == 1 &&
           le16(b, at(48)) <= kMaxPatterns && le16(b, at(50)) <= kMaxSamples;
}

Examination examineStx(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, StxHeader::size);
    std::string title = cleanTitle(h.get(StxHeader::title));
    if (!h.has(StxHeader::signature)) return implausible("no \"SCRM\" at 60", title);
    const std::string tracker = h.get(StxHeader::tracker);
    for (const char ch : tracker)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E)
            return implausible("tracker name \"" + printable(tracker) + "\" is not printable",
                               title);
    if (h.get(StxHeader::zero1) != 0 || h.get(StxHeader::zero2) != 0 || h.get(StxHeader::one) != 1)
        return implausible("reserved fields at 30, 38 and 44 are not 0, 0 and 1", title);
    const unsigned patternBytes = h.get(StxHeader::patternSize);
    if (patternBytes != kNewerForm &&
        (patternBytes < kMinPatternSize || patternBytes > kMaxPatternSize))
        return implausible(withNumber("pattern size ", patternBytes, " is not 0x1A or 64-2112"),
                           title);
    const unsigned volume = h.get(StxHeader::globalVolume);
    if (volume > 64 && volume != 0x58)
        return implausible(withNumber("global volume ", volume, " > 64"), title);
    const unsigned patterns = h.get(StxHeader::patterns), samples = h.get(StxHeader::samples),
                   orders = h.get(StxHeader::orders);
    if (auto bad = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(*bad, title);
    if (auto bad = requireRange("sample count", samples, 0, kMaxSamples))
        return implausible(*bad, title);
    if (orders > 0x81 && orders != 0x101)
        return implausible(withNumber("song length ", orders, " is not 0-129 or 257"), title);

    // The three tables lie after the header.
    const std::uint64_t patternTable = std::uint64_t{h.get(StxHeader::patternTable)} * 16,
                        sampleTable = std::uint64_t{h.get(StxHeader::sampleTable)} * 16,
                        channelTable = std::uint64_t{h.get(StxHeader::channelTable)} * 16;
    for (const auto& [what, at] :
         {std::pair{"pattern table", patternTable}, std::pair{"sample table", sampleTable},
          std::pair{"channel table", channelTable}})
        if (at < StxHeader::size)
            return implausible(
                std::string(what) + " at " + std::to_string(at) + " inside the header", title);
    std::uint64_t end = std::max({patternTable + std::uint64_t{2} * patterns,
                                  sampleTable + std::uint64_t{2} * samples,
                                  channelTable + kChannelTable + kOrderEntry * orders});
    const Block order(source, start, channelTable + kChannelTable, kOrderEntry * orders);
    for (unsigned i = 0; i < orders; ++i) {
        const unsigned o = order.u8(i * kOrderEntry);
        if (o >= patterns && o != 99 && o != 255)
            return implausible("order " + std::to_string(i) + " names pattern " +
                                   std::to_string(o) + " of " + std::to_string(patterns),
                               title);
    }

    const Block sampleList(source, start, sampleTable, std::size_t{2} * samples);
    for (unsigned i = 0; i < samples && !source.cut(); ++i) {
        const std::uint64_t at = std::uint64_t{sampleList.u16le(std::size_t{2} * i)} * 16;
        const std::string which = "sample " + std::to_string(i + 1);
        if (at < StxHeader::size) return implausible(which + " header inside the header", title);
        const Block s(source, start, at, StxSample::size);
        end = std::max(end, at + StxSample::size);
        if (s.get(StxSample::type) > 1)
            return implausible(which + " type " + std::to_string(s.get(StxSample::type)) + " > 1",
                               title);
        const std::uint32_t length = s.get(StxSample::length);
        if (s.get(StxSample::type) != 1 || length == 0) continue;
        const std::uint64_t data =
            (std::uint64_t{s.get(StxSample::dataHigh)} << 16 | s.get(StxSample::dataLow)) * 16;
        if (data < StxHeader::size) return implausible(which + " data inside the header", title);
        end = std::max(end, data + length);
    }

    const Block patternList(source, start, patternTable, std::size_t{2} * patterns);
    // The older form stores each pattern's length first: the first pattern's equals the header's
    // pattern size.
    bool lengths = false;
    if (patterns > 0 && patternBytes != kNewerForm) {
        const std::uint64_t first = std::uint64_t{patternList.u16le(0)} * 16;
        lengths = Block(source, start, first, 2).u16le(0) == patternBytes;
    }
    for (unsigned i = 0; i < patterns && !source.cut(); ++i) {
        const std::uint64_t at = std::uint64_t{patternList.u16le(std::size_t{2} * i)} * 16;
        if (at == 0) continue;
        if (at < StxHeader::size)
            return implausible("pattern " + std::to_string(i) + " inside the header", title);
        const std::uint64_t body = at + (lengths ? 2 : 0);
        end = std::max(end, body + patternSize(source, start, body));
    }
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
