// Imago Orpheus: an 832-byte header ("IM10" at 60, 32 channel settings, the order list), then
// each pattern with its stored length, then each instrument (384 bytes) followed by its samples,
// each a 64-byte header ("IS10") and its data. The module ends after the last sample's data.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::size_t kHeaderSize = 832, kInstrumentSize = 384, kSampleSize = 64;
constexpr unsigned kMaxSamplesPerInstrument = 120;

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeImf(const Source& source, std::uint64_t start) {
    const auto counts = peek<6>(source, start, 32);  // orders, patterns, instruments
    return peekIs(source, start, 60, "IM10") && le16(counts, 0) <= 256 && le16(counts, 2) <= 256 &&
           le16(counts, 4) <= 255;
}

Examination examineImf(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.text(0, 32));
    if (!h.matches(60, "IM10")) return implausible("no \"IM10\" at 60", title);
    const unsigned orders = h.u16le(32), patterns = h.u16le(34), instruments = h.u16le(36);
    if (orders > 256) return implausible("order count " + std::to_string(orders) + " > 256", title);
    if (patterns > 256)
        return implausible("pattern count " + std::to_string(patterns) + " > 256", title);
    if (instruments > 255)
        return implausible("instrument count " + std::to_string(instruments) + " > 255", title);
    bool anyChannel = false;
    for (unsigned c = 0; c < 32; ++c) {
        const unsigned status = h.u8(64 + c * 16 + 15);
        if (status > 2)
            return implausible(
                "channel " + std::to_string(c + 1) + " status " + std::to_string(status) + " > 2",
                title);
        anyChannel = anyChannel || status < 2;
    }
    if (!anyChannel) return implausible("no channel enabled", title);

    // Tables past the input's end cannot be read: the module is then at least as long as the
    // walk got.
    std::uint64_t at = kHeaderSize;
    bool cut = false;
    for (unsigned i = 0; i < patterns && !cut; ++i) {
        if ((cut = pastEnd(source, start, at, 2))) {
            at += 2;
            break;
        }
        const unsigned stored = Block(source, start, at, 2).u16le(0);
        if (stored < 4)
            return implausible(
                "pattern " + std::to_string(i) + " length " + std::to_string(stored) + " < 4",
                title);
        at += stored;
    }
    for (unsigned i = 0; i < instruments && !cut; ++i) {
        // A module cut after its last whole instrument, other data after it: the instruments
        // before the first one that makes no sense are the module.
        const std::uint64_t instrumentAt = at;
        auto missing = [&](std::string reason) {
            return i > 0 ? missingInstruments(instrumentAt, i, instruments, std::move(title))
                         : implausible(std::move(reason), std::move(title));
        };
        if ((cut = pastEnd(source, start, at, kInstrumentSize))) {
            at += kInstrumentSize;
            break;
        }
        const unsigned samples = Block(source, start, at + 378, 2).u16le(0);
        if (samples > kMaxSamplesPerInstrument)
            return missing("instrument " + std::to_string(i + 1) + " sample count " +
                           std::to_string(samples) + " > 120");
        at += kInstrumentSize;
        for (unsigned j = 0; j < samples && !cut; ++j) {
            if ((cut = pastEnd(source, start, at, kSampleSize))) {
                at += kSampleSize;
                break;
            }
            const Block smp(source, start, at, kSampleSize);
            if (!smp.matches(60, "IS10"))
                return missing("instrument " + std::to_string(i + 1) + " sample " +
                               std::to_string(j + 1) + " has no \"IS10\"");
            at += kSampleSize + std::uint64_t{smp.u32le(16)};
        }
    }
    return measured(source, start, at, std::move(title), cut ? Bound::AtLeast : Bound::Known);
}

}  // namespace formats
