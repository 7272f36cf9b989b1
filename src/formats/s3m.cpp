// Scream Tracker 3: a 96-byte header, the order list, paragraph pointers to the instruments and
// patterns, each instrument's 80-byte header with a paragraph pointer to its sample data, and
// packed patterns that start with their stored length. The module ends where the last of them
// ends, or at the next 16-byte boundary when the tracker padded it there.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"
#include "formats/packed_rows.hpp"

namespace formats {
namespace {

struct S3mHeader : Layout<96> {
    static constexpr auto title = text<28>(0);
    static constexpr auto type = u8(29);
    static constexpr auto orders = u16le(32), instruments = u16le(34), patterns = u16le(36);
    static constexpr auto sampleFormat = u16le(42);  // 2: unsigned samples
    static constexpr auto signature = tag(44, "SCRM");
    static constexpr auto defaultPanning = u8(53);  // 252: channel pannings follow the pointers
};

struct S3mInstrument : Layout<80> {
    static constexpr auto type = u8(0);         // 1: a sample
    static constexpr auto dataHigh = u8(13);    // paragraph pointer, bits 16-23
    static constexpr auto dataLow = u16le(14);  // paragraph pointer, bits 0-15
    static constexpr auto length = u32le(16);   // frames
    static constexpr auto flags = u8(31);
};

struct S3mPattern : Layout<2> {
    static constexpr auto storedLength = u16le(0);
};

constexpr std::size_t kHeaderSize = S3mHeader::size;
constexpr unsigned kMaxOrders = 256, kMaxInstruments = 256, kMaxPatterns = 256;
constexpr std::size_t kInstrumentSize = S3mInstrument::size;
constexpr unsigned kRows = 64;
// A cell's parts: note and instrument, volume, effect and its parameter.
constexpr PackedParts kS3mParts{2, 1, 2};
// A packed row: per channel up to 1 + 2 + 1 + 2 bytes, then its 0 end marker.
constexpr std::size_t kMaxPackedPattern = std::size_t{kRows} * (32 * 6 + 1);

enum : unsigned { kStereo = 2, kSixteenBit = 4 };

// Bytes from a packed pattern's start to the end of its 64th row, its 2-byte length included.
// `p` holds the pattern's bytes up to its stored length plus two.
std::uint64_t walkedPatternSize(const Block& p) {
    return packedRowsEnd([&](std::uint64_t at) { return p.u8(static_cast<std::size_t>(at)); }, 2,
                         p.size(), kRows, kS3mParts);
}

// The tracker stores every part at a paragraph (16-byte) boundary and pads the file after the
// last one to the next boundary, with zeros or, after unsigned samples, with their silence
// (0x80). The bytes after the last part up to that boundary (counted from the module's start)
// are its padding when they are all zero or all that silence; the padding belongs to the module
// when all of it lies in the input, or when the input ends inside it (the module is then cut).
// Followed at once by other data, a module ends where its last part ends.
std::uint64_t withPadding(const Source& source, std::uint64_t start, std::uint64_t end,
                          bool unsignedSamples) {
    const std::uint64_t padding = (16 - end % 16) % 16;
    if (padding == 0 || pastEnd(source, start, end, 1)) return end;
    const Block pad(source, start, end, padding);
    const unsigned fill = pad.u8(0);
    if (fill != 0 && !(fill == 0x80 && unsignedSamples)) return end;
    for (std::size_t i = 1; i < padding && !pastEnd(source, start, end + i, 1); ++i)
        if (pad.u8(i) != fill) return end;
    return end + padding;
}

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeS3m(const Source& source, std::uint64_t start) {
    return peekIs(source, start, S3mHeader::signature.at, "SCRM") &&
           peek<1>(source, start, S3mHeader::type.at)[0] == 0x10;
}

Examination examineS3m(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(S3mHeader::title));
    if (!h.has(S3mHeader::signature)) return implausible("no \"SCRM\" at 44", title);
    if (h.get(S3mHeader::type) != 0x10)
        return implausible("type " + hex(h.get(S3mHeader::type)) + " != 0x10", title);
    const unsigned orders = h.get(S3mHeader::orders), instruments = h.get(S3mHeader::instruments),
                   patterns = h.get(S3mHeader::patterns);
    if (auto reason = requireRange("order count", orders, 0, kMaxOrders))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("instrument count", instruments, 0, kMaxInstruments))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(std::move(*reason), title);

    const std::size_t tables = orders + 2 * (instruments + patterns);
    const Block t(source, start, kHeaderSize, tables);
    // Channel pannings follow the pointers when the header says so.
    std::uint64_t end = kHeaderSize + tables + (h.get(S3mHeader::defaultPanning) == 252 ? 32 : 0);
    const std::uint64_t tablesEnd = kHeaderSize + tables;

    // Headers past the input's end cannot be checked or measured: the length is then a minimum.
    Bound bound = Bound::Known;
    for (unsigned i = 0; i < instruments; ++i) {
        const std::uint64_t at = std::uint64_t{t.u16le(orders + 2 * i)} * 16;
        if (at == 0) continue;
        const std::string number = std::to_string(i + 1);
        if (at < tablesEnd)
            return implausible(
                "instrument " + number + " at " + std::to_string(at) + " inside the header", title);
        if (pastEnd(source, start, at, kInstrumentSize)) {
            bound = Bound::AtLeast;
            end = std::max(end, at + kInstrumentSize);
            continue;
        }
        const Block ins(source, start, at, kInstrumentSize);
        const unsigned type = ins.get(S3mInstrument::type);
        if (auto reason = requireRange("type", type, 0, 7))
            return implausible("instrument " + number + " " + *reason, title);
        end = std::max(end, at + kInstrumentSize);
        if (type != 1) continue;
        const unsigned flags = ins.get(S3mInstrument::flags);
        const std::uint64_t data = (std::uint64_t{ins.get(S3mInstrument::dataHigh)} << 16 |
                                    ins.get(S3mInstrument::dataLow)) *
                                   16;
        const std::uint64_t length = std::uint64_t{ins.get(S3mInstrument::length)} *
                                     (flags & kStereo ? 2 : 1) * (flags & kSixteenBit ? 2 : 1);
        if (length != 0 && data < tablesEnd)
            return implausible(
                "sample " + number + " data at " + std::to_string(data) + " inside the header",
                title);
        end = std::max(end, data + length);
    }
    for (unsigned i = 0; i < patterns && !source.cut(); ++i) {
        const std::uint64_t at = std::uint64_t{t.u16le(orders + 2 * (instruments + i))} * 16;
        if (at == 0) continue;
        if (at < tablesEnd)
            return implausible(
                "pattern " + std::to_string(i) + " at " + std::to_string(at) + " inside the header",
                title);
        if (pastEnd(source, start, at, 2)) {
            bound = Bound::AtLeast;
            end = std::max(end, at + 2);
            continue;
        }
        const std::size_t stored =
            Block(source, start, at, S3mPattern::size).get(S3mPattern::storedLength);
        const Block p(source, start, at, std::min(stored, kMaxPackedPattern) + 2);
        // Writers disagree on whether the stored length counts its own two bytes.
        end = std::max(end, at + std::max<std::uint64_t>(stored, walkedPatternSize(p)));
    }
    if (bound == Bound::Known)
        end = withPadding(source, start, end, h.get(S3mHeader::sampleFormat) == 2);
    return measured(source, start, end, std::move(title), bound);
}

}  // namespace formats
