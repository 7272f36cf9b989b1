// DigiBooster Pro: "DBM0" and the tracker version, then big-endian IFF chunks (NAME, INFO, SONG,
// INST, VENV, PENV, PATT, PNAM, SMPL, DSPE, MPEG) in no fixed order. The module ends where the
// walk over known chunk ids ends.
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

constexpr std::array<std::string_view, 11> kIds{"NAME", "INFO", "SONG", "INST", "VENV", "PENV",
                                                "PATT", "PNAM", "SMPL", "DSPE", "MPEG"};
constexpr std::size_t kMaxTitle = 44;

struct DbmHeader : Layout<8> {
    static constexpr auto signature = tag(0, "DBM0");
    static constexpr auto trackerVersion = u8(4);
};

// The INFO chunk's body.
struct DbmInfo : Layout<10> {
    static constexpr auto instruments = u16be(0), samples = u16be(2), songs = u16be(4),
                          patterns = u16be(6), channels = u16be(8);
};

const Chunk* find(const std::vector<Chunk>& chunks, std::string_view id) {
    const auto it =
        std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.id == id; });
    return it == chunks.end() ? nullptr : &*it;
}

}  // namespace

Examination examineDbm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, DbmHeader::size);
    if (!h.has(DbmHeader::signature)) return implausible("no \"DBM0\"");
    if (auto reason = requireRange("tracker version", h.get(DbmHeader::trackerVersion), 0, 3))
        return implausible(std::move(*reason));
    const auto chunks =
        walkChunks(source, start, DbmHeader::size, ChunkRules{ByteOrder::Big, kIds});
    std::string title;
    if (const Chunk* name = find(chunks, "NAME"))
        title = cleanTitle(
            Block(source, start, name->body, std::min<std::uint64_t>(name->size, kMaxTitle))
                .text(0, std::min<std::uint64_t>(name->size, kMaxTitle)));
    const Chunk* info = find(chunks, "INFO");
    // The walk ran to the input's end before the song information could be read.
    const std::uint64_t walked = chunks.empty() ? DbmHeader::size : chunks.back().end();
    if ((info == nullptr && pastEnd(source, start, walked, 8)) ||
        (info != nullptr && pastEnd(source, start, info->body, DbmInfo::size)))
        return measured(source, start, walked + (info == nullptr ? 8 : 0), std::move(title),
                        Bound::AtLeast);
    if (info == nullptr) return implausible("no INFO chunk", title);
    if (info->size < DbmInfo::size)
        return implausible("INFO size " + std::to_string(info->size) + " < 10", title);
    const Block i(source, start, info->body, DbmInfo::size);
    const unsigned instruments = i.get(DbmInfo::instruments), samples = i.get(DbmInfo::samples),
                   songs = i.get(DbmInfo::songs), patterns = i.get(DbmInfo::patterns),
                   channels = i.get(DbmInfo::channels);
    if (auto reason = requireRange("instrument count", instruments, 0, 255))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("sample count", samples, 0, 255))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("song count", songs, 1, 255))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("pattern count", patterns, 0, 1024))
        return implausible(std::move(*reason), title);
    if (auto reason = requireRange("channel count", channels, 1, 254))
        return implausible(std::move(*reason), title);

    std::uint64_t end = chunks.back().end();
    // A walk that ran to the input's end without the chunks the header promises: they lie past
    // it, each at least a chunk header long.
    if (pastEnd(source, start, end, 8))
        for (const auto& [needed, id] :
             {std::pair{songs > 0, "SONG"}, std::pair{instruments > 0, "INST"},
              std::pair{patterns > 0, "PATT"}, std::pair{samples > 0, "SMPL"}})
            if (needed && find(chunks, id) == nullptr) end += 8;
    return measured(source, start, end, std::move(title));
}

}  // namespace formats
