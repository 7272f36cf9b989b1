// Symphonie and Symphonie Pro: "SymM" and version 1, then a stream of big-endian entries, each
// a signed 32-bit type. Values (channel count -1, track length -2, pattern size -3, instrument
// count -4, event size -5, tempo -6, external samples -7; sample boost 10, stereo detune 11 and
// phase 12) carry one 32-bit value; an empty sample (-12) carries nothing; the binary parts
// (positions -10, a sample file -11, pattern events -13, instruments -14, sequences -15, text
// and information -16, -19 to -21, delta-coded samples -17 and -18) carry a 32-bit length and
// that many bytes, stored as they are or packed ("PACK\xFF\xFF", the unpacked length, runs). The
// stream has no end mark: the module ends before the first entry of a type it does not have.
#include <array>
#include <cstdint>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct SymHeader : Layout<12> {
    static constexpr auto signature = tag(0, "SymM");
    static constexpr auto version = u32be(4);
    static constexpr auto firstType = u32be(8);
};

struct SymEntry : Layout<8> {
    static constexpr auto type = u32be(0);
    static constexpr auto value = u32be(4);  // or the length of a binary part
};

// The start of a packed part.
struct SymPack : Layout<10> {
    static constexpr auto signature = tag(0, "PACK\xFF\xFF");
    static constexpr auto unpacked = u32be(6);
};
constexpr std::uint32_t kMaxPackRatio = 170;

enum class Entry { Value, Empty, Binary, Foreign };

Entry entryOf(std::int32_t type) {
    if ((type <= -1 && type >= -7) || (type >= 10 && type <= 12)) return Entry::Value;
    if (type == -12) return Entry::Empty;
    if (type == -10 || type == -11 || (type <= -13 && type >= -21)) return Entry::Binary;
    return Entry::Foreign;
}

// The parts a player needs, by type: channel count, track length, positions, pattern events,
// instruments, sequences.
constexpr std::array<std::pair<std::int32_t, const char*>, 6> kRequired{{{-1, "channel count"},
                                                                         {-2, "track length"},
                                                                         {-10, "position list"},
                                                                         {-13, "pattern events"},
                                                                         {-14, "instrument list"},
                                                                         {-15, "sequence list"}}};

constexpr unsigned kMaxChannels = 256, kMaxTrackLength = 1024, kEventSize = 4;
// Up to 255 instruments, each with a sample entry, and the song's own entries.
constexpr unsigned kMaxEntries = 1024;

}  // namespace

Examination examineSymmod(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, SymHeader::size);
    if (!h.has(SymHeader::signature)) return implausible("no \"SymM\"");
    if (h.get(SymHeader::version) != 1)
        return implausible(withNumber("version ", h.get(SymHeader::version), " is not 1"));
    if (static_cast<std::int32_t>(h.get(SymHeader::firstType)) >= 0)
        return implausible(
            withNumber("first entry type ", h.get(SymHeader::firstType), " is not negative"));

    std::array<bool, kRequired.size()> seen{};
    std::uint64_t at = 8;
    bool inputEnded = false;  // the stream ran into the end of the input, not into other data
    for (unsigned n = 0;; ++n) {
        if (n == kMaxEntries) return implausible(withNumber("more than ", kMaxEntries, " entries"));
        if (!pastEnd(source, start, at, 1) && pastEnd(source, start, at, 4))
            return measured(source, start, at + 4, {}, Bound::AtLeast);
        if (pastEnd(source, start, at, 4)) {
            inputEnded = true;
            break;
        }
        const Block e(source, start, at, SymEntry::size);
        const auto type = static_cast<std::int32_t>(e.get(SymEntry::type));
        const Entry kind = entryOf(type);
        if (kind == Entry::Foreign) break;
        for (std::size_t r = 0; r < kRequired.size(); ++r)
            if (kRequired[r].first == type) seen[r] = true;
        if (kind == Entry::Empty) {
            at += 4;
            continue;
        }
        if (pastEnd(source, start, at, 8))
            return measured(source, start, at + 8, {}, Bound::AtLeast);
        const std::uint32_t value = e.get(SymEntry::value);
        if (kind == Entry::Binary) {
            // A packed part: its runs make at most 170 bytes of each one stored.
            const Block pack(source, start, at + 8, SymPack::size);
            if (value >= SymPack::size && pack.has(SymPack::signature) &&
                pack.get(SymPack::unpacked) / kMaxPackRatio > value - SymPack::size)
                return implausible(withNumber("packed part at ", at, " unpacks to ") +
                                   withNumber("", pack.get(SymPack::unpacked), " bytes from ") +
                                   withNumber("", value, ""));
            at += 8 + std::uint64_t{value};
            if (pastEnd(source, start, 0, at)) {
                inputEnded = true;
                break;
            }
            continue;
        }
        if (type == -1)
            if (auto reason = requireRange("channel count", value, 1, kMaxChannels))
                return implausible(std::move(*reason));
        if (type == -2)
            if (auto reason = requireRange("track length", value, 1, kMaxTrackLength))
                return implausible(std::move(*reason));
        if (type == -5 && (value & 0xFFFF) != kEventSize)
            return implausible(withNumber("event size ", value & 0xFFFF, " is not 4"));
        at += 8;
    }
    for (std::size_t r = 0; r < kRequired.size(); ++r)
        if (!seen[r]) {
            // The input ends first: the missing parts may lie past it.
            if (inputEnded) return measured(source, start, at + 4, {}, Bound::AtLeast);
            return implausible(std::string("no ") + kRequired[r].second);
        }
    return measured(source, start, at, {});
}

}  // namespace formats
