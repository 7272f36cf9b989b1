// Liquid Tracker: "Liquid Module:", title, author, 0x1A, tracker name, then the format version,
// speed, tempo, note range, channel count, flags and the pattern, instrument and order counts, and
// the header's size: from version 1.00 the channel pannings, volumes and orders follow; in 0.00
// the order count's place holds the header size, and 64 pannings, 64 volumes and 256 orders are
// stored. After the header, one pattern per count ("LP\0\0", name, rows, the size of its packed
// data), then one instrument per count: "????" when empty, else "LDSS" with its header size and
// sample length, the data after the header. The module ends after the last instrument's data.
//
// The older "NO\0\0" form: a 20-byte title after its length byte, the pattern and channel
// counts among fixed fields, 256 orders (0xFF ends the list), 63 instrument headers (each a name
// after its length byte, then 23 bytes with the volume and the 16-bit sample length), the
// patterns (64 rows of 4-byte cells per channel), then the sample data. It ends after the last
// sample's data.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct LiqHeader : Layout<109> {
    static constexpr auto signature = tag(0, "Liquid Module:");
    static constexpr auto title = text<30>(14);
    static constexpr auto eof = u8(64);  // 0x1A
    static constexpr auto version = u16le(85);
    static constexpr auto channels = u16le(95);
    static constexpr auto patterns = u16le(101), instruments = u16le(103), orders = u16le(105);
    static constexpr auto headerSize = u16le(107);
};

struct LiqPattern : Layout<44> {
    static constexpr auto signature = tag(0, std::string_view("LP\0\0", 4));
    static constexpr auto rows = u16le(34);
    static constexpr auto packedSize = u32le(36);
};

struct LiqInstrument : Layout<144> {
    static constexpr auto length = u32le(77);
    static constexpr auto headerSize = u16le(99);  // from the "LDSS" on
};

constexpr unsigned kMaxChannels = 64, kMaxPatterns = 256, kMaxInstruments = 256, kMaxOrders = 256,
                   kMaxRows = 256;
// Version 0.00 stores 3 bytes more, then 64 pannings, 64 volumes and 256 orders.
constexpr unsigned kOldHeader = LiqHeader::size + 3 + 64 + 64 + 256;

struct NoHeader : Layout<43> {
    static constexpr auto signature = tag(0, std::string_view("NO\0\0", 4));
    static constexpr auto titleLength = u8(4);  // 20
    static constexpr auto title = text<20>(5);
    static constexpr auto patterns = u8(34), channels = u8(36);
    static constexpr std::size_t orderList = 43;
};

// An instrument header after its name.
struct NoInstrument : Layout<23> {
    static constexpr auto volume = u8(8);
    static constexpr auto length = u16le(11);
};

constexpr unsigned kNoTitle = 20, kNoOrders = 256, kNoInstruments = 63, kNoMaxChannels = 16,
                   kNoRows = 64;

Examination examineNo(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, NoHeader::size + kNoOrders);
    if (!h.has(NoHeader::signature)) return implausible("no \"NO\" and two zeros");
    if (h.get(NoHeader::titleLength) != kNoTitle)
        return implausible(withNumber("title length ", h.get(NoHeader::titleLength), " is not 20"));
    const std::string raw = h.get(NoHeader::title);
    if (raw.find('\0') != std::string::npos) return implausible("a zero byte in the title");
    std::string title = cleanTitle(raw);
    const unsigned patterns = h.get(NoHeader::patterns), channels = h.get(NoHeader::channels);
    if (auto bad = requireRange("pattern count", patterns, 1, 255)) return implausible(*bad, title);
    if (auto bad = requireRange("channel count", channels, 1, kNoMaxChannels))
        return implausible(*bad, title);
    for (unsigned i = 0; i < kNoOrders; ++i) {
        const unsigned o = h.u8(NoHeader::orderList + i);
        if (o == 0xFF) break;
        if (o >= patterns)
            return implausible("order " + std::to_string(i) + " names pattern " +
                                   std::to_string(o) + " of " + std::to_string(patterns),
                               title);
    }
    std::uint64_t at = NoHeader::orderList + kNoOrders, data = 0;
    Cursor c(source, start, at);
    for (unsigned i = 0; i < kNoInstruments && !source.cut(); ++i) {
        c.skip(c.u8());
        const Block in(source, start, c.offset(), NoInstrument::size);
        if (in.get(NoInstrument::volume) > 64 && !pastEnd(source, start, c.offset(), 9))
            return implausible("instrument " + std::to_string(i + 1) + " volume " +
                                   std::to_string(in.get(NoInstrument::volume)) + " > 64",
                               title);
        data += in.get(NoInstrument::length);
        c.skip(NoInstrument::size);
    }
    at = c.offset() + std::uint64_t{patterns} * kNoRows * channels * 4 + data;
    // Instrument headers past the input's end read as zeros: the length is then a minimum.
    const bool cut = pastEnd(source, start, 0, c.offset());
    return measured(source, start, at, std::move(title), cut ? Bound::AtLeast : Bound::Known);
}

}  // namespace

// "NO" and two zeros is common in data: the title's length byte and the counts tell most such
// hits; a stray "Liquid Module:" is told by the byte after the author and the channel count.
bool mayBeLiq(const Source& source, std::uint64_t start) {
    if (peekIs(source, start, 0, "NO\0\0")) {
        // Bytes 4 to 36: the title's length, the title, the pattern and channel counts.
        const auto b = peek<NoHeader::channels.at - 3>(source, start, 4);
        return b[0] == kNoTitle && b[NoHeader::patterns.at - 4] >= 1 &&
               b[NoHeader::channels.at - 4] >= 1 && b[NoHeader::channels.at - 4] <= kNoMaxChannels;
    }
    const auto eof = peek<1>(source, start, LiqHeader::eof.at);
    const auto channels = peek<2>(source, start, LiqHeader::channels.at);
    return eof[0] == 0x1A && le16(channels, 0) >= 1 && le16(channels, 0) <= kMaxChannels;
}

Examination examineLiq(const Source& source, std::uint64_t start) {
    if (peekIs(source, start, 0, "NO")) return examineNo(source, start);
    const Block h(source, start, 0, LiqHeader::size);
    std::string title = cleanTitle(h.get(LiqHeader::title));
    if (!h.has(LiqHeader::signature)) return implausible("no \"Liquid Module:\"", title);
    if (h.get(LiqHeader::eof) != 0x1A)
        return implausible("byte 64 is " + hex(h.get(LiqHeader::eof)) + ", not 0x1A", title);
    const unsigned version = h.get(LiqHeader::version), channels = h.get(LiqHeader::channels),
                   patterns = h.get(LiqHeader::patterns),
                   instruments = h.get(LiqHeader::instruments);
    const bool old = (version >> 8) == 0;
    const unsigned orders = old ? 0 : h.get(LiqHeader::orders);
    const unsigned headerSize = old ? h.get(LiqHeader::orders) : h.get(LiqHeader::headerSize);
    if (auto bad = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(*bad, title);
    if (auto bad = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(*bad, title);
    if (auto bad = requireRange("instrument count", instruments, 0, kMaxInstruments))
        return implausible(*bad, title);
    if (auto bad = requireRange("song length", orders, 0, kMaxOrders))
        return implausible(*bad, title);
    // The pannings, volumes and orders lie inside the header.
    const std::size_t stored =
        old ? kOldHeader : LiqHeader::size + std::size_t{2} * channels + orders;
    if (headerSize < stored)
        return implausible(withNumber("header size ", headerSize, " < ") + std::to_string(stored),
                           title);
    const std::size_t pannings = LiqHeader::size + (old ? 3 : 0);
    const Block pan(source, start, pannings, channels);
    for (unsigned i = 0; i < channels; ++i)
        if (pan.u8(i) > 64 && pan.u8(i) != 66)
            return implausible(
                "channel " + std::to_string(i + 1) + " panning " + std::to_string(pan.u8(i)),
                title);

    std::uint64_t at = headerSize;
    // A header that runs past the input's end reads as zeros: the module is then truncated, at
    // least as long as the parts walked so far and that header.
    for (unsigned i = 0; i < patterns && !source.cut(); ++i) {
        if (pastEnd(source, start, at, LiqPattern::size))
            return measured(source, start, at + LiqPattern::size, std::move(title), Bound::AtLeast);
        const Block p(source, start, at, LiqPattern::size);
        const std::string which = "pattern " + std::to_string(i);
        if (!p.has(LiqPattern::signature))
            return implausible("no " + which + " at " + std::to_string(at), title);
        if (p.get(LiqPattern::rows) > kMaxRows)
            return implausible(which + " of " + std::to_string(p.get(LiqPattern::rows)) + " rows",
                               title);
        at += LiqPattern::size + p.get(LiqPattern::packedSize);
    }
    for (unsigned i = 0; i < instruments && !source.cut(); ++i) {
        if (pastEnd(source, start, at, 4))
            return measured(source, start, at + 4, std::move(title), Bound::AtLeast);
        const std::string which = "instrument " + std::to_string(i + 1);
        const Block magic(source, start, at, 4);
        if (magic.matches(0, "????")) {
            at += 4;
            continue;
        }
        if (!magic.matches(0, "LDSS"))
            return implausible("no " + which + " at " + std::to_string(at), title);
        if (pastEnd(source, start, at, LiqInstrument::size))
            return measured(source, start, at + LiqInstrument::size, std::move(title),
                            Bound::AtLeast);
        const Block in(source, start, at, LiqInstrument::size);
        const unsigned size = in.get(LiqInstrument::headerSize);
        if (size < LiqInstrument::size)
            return implausible(which + " header size " + std::to_string(size) + " < 144", title);
        at += size + in.get(LiqInstrument::length);
    }
    return measured(source, start, at, std::move(title));
}

}  // namespace formats
