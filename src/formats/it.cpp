// Impulse Tracker: a 192-byte header, the order list and 32-bit pointers to instruments,
// samples and patterns, an optional song message; samples point to their data, which may be
// stored in compressed blocks that each start with their 16-bit length. The module ends where
// the last of these ends.
#include <algorithm>
#include <optional>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"
#include "formats/tracker_extensions.hpp"

namespace formats {
namespace {

struct ItHeader : Layout<192> {
    static constexpr auto signature = tag(0, "IMPM");
    static constexpr auto title = text<26>(4);
    static constexpr auto orders = u16le(32), instruments = u16le(34), samples = u16le(36),
                          patterns = u16le(38);
    static constexpr auto special = u16le(46);  // bit 0: a song message
    static constexpr auto globalVolume = u8(48), mixVolume = u8(49), panSeparation = u8(52);
    static constexpr auto messageLength = u16le(54);
    static constexpr auto messageAt = u32le(56);
};

struct ItInstrument : Layout<554> {
    static constexpr auto signature = tag(0, "IMPI");
};

struct ItSample : Layout<80> {
    static constexpr auto signature = tag(0, "IMPS");
    static constexpr auto flags = u8(18);
    static constexpr auto conversion = u8(46);  // 0xFF: ModPlug's 4-bit ADPCM
    static constexpr auto frames = u32le(48);
    static constexpr auto dataAt = u32le(72);
};

// A packed pattern: its 8-byte header (packed size, rows, 4 unused bytes) and the packed data.
struct ItPattern : Layout<8> {
    static constexpr auto packedSize = u16le(0), rows = u16le(2);
};

constexpr std::size_t kHeaderSize = ItHeader::size, kInstrumentSize = ItInstrument::size,
                      kSampleSize = ItSample::size;
constexpr unsigned kMaxOrders = 1024, kMaxInstruments = 256, kMaxSamples = 4000,
                   kMaxPatterns = 4000;
// Compressed blocks a module may have in all: far above any real module (one block holds up to
// 64 KiB of sample data), and it bounds the walk on a hostile one.
constexpr std::uint64_t kMaxCompressedBlocks = 1 << 18;
// What one step of the walk over compressed blocks costs of the work allowance.
constexpr std::uint64_t kBlockStepCost = 8;

enum : unsigned { kHasSample = 1, kSixteenBit = 2, kStereo = 4, kCompressed = 8 };

// Where a sample's compressed data ends: per channel, blocks of up to 0x8000 samples (0x4000
// when 16-bit), each stored as its 16-bit byte count and that many bytes.
struct CompressedEnd {
    std::uint64_t end;
    bool blind;  // a block's byte count lay past the input's end: `end` is a minimum
};

// `budget` is the number of blocks still allowed; nothing when this sample needs more.
std::optional<CompressedEnd> compressedEnd(const Source& source, std::uint64_t start,
                                           std::uint64_t at, std::uint64_t frames, bool sixteenBit,
                                           bool stereo, std::uint64_t& budget) {
    const std::uint64_t perBlock = sixteenBit ? 0x4000 : 0x8000;
    const std::uint64_t blocks = (frames + perBlock - 1) / perBlock * (stereo ? 2 : 1);
    if (blocks > budget) return std::nullopt;
    budget -= blocks;
    Cursor c(source, start, at);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        // Past the input, the remaining blocks hold at least their byte counts.
        if (pastEnd(source, start, at, 2)) return CompressedEnd{at + (blocks - b) * 2, true};
        // Each block read is charged about what it costs, so a walk over short blocks ends
        // with the allowance.
        if (!source.spend(kBlockStepCost) || source.cut()) return CompressedEnd{at, true};
        c.seek(at);
        at += 2 + c.u16le();
    }
    return CompressedEnd{at, false};
}

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeIt(const Source& source, std::uint64_t start) {
    // The header from the order count to the pan separation, without a block of its own.
    constexpr std::size_t from = ItHeader::orders.at;
    const auto h = peek<ItHeader::panSeparation.end() - from>(source, start, from);
    const auto count = [&](U16le field) { return le16(h, field.at - from); };
    const auto volume = [&](U8 field) { return h[field.at - from]; };
    return peekIs(source, start, ItHeader::signature.at, "IMPM") && count(ItHeader::orders) != 0 &&
           count(ItHeader::orders) <= kMaxOrders &&
           count(ItHeader::instruments) <= kMaxInstruments &&
           count(ItHeader::samples) <= kMaxSamples && count(ItHeader::patterns) <= kMaxPatterns &&
           volume(ItHeader::globalVolume) <= 128 && volume(ItHeader::mixVolume) <= 128 &&
           volume(ItHeader::panSeparation) <= 128;
}

Examination examineIt(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(ItHeader::title));
    if (!h.has(ItHeader::signature)) return implausible("no \"IMPM\"", title);
    const unsigned orders = h.get(ItHeader::orders), instruments = h.get(ItHeader::instruments),
                   samples = h.get(ItHeader::samples), patterns = h.get(ItHeader::patterns);
    if (orders == 0) return implausible("no orders", title);
    for (const auto& [field, name] : {std::pair{ItHeader::globalVolume, "global volume"},
                                      std::pair{ItHeader::mixVolume, "mix volume"},
                                      std::pair{ItHeader::panSeparation, "pan separation"}})
        if (auto reason = requireRange(name, h.get(field), 0, 128))
            return implausible(std::move(*reason), title);
    if (auto reason = requireRange("order count", orders, 0, kMaxOrders))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("instrument count", instruments, 0, kMaxInstruments))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("sample count", samples, 0, kMaxSamples))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(std::move(*reason), title);

    const std::size_t tables = orders + 4 * (instruments + samples + patterns);
    const std::uint64_t tablesEnd = kHeaderSize + tables;
    const Block t(source, start, kHeaderSize, tables);
    auto pointer = [&](std::size_t index) { return std::uint64_t{t.u32le(orders + 4 * index)}; };
    std::uint64_t end = tablesEnd;
    std::uint64_t blockBudget = kMaxCompressedBlocks;
    // Headers past the input's end cannot be checked or measured: the length is then a minimum.
    Bound bound = Bound::Known;
    auto beyond = [&](std::uint64_t at, std::uint64_t size) {
        if (!pastEnd(source, start, at, size)) return false;
        bound = Bound::AtLeast;
        end = std::max(end, at + size);
        return true;
    };
    if (h.get(ItHeader::special) & 1)
        end = std::max(end,
                       std::uint64_t{h.get(ItHeader::messageAt)} + h.get(ItHeader::messageLength));

    auto outside = [&](std::string_view what, std::size_t number, std::uint64_t at) {
        return implausible(std::string(what) + " " + std::to_string(number) + " at " +
                               std::to_string(at) + " inside the header",
                           title);
    };
    for (std::size_t i = 0; i < instruments; ++i) {
        if (source.cut()) break;
        const std::uint64_t at = pointer(i);
        if (at == 0) continue;
        if (at < tablesEnd) return outside("instrument", i + 1, at);
        if (beyond(at, kInstrumentSize)) continue;
        if (!Block(source, start, at, ItInstrument::signature.end()).has(ItInstrument::signature))
            return implausible("instrument " + std::to_string(i + 1) + " has no \"IMPI\"", title);
        end = std::max(end, at + kInstrumentSize);
    }
    for (std::size_t i = 0; i < samples; ++i) {
        if (source.cut()) break;
        const std::uint64_t at = pointer(instruments + i);
        if (at == 0) continue;
        if (at < tablesEnd) return outside("sample", i + 1, at);
        if (beyond(at, kSampleSize)) continue;
        const Block s(source, start, at, kSampleSize);
        if (!s.has(ItSample::signature))
            return implausible("sample " + std::to_string(i + 1) + " has no \"IMPS\"", title);
        end = std::max(end, at + kSampleSize);
        const unsigned flags = s.get(ItSample::flags);
        const std::uint64_t frames = s.get(ItSample::frames), data = s.get(ItSample::dataAt);
        if (!(flags & kHasSample) || frames == 0) continue;
        if (data < tablesEnd) return outside("sample data", i + 1, data);
        const bool sixteenBit = flags & kSixteenBit, stereo = flags & kStereo;
        std::uint64_t dataEnd = 0;
        if (flags & kCompressed) {
            const auto compressed =
                compressedEnd(source, start, data, frames, sixteenBit, stereo, blockBudget);
            if (!compressed)
                return implausible("more than " + std::to_string(kMaxCompressedBlocks) +
                                       " compressed sample blocks",
                                   title);
            dataEnd = compressed->end;
            if (compressed->blind) bound = Bound::AtLeast;
        } else if (s.get(ItSample::conversion) == 0xFF)
            dataEnd = data + (frames + 1) / 2 + 16;
        else
            dataEnd = data + frames * (sixteenBit ? 2 : 1) * (stereo ? 2 : 1);
        end = std::max(end, dataEnd);
    }
    for (std::size_t i = 0; i < patterns; ++i) {
        if (source.cut()) break;
        const std::uint64_t at = pointer(instruments + samples + i);
        if (at == 0) continue;
        if (at < tablesEnd) return outside("pattern", i, at);
        if (beyond(at, ItPattern::size)) continue;
        // The unused bytes are not read.
        const Block p(source, start, at, ItPattern::rows.end());
        const unsigned rows = p.get(ItPattern::rows);
        if (auto reason = requireRange("rows", rows, 1, 1024))
            return implausible(withNumber("pattern ", i, " ") + *reason, title);
        end = std::max(end, at + ItPattern::size + p.get(ItPattern::packedSize));
    }
    if (bound == Bound::Known) end = trackerExtensionsEnd(source, start, end, instruments, false);
    return measured(source, start, end, std::move(title), bound);
}

}  // namespace formats
