// X-Tracker DMF: a 66-byte header ("DDMF", version 1-10, tracker name, song name, composer,
// date), then little-endian chunks of a four-letter id and a 32-bit body size: CMSG (message),
// SEQU (order list), PATT (pattern count and channels, then each pattern's header with its data
// size), SMPI (sample count, then each sample's name and header), SMPD (each sample's data, a
// 32-bit size and its bytes), SMPJ, SETT; "ENDE" without a size closes the file. Early versions
// store some sizes wrong: SEQU has 2 (version 3) or 4 (version 4) bytes more than it says, and
// before version 8 the SMPD size is garbage, so its end is that of the last sample's data. The
// module ends after its last chunk and the ENDE after it.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/block.hpp"
#include "formats/chunks.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct DmfHeader : Layout<66> {
    static constexpr auto signature = tag(0, "DDMF");
    static constexpr auto version = u8(4);
    static constexpr auto title = text<30>(13);
};

// The body of PATT, then each pattern's header (one byte more before version 3).
struct DmfPatterns : Layout<3> {
    static constexpr auto count = u16le(0);
    static constexpr auto channels = u8(2);
};
// The last 8 bytes of a pattern's header (9 bytes before version 3): channels, beat, rows, the
// size of the data that follows.
struct DmfPatternHeader : Layout<8> {
    static constexpr auto dataSize = u32le(4);
};

constexpr std::array<std::string_view, 7> kIds{"CMSG", "SEQU", "PATT", "SMPI",
                                               "SMPD", "SMPJ", "SETT"};
constexpr std::string_view kEnd = "ENDE";
constexpr unsigned kMaxVersion = 10, kMaxPatterns = 1024, kMaxChannels = 32;
constexpr std::uint32_t kMaxSampleData = 16u << 20;

// The size SMPD's sample data takes: each sample's 32-bit size and its bytes; none when one is
// out of range.
std::optional<std::uint64_t> sampleDataSize(const Source& source, std::uint64_t start,
                                            std::uint64_t at, unsigned samples,
                                            std::string& reason) {
    std::uint64_t size = 0;
    for (unsigned i = 0; i < samples && !source.cut(); ++i) {
        const std::uint32_t n = Block(source, start, at + size, 4).u32le(0);
        if (auto r = requireRange("sample " + std::to_string(i + 1) + " data size", n, 0,
                                  kMaxSampleData)) {
            reason = *r;
            return std::nullopt;
        }
        size += 4 + n;
    }
    return size;
}

}  // namespace

// "DDMF" alone is four bytes that data may hold: the version and the first chunk's id tell.
bool mayBeDmf(const Source& source, std::uint64_t start) {
    const auto b = peek<5>(source, start, 0);
    const auto id = peek<4>(source, start, DmfHeader::size);
    const std::string_view first(reinterpret_cast<const char*>(id.data()), id.size());
    return b[4] >= 1 && b[4] <= kMaxVersion &&
           std::find(kIds.begin(), kIds.end(), first) != kIds.end();
}

Examination examineDmf(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, DmfHeader::size);
    std::string title = cleanTitle(h.get(DmfHeader::title));
    if (!h.has(DmfHeader::signature)) return implausible("no \"DDMF\"", title);
    const unsigned version = h.get(DmfHeader::version);
    if (auto r = requireRange("version", version, 1, kMaxVersion)) return implausible(*r, title);
    const std::string first = Block(source, start, DmfHeader::size, 4).text(0, 4);
    if (std::find(kIds.begin(), kIds.end(), first) == kIds.end())
        return implausible("no chunk after the header but \"" + printable(first) + "\"", title);

    // The ids whose stated sizes are right in this version; the others are measured apart.
    std::vector<std::string_view> ids{"CMSG", "PATT", "SMPI", "SMPJ", "SETT"};
    const std::uint64_t seqExtra = version == 3 ? 2 : version == 4 ? 4 : 0;
    if (seqExtra == 0) ids.push_back("SEQU");
    if (version >= 8) ids.push_back("SMPD");
    ChunkRules rules{ByteOrder::Little, ids};

    std::uint64_t at = DmfHeader::size;
    bool patterns = false;
    std::optional<unsigned> samples;
    for (std::size_t walks = 0; walks < 64 && !source.cut(); ++walks) {
        const auto chunks = walkChunks(source, start, at, rules);
        for (const Chunk& c : chunks) {
            if (c.id == "PATT") {
                patterns = true;
                const Block p(source, start, c.body, DmfPatterns::size);
                const unsigned count = p.get(DmfPatterns::count),
                               channels = p.get(DmfPatterns::channels);
                if (auto r = requireRange("pattern count", count, 1, kMaxPatterns))
                    return implausible(*r, title);
                if (auto r = requireRange("channel count", channels, 1, kMaxChannels))
                    return implausible(*r, title);
                // Each pattern's data must lie inside the chunk.
                const std::uint64_t header = version < 3 ? 9 : 8;
                std::uint64_t q = c.body + DmfPatterns::size;
                for (unsigned i = 0; i < count && q <= c.end() && !source.cut(); ++i) {
                    const std::uint32_t size =
                        Block(source, start, q + header - DmfPatternHeader::size,
                              DmfPatternHeader::size)
                            .get(DmfPatternHeader::dataSize);
                    q += header + size;
                }
                if (q > c.end() && !pastEnd(source, start, 0, c.end()))
                    return implausible("the patterns run past the PATT chunk", title);
            } else if (c.id == "SMPI") {
                samples = Block(source, start, c.body, 1).u8(0);
            } else if (c.id == "SMPD" && samples) {
                std::string reason;
                const auto data = sampleDataSize(source, start, c.body, *samples, reason);
                if (!data) return implausible(reason, title);
                if (*data > c.size && !pastEnd(source, start, 0, c.end()))
                    return implausible("the sample data runs past the SMPD chunk", title);
            }
        }
        if (!chunks.empty()) at = chunks.back().end();
        if (pastEnd(source, start, at, 8)) break;
        // A chunk whose size this version writes wrong.
        const Block next(source, start, at, 8);
        if (seqExtra != 0 && next.matches(0, "SEQU")) {
            at += 8 + next.u32le(4) + seqExtra;
        } else if (version < 8 && next.matches(0, "SMPD")) {
            if (!samples) return implausible("sample data before the sample headers", title);
            std::string reason;
            const auto data = sampleDataSize(source, start, at + 8, *samples, reason);
            if (!data) return implausible(reason, title);
            at += 8 + *data;
        } else {
            break;
        }
    }
    if (!patterns) {
        // The input ends before any PATT chunk: it lies past the end.
        if (pastEnd(source, start, at, 8))
            return measured(source, start, at + 8, std::move(title), Bound::AtLeast);
        return implausible("no PATT chunk", title);
    }
    // The closing "ENDE", or its first bytes where the input ends inside it.
    const std::uint64_t left = source.size() - std::min(source.size(), offsetAdd(start, at));
    if (Block(source, start, at, kEnd.size()).matches(0, kEnd) ||
        (left > 0 && left < kEnd.size() &&
         Block(source, start, at, left).matches(0, kEnd.substr(0, left))))
        at += kEnd.size();
    return measured(source, start, at, std::move(title));
}

}  // namespace formats
