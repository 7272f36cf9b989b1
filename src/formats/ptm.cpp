// PolyTracker: a 608-byte header ("PTMF" at 44) with the order list and 128 paragraph pointers
// to the patterns, then 80 bytes per sample with the file offset and byte length of its data.
// Patterns are packed rows: the module ends where the last pattern's 64th row or the last
// sample's data ends.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"
#include "formats/packed_rows.hpp"

namespace formats {
namespace {

struct PtmHeader : Layout<608> {
    static constexpr auto title = text<28>(0);
    static constexpr auto eof = u8(28);  // 0x1A
    static constexpr auto orders = u16le(32), samples = u16le(34), patterns = u16le(36),
                          channels = u16le(38);
    static constexpr auto signature = tag(44, "PTMF");
    // The order list (256 bytes), then 128 paragraph pointers (u16le) to the patterns.
    static constexpr std::size_t orderList = 96, patternPointers = 352;
};
static_assert(PtmHeader::patternPointers + std::size_t{2} * 128 == PtmHeader::size);

struct PtmSample : Layout<80> {
    static constexpr auto type = u8(0);  // low two bits 1: data in the file
    static constexpr auto dataAt = u32le(18), length = u32le(22);
};

constexpr std::size_t kHeaderSize = PtmHeader::size, kSampleSize = PtmSample::size;
constexpr unsigned kRows = 64;
constexpr std::size_t kMaxPatternBytes = std::size_t{kRows} * (32 * 6 + 1);

// A cell's parts: note and instrument, effect and its parameter, volume.
constexpr PackedParts kPtmParts{2, 2, 1};

// Bytes of a packed pattern up to the end of its 64th row (or a bound on garbage).
std::uint64_t patternSize(const Source& source, std::uint64_t start, std::uint64_t at) {
    return packedRowsSize(source, start, at, kMaxPatternBytes, kRows, kPtmParts);
}

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBePtm(const Source& source, std::uint64_t start) {
    return peekIs(source, start, PtmHeader::signature.at, "PTMF") &&
           peek<1>(source, start, PtmHeader::eof.at)[0] == 0x1A;
}

Examination examinePtm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(PtmHeader::title));
    if (!h.has(PtmHeader::signature)) return implausible("no \"PTMF\" at 44", title);
    if (h.get(PtmHeader::eof) != 0x1A)
        return implausible("byte 28 is " + hex(h.get(PtmHeader::eof)) + ", not 0x1A", title);
    const unsigned orders = h.get(PtmHeader::orders), samples = h.get(PtmHeader::samples),
                   patterns = h.get(PtmHeader::patterns), channels = h.get(PtmHeader::channels);
    if (auto reason = requireRange("order count", orders, 1, 256))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("sample count", samples, 1, 255))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 1, 128))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("channel count", channels, 1, 32))
        return implausible(std::move(*reason), title);
    for (unsigned i = 0; i < orders; ++i) {
        const unsigned order = h.u8(PtmHeader::orderList + i);
        if (order != 0xFF && order >= patterns)
            return implausible("order " + std::to_string(i) + " names pattern " +
                                   std::to_string(order) + " of " + std::to_string(patterns),
                               title);
    }

    const std::uint64_t tablesEnd = kHeaderSize + std::uint64_t{samples} * kSampleSize;
    std::uint64_t end = tablesEnd;
    const Block s(source, start, kHeaderSize, samples * kSampleSize);
    for (unsigned i = 0; i < samples; ++i) {
        const std::size_t at = i * kSampleSize;
        if ((s.get(PtmSample::type, at) & 3) != 1) continue;  // no data in the file
        const std::uint64_t data = s.get(PtmSample::dataAt, at),
                            length = s.get(PtmSample::length, at);
        if (length == 0) continue;
        if (data < tablesEnd)
            return implausible("sample " + std::to_string(i + 1) + " data at " +
                                   std::to_string(data) + " inside the header",
                               title);
        end = std::max(end, data + length);
    }
    for (unsigned i = 0; i < patterns && !source.cut(); ++i) {
        const std::uint64_t at =
            std::uint64_t{h.u16le(PtmHeader::patternPointers + std::size_t{2} * i)} * 16;
        if (at == 0) continue;
        if (at < tablesEnd)
            return implausible(
                "pattern " + std::to_string(i) + " at " + std::to_string(at) + " inside the header",
                title);
        end = std::max(end, at + patternSize(source, start, at));
    }
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
