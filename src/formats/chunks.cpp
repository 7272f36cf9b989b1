/*
 * Steps from header to header by their stated sizes, recording where each body lies without
 * reading it.
 */
#include "formats/chunks.hpp"

#include <algorithm>

#include "formats/block.hpp"

namespace formats {

std::vector<Chunk> walkChunks(const Source& source, std::uint64_t start, std::uint64_t from,
                              const ChunkRules& rules) {
    std::vector<Chunk> chunks;
    std::uint64_t at = from;
    while (chunks.size() < rules.maxChunks && at < rules.limit && !source.cut()) {
        // A header cut by the input's end is no chunk: the walk ends before it.
        if (offsetAdd(start, offsetAdd(at, 8)) > source.size()) break;
        const Block header(source, start, at, 8);
        std::string id = header.text(0, 4);
        // A header refused by the work allowance reads as four NULs, so it ends the walk here.
        if (std::find(rules.knownIds.begin(), rules.knownIds.end(), id) == rules.knownIds.end())
            break;
        const std::uint64_t size =
            rules.order == ByteOrder::Big ? header.u32be(4) : header.u32le(4);
        chunks.push_back({std::move(id), at + 8, size});
        // No padding is skipped: a 5-byte body at 20 puts the next header at 25.
        at = chunks.back().end();
        if (offsetAdd(start, at) > source.size()) break;
    }
    return chunks;
}

}  // namespace formats
