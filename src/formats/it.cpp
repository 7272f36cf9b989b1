// Impulse Tracker: a 192-byte header, the order list and 32-bit pointers to instruments,
// samples and patterns, an optional song message; samples point to their data, which may be
// stored in compressed blocks that each start with their 16-bit length. The module ends where
// the last of these ends.
#include <algorithm>
#include <optional>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"
#include "formats/tracker_extensions.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 192, kInstrumentSize = 554, kSampleSize = 80;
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
    // From 32: the counts of orders, instruments, samples and patterns; the volumes at 48 on.
    const auto h = peek<21>(source, start, 32);
    return peekIs(source, start, 0, "IMPM") && le16(h, 0) != 0 && le16(h, 0) <= kMaxOrders &&
           le16(h, 2) <= kMaxInstruments && le16(h, 4) <= kMaxSamples &&
           le16(h, 6) <= kMaxPatterns && h[16] <= 128 && h[17] <= 128 && h[20] <= 128;
}

Examination examineIt(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(4, 26));
    if (!h.matches(0, "IMPM")) return implausible("no \"IMPM\"", title);
    const unsigned orders = h.u16le(32), instruments = h.u16le(34), samples = h.u16le(36),
                   patterns = h.u16le(38);
    if (orders == 0) return implausible("no orders", title);
    for (const auto& [at, name] : {std::pair{48, "global volume"}, std::pair{49, "mix volume"},
                                   std::pair{52, "pan separation"}})
        if (h.u8(at) > 128)
            return implausible(std::string(name) + " " + std::to_string(h.u8(at)) + " > 128",
                               title);
    if (orders > kMaxOrders)
        return implausible("order count " + std::to_string(orders) + " > 1024", title);
    if (instruments > kMaxInstruments)
        return implausible("instrument count " + std::to_string(instruments) + " > 256", title);
    if (samples > kMaxSamples)
        return implausible("sample count " + std::to_string(samples) + " > 4000", title);
    if (patterns > kMaxPatterns)
        return implausible("pattern count " + std::to_string(patterns) + " > 4000", title);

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
    if (h.u16le(46) & 1) end = std::max(end, std::uint64_t{h.u32le(56)} + h.u16le(54));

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
        if (!Block(source, start, at, 4).matches(0, "IMPI"))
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
        if (!s.matches(0, "IMPS"))
            return implausible("sample " + std::to_string(i + 1) + " has no \"IMPS\"", title);
        end = std::max(end, at + kSampleSize);
        const unsigned flags = s.u8(18);
        const std::uint64_t frames = s.u32le(48), data = s.u32le(72);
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
        } else if (s.u8(46) == 0xFF)  // ModPlug's 4-bit ADPCM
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
        if (beyond(at, 8)) continue;
        const Block p(source, start, at, 4);
        const unsigned rows = p.u16le(2);
        if (rows < 1 || rows > 1024)
            return implausible(
                "pattern " + std::to_string(i) + " rows " + std::to_string(rows) + " not in 1-1024",
                title);
        end = std::max(end, at + 8 + p.u16le(0));
    }
    if (bound == Bound::Known) end = trackerExtensionsEnd(source, start, end, instruments, false);
    return measured(source, start, end, std::move(title), bound);
}

}  // namespace formats
