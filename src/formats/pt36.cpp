// ProTracker 3.6: an IFF FORM of type "MODL" around a ProTracker module. Its big-endian chunks
// count their own 8-byte header in their size: VERS first (whose size also counts the "MODL"
// before it), then INFO (title, counts, dates), CMNT (author and comment) and last PTDT, the
// module itself (1084-byte header, patterns, samples), whose size writers give with or without
// its header. The FORM size decides the end: PTDT ends there, by one reading of its size or the
// other, and the module inside it fits.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct Pt36Header : Layout<16> {
    static constexpr auto form = tag(0, "FORM");
    static constexpr auto formSize = u32be(4);
    static constexpr auto type = tag(8, "MODL");
    static constexpr auto firstChunk = tag(12, "VERS");
};

struct Pt36Chunk : Layout<8> {
    static constexpr auto id = text<4>(0);
    static constexpr auto length = u32be(4);
};

struct Pt36Info : Layout<32> {
    static constexpr auto title = text<32>(0);
};

constexpr std::uint64_t kFormHeader = 12, kChunkHeader = Pt36Chunk::size;
constexpr std::array<std::string_view, 4> kIds{"VERS", "INFO", "CMNT", "PTDT"};
// VERS, INFO, CMNT, then PTDT: a few more, for chunks a later writer repeats.
constexpr unsigned kMaxChunks = 8;

}  // namespace

bool mayBePt36(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Pt36Header::size);
    return h.has(Pt36Header::form) && h.has(Pt36Header::type) && h.has(Pt36Header::firstChunk);
}

Examination examinePt36(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, Pt36Header::size);
    if (!h.has(Pt36Header::form) || !h.has(Pt36Header::type))
        return implausible("no \"FORM\" of type \"MODL\"");
    if (!h.has(Pt36Header::firstChunk)) return implausible("no VERS chunk first");
    const std::uint64_t formEnd = 8 + std::uint64_t{h.get(Pt36Header::formSize)};

    std::string title;
    std::uint64_t at = kFormHeader;
    for (unsigned n = 0; n < kMaxChunks; ++n) {
        if (pastEnd(source, start, at, kChunkHeader))
            return measured(source, start, formEnd, std::move(title));
        if (at + kChunkHeader > formEnd)
            return implausible(withNumber("no PTDT chunk before the FORM's end at ", formEnd, ""),
                               std::move(title));
        const Block c(source, start, at, Pt36Chunk::size);
        const std::string id = c.get(Pt36Chunk::id);
        const std::uint64_t size = c.get(Pt36Chunk::length);
        if (id == "PTDT") {
            // Either reading of the size ends the chunk where the FORM ends.
            if (formEnd < at + size || formEnd > at + kChunkHeader + size)
                return implausible(withNumber("FORM ends at ", formEnd, "") +
                                       withNumber(", PTDT at ", at + kChunkHeader + size, ""),
                                   std::move(title));
            const std::uint64_t body = at + kChunkHeader;
            const Examination mod = examineMod(source, offsetAdd(start, body));
            if (mod.verdict == Verdict::Implausible)
                return implausible("PTDT: " + mod.reason, std::move(title));
            if (body + mod.length > formEnd)
                return implausible(withNumber("the module in PTDT ends at ", body + mod.length,
                                              ", past the FORM's end"),
                                   std::move(title));
            if (title.empty()) title = mod.title;
            return measured(source, start, formEnd, std::move(title));
        }
        if (std::find(kIds.begin(), kIds.end(), id) == kIds.end())
            return implausible("unknown chunk \"" + printable(id) + "\" before PTDT",
                               std::move(title));
        // The VERS size also counts the 4 bytes of "MODL" before it.
        const std::uint64_t extent = id == "VERS" ? size - 4 : size;
        if (size < kChunkHeader + (id == "VERS" ? 4 : 0))
            return implausible(id + withNumber(" size ", size, " smaller than its header"),
                               std::move(title));
        if (id == "INFO" && title.empty())
            title = cleanTitle(
                Block(source, start, at + kChunkHeader, Pt36Info::size).get(Pt36Info::title));
        at += extent;
    }
    return implausible(withNumber("no PTDT chunk in the first ", kMaxChunks, " chunks"),
                       std::move(title));
}

}  // namespace formats
