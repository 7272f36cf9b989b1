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
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::array<std::string_view, 3> kIds{"SONG", "INST", "PATT"};
constexpr std::uint64_t kSongHeader = 192;

}  // namespace

// "DSMF" repeated makes a hit every four bytes, each examined as both forms: the first chunk's
// id tells most of them before they are queued.
bool mayBeDsm(const Source& source, std::uint64_t start) {
    const bool riff = peekIs(source, start, 0, "RIFF") && peekIs(source, start, 8, "DSMF");
    if (!riff && !peekIs(source, start, 0, "DSMF")) return false;
    const std::uint64_t first = riff ? 12 : 16;
    return peekIs(source, start, first, "SONG") || pastEnd(source, start, first, 4);
}

Examination examineDsm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, 16);
    const bool riff = h.matches(0, "RIFF") && h.matches(8, "DSMF");
    if (!riff && !h.matches(0, "DSMF")) return implausible("no \"RIFF\" ... \"DSMF\" or \"DSMF\"");
    const std::uint64_t first = riff ? 12 : 16;
    ChunkRules rules{ByteOrder::Little, kIds};
    if (riff) rules.limit = 8 + std::uint64_t{h.u32le(4)};
    rules.maxChunks = 1 + 256 + 256;
    const auto chunks = walkChunks(source, start, first, rules);
    // Cut before the song header's counts: nothing to check, the end is the form's or later.
    const std::uint64_t formEnd = riff ? rules.limit : first + 8 + 48;
    if (pastEnd(source, start, first, 8 + 48) &&
        (pastEnd(source, start, first, 4) || Block(source, start, first, 4).matches(0, "SONG")))
        return measured(source, start, formEnd, {}, riff ? Bound::Known : Bound::AtLeast);
    if (chunks.empty() || chunks.front().id != "SONG") return implausible("no SONG chunk first");

    const Block song(source, start, chunks.front().body, kSongHeader);
    std::string title = cleanTitle(song.text(0, 28));
    if (chunks.front().size < kSongHeader - 128)
        return implausible("SONG size " + std::to_string(chunks.front().size) + " < 64", title);
    const unsigned orders = song.u16le(36), samples = song.u16le(38), patterns = song.u16le(40),
                   channels = song.u16le(42);
    if (orders > 128) return implausible("order count " + std::to_string(orders) + " > 128", title);
    if (samples > 256)
        return implausible("sample count " + std::to_string(samples) + " > 256", title);
    if (patterns > 256)
        return implausible("pattern count " + std::to_string(patterns) + " > 256", title);
    if (channels == 0 || channels > 16)
        return implausible("channel count " + std::to_string(channels) + " is not 1-16", title);
    if (song.u16le(34) > 128)
        return implausible("restart position " + std::to_string(song.u16le(34)) + " > 128", title);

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
