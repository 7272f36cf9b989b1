// The MED files before MMD, all big-endian, told by their fourth byte:
// "MED\x02" (MED 1.12): 32 instrument names of 40 bytes, 32 volumes, 32 loop starts and lengths,
//   the pattern count, 100 orders, song length, tempo, flags, sliding, jump mask and colours
//   (1574 bytes), then the patterns of 1028 bytes each. The samples live in files of their own.
// "MED\x03" (MED 2.00): 32 names of up to 40 bytes ending with a NUL, then volumes, loop starts
//   and loop lengths each as a 32-bit mask and a value per instrument it names; pattern count,
//   song length, orders, tempo, transpose, flags, sliding, jump mask, colours, MIDI channels and
//   programs (masked again); the packed patterns (a 4-byte head, the line and effect masks the
//   head's flags do not give, the packed cells); a mask of the samples stored, each with its
//   length, type and data.
// "MED\x04" (MED 2.10 to 3.00): a mask of up to 64 instruments, each with its flags, name and
//   the fields its flags leave in; pattern count, song length, orders, tempo and the song's
//   settings; patterns with a control block and packed cells whose sizes they give; a 64-bit
//   mask of the stored instruments, each with its length and type; then optional MEDV, ANNO and
//   HLDC chunks.
// The module ends after the last of those parts.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct MedOldSignature : Layout<4> {
    static constexpr auto tag = text<3>(0);
    static constexpr auto version = u8(3);
};

struct Med2Header : Layout<1574> {
    static constexpr std::size_t volumes = 1284, instruments = 32;
    static constexpr auto patterns = u16be(1444);
    static constexpr std::size_t orders = 1446, orderCount = 100;
    static constexpr auto songLength = u16be(1546);
    static constexpr auto tempo = u16be(1548);
};
constexpr std::uint64_t kMed2PatternSize = 4 + 64 * 4 * 4;

constexpr unsigned kMaxPatterns = 256, kMaxOrders = 256, kMaxTempo = 240, kMaxVolume = 64;

unsigned be16(Cursor& c) {
    const unsigned high = c.u8();
    return high << 8 | c.u8();
}
std::uint32_t be32(Cursor& c) {
    const std::uint32_t high = be16(c);
    return high << 16 | be16(c);
}

// What the module's own structure has named so far: an exact end once the walk is done, or,
// where the input ends first, the end is at least where the walk had come.
Examination walkedPastTheEnd(const Source& source, std::uint64_t start, std::uint64_t at) {
    return measured(source, start, at, {}, Bound::AtLeast);
}

Examination examineMed2(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Med2Header::size);
    for (std::size_t i = 1; i < Med2Header::instruments; ++i)
        if (auto reason = requireRange("volume", h.u8(Med2Header::volumes + i), 0, kMaxVolume))
            return implausible(withNumber("instrument ", i, " ") + *reason);
    const unsigned patterns = h.get(Med2Header::patterns);
    const unsigned songLength = h.get(Med2Header::songLength);
    if (auto reason = requireRange("pattern count", patterns, 1, kMaxPatterns))
        return implausible(std::move(*reason));
    if (auto reason = requireRange("song length", songLength, 1, Med2Header::orderCount))
        return implausible(std::move(*reason));
    for (unsigned i = 0; i < songLength; ++i)
        if (h.u8(Med2Header::orders + i) >= patterns)
            return implausible(withNumber("order ", i, " names pattern ") +
                               withNumber("", h.u8(Med2Header::orders + i), " of ") +
                               std::to_string(patterns));
    if (auto reason = requireRange("tempo", h.get(Med2Header::tempo), 1, kMaxTempo))
        return implausible(std::move(*reason));
    return measured(source, start, Med2Header::size + patterns * kMed2PatternSize, {});
}

// The pattern count, song length and orders that MED3 and MED4 store alike.
std::optional<std::string> songTables(Cursor& c) {
    const unsigned patterns = be16(c), songLength = be16(c);
    if (auto reason = requireRange("pattern count", patterns, 1, kMaxPatterns)) return reason;
    if (auto reason = requireRange("song length", songLength, 1, kMaxOrders)) return reason;
    for (unsigned i = 0; i < songLength; ++i)
        if (const unsigned order = c.u8(); order >= patterns)
            return withNumber("order ", i, " names pattern ") + withNumber("", order, " of ") +
                   std::to_string(patterns);
    if (auto reason = requireRange("tempo", be16(c), 1, kMaxTempo)) return reason;
    return std::nullopt;
}

// A 32-bit mask, then a value of `width` bytes for each instrument it names.
std::uint32_t maskedValues(Cursor& c, unsigned width) {
    const std::uint32_t mask = be32(c);
    c.skip(std::uint64_t{width} * static_cast<unsigned>(std::popcount(mask)));
    return mask;
}

Examination examineMed3(const Source& source, std::uint64_t start) {
    Cursor c(source, start, MedOldSignature::size);
    for (int i = 0; i < 32; ++i) c.zeroTerminated(39);  // 40 bytes at most with the NUL
    const std::uint32_t volumeMask = be32(c);
    for (unsigned i = 0; i < 32; ++i)
        if (volumeMask & (0x80000000u >> i))
            if (auto reason = requireRange("volume", c.u8(), 0, kMaxVolume))
                return implausible(withNumber("instrument ", i + 1, " ") + *reason);
    maskedValues(c, 2);  // loop starts
    maskedValues(c, 2);  // loop lengths
    const auto patternsAt = c.offset();
    const unsigned patterns = be16(c);
    c.seek(patternsAt);
    if (auto reason = songTables(c)) return implausible(std::move(*reason));
    c.skip(1 + 1 + 2 + 4 + 16);  // transpose, flags, sliding, jump mask, colours
    maskedValues(c, 1);          // MIDI channels
    maskedValues(c, 1);          // MIDI programs

    for (unsigned p = 0; p < patterns; ++p) {
        if (pastEnd(source, start, c.offset(), 4))
            return walkedPastTheEnd(source, start, c.offset() + 4);
        c.skip(1);  // tracks
        const unsigned flags = c.u8();
        const unsigned packed = be16(c);
        // Each of the four masks is stored unless the flags make it all zeros or all ones.
        constexpr std::array<unsigned, 4> kGiven{0x11, 0x22, 0x44, 0x88};
        for (const unsigned given : kGiven)
            if ((flags & given) == 0) c.skip(4);
        c.skip(packed);
    }
    if (pastEnd(source, start, c.offset(), 4))
        return walkedPastTheEnd(source, start, c.offset() + 4);
    const std::uint32_t samples = be32(c);
    for (unsigned i = 0; i < 32; ++i) {
        if ((samples & (0x80000000u >> i)) == 0) continue;
        if (pastEnd(source, start, c.offset(), 6))
            return walkedPastTheEnd(source, start, c.offset() + 6);
        const std::uint32_t length = be32(c);
        if (const unsigned type = be16(c); type != 0)
            return implausible(withNumber("sample ", i + 1, " type ") + hex(type) + " is not 0");
        c.skip(length);
    }
    return measured(source, start, c.offset(), {});
}

constexpr std::array<std::string_view, 3> kMed4Chunks{"MEDV", "ANNO", "HLDC"};
constexpr unsigned kMaxChannels = 16;

Examination examineMed4(const Source& source, std::uint64_t start) {
    Cursor c(source, start, MedOldSignature::size);
    // Which of the 64 instruments are stored: one mask byte for each bit of the first.
    unsigned maskBytes = c.u8();
    std::uint64_t mask = 0;
    unsigned given = 0;
    for (; maskBytes != 0; maskBytes = (maskBytes << 1) & 0xFF)
        if (maskBytes & 0x80) {
            mask = mask << 8 | c.u8();
            ++given;
        }
    if (given > 0) mask <<= 8 * (8 - given);
    unsigned instruments = 0;
    for (unsigned i = 0; i < 64; ++i) {
        if ((mask & (std::uint64_t{1} << (63 - i))) == 0) continue;
        instruments = i + 1;
        const unsigned flags = c.u8();
        c.skip(c.u8());                      // the name
        if ((flags & 0x01) == 0) c.skip(2);  // loop start
        if ((flags & 0x02) == 0) c.skip(2);  // loop length
        if ((flags & 0x04) == 0) c.skip(1);
        if ((flags & 0x08) == 0) c.skip(1);
        if ((flags & 0x30) == 0)
            if (auto reason = requireRange("volume", c.u8(), 0, kMaxVolume))
                return implausible(withNumber("instrument ", i + 1, " ") + *reason);
        if ((flags & 0x40) == 0) c.skip(1);  // transpose
    }
    const auto patternsAt = c.offset();
    const unsigned patterns = be16(c);
    c.seek(patternsAt);
    if (auto reason = songTables(c)) return implausible(std::move(*reason));
    c.skip(1 + 1 + 2 + 20 + 16 + 1);  // transpose, flags, speed, unused, track volumes, master

    for (unsigned p = 0; p < patterns; ++p) {
        if (pastEnd(source, start, c.offset(), 5))
            return walkedPastTheEnd(source, start, c.offset() + 5);
        const unsigned block = c.u8();
        const std::uint64_t blockAt = c.offset();
        const unsigned channels = c.u8();
        c.skip(1);  // rows - 1
        const unsigned packed = be16(c);
        if (auto reason = requireRange("channel count", channels, 1, kMaxChannels))
            return implausible(withNumber("pattern ", p, " ") + *reason);
        if (block < 4)
            return implausible(withNumber("pattern ", p, " control block of ") +
                               withNumber("", block, " bytes"));
        c.seek(blockAt + block + packed);
    }
    if (pastEnd(source, start, c.offset(), 4))
        return walkedPastTheEnd(source, start, c.offset() + 4);
    const std::uint64_t samplesAt = c.offset();
    const std::uint32_t high = be32(c);
    // With "MEDV" where the samples would lie, the module has none: its chunks follow.
    std::uint64_t end = samplesAt;
    if (!Block(source, start, samplesAt, 4).matches(0, "MEDV")) {
        const std::uint64_t samples = (std::uint64_t{high} << 32 | be32(c)) << 1;
        for (unsigned i = 0; i < 64; ++i) {
            if ((samples & (std::uint64_t{1} << (63 - i))) == 0) continue;
            if (i >= instruments)
                return implausible(withNumber("sample mask names instrument ", i + 1, "") +
                                   withNumber(" of ", instruments, ""));
            if (pastEnd(source, start, c.offset(), 6))
                return walkedPastTheEnd(source, start, c.offset() + 6);
            const std::uint32_t length = be32(c);
            const unsigned type = be16(c);
            if (type != 0 && type != 0xFFFF && type != 0xFFFE)
                return implausible(withNumber("instrument ", i + 1, " type ") + hex(type));
            c.skip(length);
        }
        end = c.offset();
    }
    ChunkRules rules{ByteOrder::Big, kMed4Chunks};
    rules.maxChunks = 16;
    for (const Chunk& chunk : walkChunks(source, start, end, rules)) end = chunk.end();
    return measured(source, start, end, {});
}

}  // namespace

Examination examineMedOld(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, MedOldSignature::size);
    if (h.get(MedOldSignature::tag) != "MED") return implausible("no \"MED\"");
    switch (h.get(MedOldSignature::version)) {
        case 2:
            return examineMed2(source, start);
        case 3:
            return examineMed3(source, start);
        case 4:
            return examineMed4(source, start);
        default:
            return implausible("MED version " + hex(h.get(MedOldSignature::version)) +
                               " is not 2-4");
    }
}

}  // namespace formats
