// DSIK modules: a RIFF form "DSMF" (or the older layout that starts with "DSMF" and keeps the
// chunks from offset 16), little-endian chunks: SONG first (a 192-byte song header), then one
// INST per sample and one PATT per pattern. The module ends where the chunk walk ends; a RIFF
// form must also end where its own size says.
#include <algorithm>
#include <array>
#include <string>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::array<std::string_view, 3> kIds{"SONG", "INST", "PATT"};
// The RIFF form; the older layout has "DSMF" at 0 and its chunks from 16.
struct DsmRiff : Layout<12> {
    static constexpr auto riff = tag(0, "RIFF");
    static constexpr auto formSize = u32le(4);  // of the form after these 8 bytes
    static constexpr auto form = tag(8, "DSMF");
};
struct DsmOld : Layout<16> {
    static constexpr auto signature = tag(0, "DSMF");
};

// The SONG chunk's body.
struct DsmSong : Layout<192> {
    static constexpr auto title = text<28>(0);
    static constexpr auto restart = u16le(34);
    static constexpr auto orders = u16le(36), samples = u16le(38), patterns = u16le(40),
                          channels = u16le(42);
};

constexpr std::uint64_t kSongHeader = DsmSong::size;

}  // namespace

// "DSMF" repeated makes a hit every four bytes, each examined as both forms: the first chunk's
// id tells most of them before they are queued.
bool mayBeDsm(const Source& source, std::uint64_t start) {
    const bool riff = peekIs(source, start, DsmRiff::riff.at, "RIFF") &&
                      peekIs(source, start, DsmRiff::form.at, "DSMF");
    if (!riff && !peekIs(source, start, DsmOld::signature.at, "DSMF")) return false;
    const std::uint64_t first = riff ? DsmRiff::size : DsmOld::size;
    return peekIs(source, start, first, "SONG") || pastEnd(source, start, first, 4);
}

Examination examineDsm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, DsmOld::size);
    const bool riff = h.has(DsmRiff::riff) && h.has(DsmRiff::form);
    if (!riff && !h.has(DsmOld::signature))
        return implausible("no \"RIFF\" ... \"DSMF\" or \"DSMF\"");
    const std::uint64_t first = riff ? DsmRiff::size : DsmOld::size;
    ChunkRules rules{ByteOrder::Little, kIds};
    if (riff) rules.limit = 8 + std::uint64_t{h.get(DsmRiff::formSize)};
    rules.maxChunks = 1 + 256 + 256;
    const auto chunks = walkChunks(source, start, first, rules);
    // Cut before the song header's counts: nothing to check, the end is the form's or later.
    const std::uint64_t formEnd = riff ? rules.limit : first + 8 + 48;
    if (pastEnd(source, start, first, 8 + 48) &&
        (pastEnd(source, start, first, 4) || Block(source, start, first, 4).matches(0, "SONG")))
        return measured(source, start, formEnd, {}, riff ? Bound::Known : Bound::AtLeast);
    if (chunks.empty() || chunks.front().id != "SONG") return implausible("no SONG chunk first");

    const Block song(source, start, chunks.front().body, kSongHeader);
    std::string title = cleanTitle(song.get(DsmSong::title));
    if (chunks.front().size < kSongHeader - 128)
        return implausible("SONG size " + std::to_string(chunks.front().size) + " < 64", title);
    const unsigned orders = song.get(DsmSong::orders), samples = song.get(DsmSong::samples),
                   patterns = song.get(DsmSong::patterns), channels = song.get(DsmSong::channels);
    if (auto reason = requireRange("order count", orders, 0, 128))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("sample count", samples, 0, 256))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 0, 256))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("channel count", channels, 1, 16))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("restart position", song.get(DsmSong::restart), 0, 128))
        return implausible(std::move(*reason), title);

    std::uint64_t end = chunks.back().end();
    if (riff) {
        // Chunks that stop short of the form's end (beyond a pad byte) leave foreign bytes in it.
        if (end + 1 < formEnd && !pastEnd(source, start, end, 8))
            return implausible("chunks end at " + std::to_string(end) + ", the RIFF form at " +
                                   std::to_string(formEnd),
                               title);
        end = std::max(end, formEnd);
    }
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
