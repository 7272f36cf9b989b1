// Megatracker: "MGT" and a version byte, then "\xBDMCS"; a 58-byte big-endian header with the
// channel, song, order, pattern, track and instrument counts and the offsets of the song (title,
// order list offset, song length, restart, tempo, speed, volumes, one pan per channel), the order
// list, the instruments (80 bytes each, with the offset and length of their sample data), the
// patterns (rows, then a track number per channel) and the table of track offsets; each track is
// its row count and packed events. The module ends with the furthest of those parts: the
// tables, the track stored last, the sample data.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct MgtHeader : Layout<58> {
    static constexpr auto signature = tag(0, "MGT");
    static constexpr auto magic = tag(4, "\xBDMCS");
    static constexpr auto channels = u16be(8);
    // The song length at 12.
    static constexpr auto patterns = u16be(14);
    static constexpr auto tracks = u16be(16);
    static constexpr auto instruments = u16be(18);
    static constexpr auto song = u32be(26);
    static constexpr auto orders = u32be(30);
    static constexpr auto instrumentTable = u32be(34);
    static constexpr auto patternTable = u32be(38);
    static constexpr auto trackTable = u32be(42);
};

// The song, before its pans (one u16 per channel).
struct MgtSong : Layout<44> {
    static constexpr auto title = text<32>(0);
    static constexpr auto orders = u32be(32);
    static constexpr auto songLength = u16be(36);
    static constexpr auto restart = u16be(38);
};

struct MgtInstrument : Layout<80> {
    static constexpr auto data = u32be(32);
    static constexpr auto length = u32be(36);
};

constexpr unsigned kMaxChannels = 64, kMaxPatterns = 256, kMaxOrders = 256, kMaxInstruments = 64;
constexpr unsigned kMaxTrackRows = 255, kMaxPatternRows = 256;
constexpr std::uint32_t kMaxSampleLength = 0x10000000;

}  // namespace

bool mayBeMgt(const Source& source, std::uint64_t start) {
    return peekIs(source, start, 0, "MGT");
}

Examination examineMgt(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, MgtHeader::size);
    if (!h.has(MgtHeader::signature) || !h.has(MgtHeader::magic))
        return implausible("no \"MGT\" and \"\\xBDMCS\"");
    const unsigned channels = h.get(MgtHeader::channels);
    const unsigned patterns = h.get(MgtHeader::patterns);
    const unsigned tracks = h.get(MgtHeader::tracks);
    const unsigned instruments = h.get(MgtHeader::instruments);
    if (auto reason = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(std::move(*reason));
    if (auto reason = requireRange("pattern count", patterns, 1, kMaxPatterns))
        return implausible(std::move(*reason));
    if (auto reason = requireRange("instrument count", instruments, 0, kMaxInstruments))
        return implausible(std::move(*reason));
    // Track 0 is the empty one; each pattern's channel names one of the others at most.
    if (auto reason = requireRange("track count", tracks, 1, patterns * channels + 1))
        return implausible(std::move(*reason));
    const std::uint64_t input = source.size() > start ? source.size() - start : 0;
    for (const auto& [name, offset] : {std::pair{"song", h.get(MgtHeader::song)},
                                       {"order list", h.get(MgtHeader::orders)},
                                       {"instruments", h.get(MgtHeader::instrumentTable)},
                                       {"patterns", h.get(MgtHeader::patternTable)},
                                       {"tracks", h.get(MgtHeader::trackTable)}})
        if (offset < MgtHeader::size || offset >= std::max<std::uint64_t>(input, MgtHeader::size))
            return implausible(std::string(name) + " offset " + std::to_string(offset) +
                               " outside the module");

    // The song, its order list.
    const std::uint64_t songAt = h.get(MgtHeader::song);
    const Block song(source, start, songAt, MgtSong::size);
    std::string title = cleanTitle(song.get(MgtSong::title));
    const unsigned songLength = song.get(MgtSong::songLength);
    if (auto reason = requireRange("song length", songLength, 1, kMaxOrders))
        return implausible(std::move(*reason), std::move(title));
    if (song.get(MgtSong::restart) > 255)
        return implausible(withNumber("restart ", song.get(MgtSong::restart), " > 255"), title);
    std::uint64_t end = songAt + MgtSong::size + std::uint64_t{2} * channels;
    const std::uint64_t ordersAt = song.get(MgtSong::orders);
    const Block orders(source, start, ordersAt, std::size_t{2} * songLength);
    for (unsigned i = 0; i < songLength; ++i)
        if (orders.u16be(std::size_t{2} * i) >= patterns)
            return implausible(withNumber("order ", i, " names pattern ") +
                                   withNumber("", orders.u16be(std::size_t{2} * i), " of ") +
                                   std::to_string(patterns),
                               title);
    end = std::max(end, ordersAt + std::uint64_t{2} * songLength);

    // Instruments and their sample data.
    const std::uint64_t instrumentsAt = h.get(MgtHeader::instrumentTable);
    const Block ins(source, start, instrumentsAt, instruments * MgtInstrument::size);
    end = std::max(end, instrumentsAt + instruments * MgtInstrument::size);
    for (unsigned i = 0; i < instruments; ++i) {
        const std::size_t at = i * MgtInstrument::size;
        const std::uint32_t length = ins.get(MgtInstrument::length, at);
        if (length > kMaxSampleLength)
            return implausible(
                withNumber("sample ", i + 1, " length ") + std::to_string(length) + " too large",
                title);
        if (length != 0)
            end = std::max(end, std::uint64_t{ins.get(MgtInstrument::data, at)} + length);
    }

    // Patterns: rows, then a track number per channel (0 for none).
    const std::uint64_t patternsAt = h.get(MgtHeader::patternTable);
    const std::size_t patternSize = 2 + 2 * channels;
    const Block pat(source, start, patternsAt, patterns * patternSize);
    for (unsigned p = 0; p < patterns; ++p) {
        const std::size_t at = p * patternSize;
        if (pat.u16be(at) > kMaxPatternRows)
            return implausible(
                withNumber("pattern ", p, " rows ") + withNumber("", pat.u16be(at), " > 256"),
                title);
        for (unsigned c = 0; c < channels; ++c)
            if (pat.u16be(at + 2 + std::size_t{2} * c) > tracks)
                return implausible(
                    withNumber("pattern ", p, " names track ") +
                        withNumber("", pat.u16be(at + 2 + std::size_t{2} * c), " of ") +
                        std::to_string(tracks),
                    title);
    }
    end = std::max(end, patternsAt + patterns * patternSize);

    // Tracks: the table, then the one stored last, walked to its end.
    const std::uint64_t tracksAt = h.get(MgtHeader::trackTable);
    const Block table(source, start, tracksAt, std::size_t{4} * tracks);
    end = std::max(end, tracksAt + std::uint64_t{4} * tracks);
    std::uint64_t last = 0;
    for (unsigned t = 1; t < tracks; ++t) {
        const std::uint64_t offset = table.u32be(std::size_t{4} * t);
        if (offset < MgtHeader::size)
            return implausible(
                withNumber("track ", t, " offset ") + std::to_string(offset) + " inside the header",
                title);
        last = std::max(last, offset);
    }
    if (last != 0) {
        if (pastEnd(source, start, last, 2))
            return measured(source, start, std::max(end, last + 2), title, Bound::AtLeast);
        Cursor c(source, start, last);
        const unsigned rows = c.u8() << 8 | c.u8();
        if (rows > kMaxTrackRows)
            return implausible(withNumber("track rows ", rows, " > 255"), title);
        for (unsigned row = 0; row < rows; ++row) {
            const unsigned b = c.u8();
            row += b & 0x03;
            if (row >= rows) return implausible("a track's events run past its rows", title);
            c.skip(static_cast<unsigned>(std::popcount(b & 0xFC)));
        }
        end = std::max(end, c.offset());
    }
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
