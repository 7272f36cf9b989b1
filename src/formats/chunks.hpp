// The chunk walk shared by the IFF- and RIFF-style formats (Oktalyzer, DigiBooster Pro, DSIK):
// each chunk is a four-letter id and a 32-bit body size, then the body. A walk goes on while the
// ids are ones the format knows, so the first foreign bytes after a module end it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format.hpp"

namespace formats {

enum class ByteOrder { Big, Little };

struct Chunk {
    std::string id;
    std::uint64_t body = 0;  // offset of the body from the module's start
    std::uint64_t size = 0;  // body size as stored
    [[nodiscard]] std::uint64_t end() const { return body + size; }
};

struct ChunkRules {
    ByteOrder order = ByteOrder::Big;
    std::span<const std::string_view> knownIds;
    std::uint64_t limit = UINT64_MAX;  // no chunk starts at or after this offset
    std::size_t maxChunks = 4096;      // bounds the work on a hostile input
};

// Chunks from `from` (relative to `start`) for as long as their ids are known, each one starting
// where the previous one ends. The walk also stops at the first chunk that runs past the input's
// end (it is the last one returned) and before a chunk header that does.
std::vector<Chunk> walkChunks(const Source& source, std::uint64_t start, std::uint64_t from,
                              const ChunkRules& rules);

}  // namespace formats
