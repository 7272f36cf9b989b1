// Imago Orpheus: an 832-byte header ("IM10" at 60, 32 channel settings, the order list), then
// each pattern with its stored length, then each instrument (384 bytes) followed by its samples,
// each a 64-byte header ("IS10") and its data. The module ends after the last sample's data.
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct ImfHeader : Layout<832> {
    static constexpr auto title = text<32>(0);
    static constexpr auto orders = u16le(32), patterns = u16le(34), instruments = u16le(36);
    static constexpr auto signature = tag(60, "IM10");
    static constexpr std::size_t channels = 64, channelCount = 32;  // the channel settings
};

struct ImfChannel : Layout<16> {
    static constexpr auto status = u8(15);  // 0 on, 1 muted, 2 off
};
static_assert(ImfHeader::channels + ImfHeader::channelCount * ImfChannel::size <= ImfHeader::size);

struct ImfInstrument : Layout<384> {
    static constexpr auto samples = u16le(378);
};

struct ImfSample : Layout<64> {
    static constexpr auto length = u32le(16);
    static constexpr auto signature = tag(60, "IS10");
};

struct ImfPattern : Layout<2> {
    static constexpr auto storedLength = u16le(0);
};

constexpr std::size_t kHeaderSize = ImfHeader::size, kInstrumentSize = ImfInstrument::size,
                      kSampleSize = ImfSample::size;
constexpr unsigned kMaxSamplesPerInstrument = 120;

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeImf(const Source& source, std::uint64_t start) {
    constexpr std::size_t from = ImfHeader::orders.at;
    const auto counts = peek<ImfHeader::instruments.end() - from>(source, start, from);
    const auto count = [&](U16le field) { return le16(counts, field.at - from); };
    return peekIs(source, start, ImfHeader::signature.at, "IM10") &&
           count(ImfHeader::orders) <= 256 && count(ImfHeader::patterns) <= 256 &&
           count(ImfHeader::instruments) <= 255;
}

Examination examineImf(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(ImfHeader::title));
    if (!h.has(ImfHeader::signature)) return implausible("no \"IM10\" at 60", title);
    const unsigned orders = h.get(ImfHeader::orders), patterns = h.get(ImfHeader::patterns),
                   instruments = h.get(ImfHeader::instruments);
    if (auto reason = requireRange("order count", orders, 0, 256))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 0, 256))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("instrument count", instruments, 0, 255))
        return implausible(std::move(*reason), title);
    bool anyChannel = false;
    for (unsigned c = 0; c < ImfHeader::channelCount; ++c) {
        const unsigned status =
            h.get(ImfChannel::status, ImfHeader::channels + c * ImfChannel::size);
        if (auto reason = requireRange("status", status, 0, 2))
            return implausible(withNumber("channel ", c + 1, " ") + *reason, title);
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
        const unsigned stored =
            Block(source, start, at, ImfPattern::size).get(ImfPattern::storedLength);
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
        // Only the sample count is read, in a block of its own.
        constexpr auto count = ImfInstrument::samples;
        const unsigned samples = Block(source, start, at + count.at, count.width()).u16le(0);
        if (auto reason = requireRange("sample count", samples, 0, kMaxSamplesPerInstrument))
            return missing(withNumber("instrument ", i + 1, " ") + *reason);
        at += kInstrumentSize;
        for (unsigned j = 0; j < samples && !cut; ++j) {
            if ((cut = pastEnd(source, start, at, kSampleSize))) {
                at += kSampleSize;
                break;
            }
            const Block smp(source, start, at, kSampleSize);
            if (!smp.has(ImfSample::signature))
                return missing("instrument " + std::to_string(i + 1) + " sample " +
                               std::to_string(j + 1) + " has no \"IS10\"");
            at += kSampleSize + std::uint64_t{smp.get(ImfSample::length)};
        }
    }
    return measured(source, start, at, std::move(title), cut ? Bound::AtLeast : Bound::Known);
}

}  // namespace formats
