// MO3: "MO3", a version (0 to 5), the unpacked size of the music data and, from version 5, its
// packed size; then the packed music data and the samples, whose sizes lie inside the packed
// data. Without unpacking, the end is only bounded: at least the packed music data, and at most
// the input's end, which is the length given. The title is inside the packed data too.
#include <string>

#include "formats/block.hpp"
#include "formats/extra_examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::uint64_t kMusicHeaderSize = 422;      // the unpacked music data starts with it
constexpr std::uint64_t kMaxMusicSize = 0x20000000;  // far beyond any real module's music data

}  // namespace

Examination examineMo3(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, 12);
    if (!h.matches(0, "MO3")) return implausible("no \"MO3\"");
    const unsigned version = h.u8(3);
    if (version > 5) return implausible("version " + std::to_string(version) + " > 5");
    const std::uint64_t music = h.u32le(4);
    if (music <= kMusicHeaderSize || music >= kMaxMusicSize)
        return implausible("music data size " + std::to_string(music) + " is not 423-512M");
    std::uint64_t packedEnd = 8 + 1;  // at least one byte of packed data
    if (version >= 5) {
        const std::uint64_t packed = h.u32le(8);
        if (packed == 0 || packed > 2 * music)
            return implausible("packed music size " + std::to_string(packed) + " is not 1-" +
                               std::to_string(2 * music));
        packedEnd = 12 + packed;
    }
    const std::uint64_t rest = source.size() > start ? source.size() - start : 0;
    if (packedEnd > rest) return measured(source, start, packedEnd, {});
    return {rest,
            Verdict::Exact,
            "compressed: its end is not measured; the packed music data ends at " +
                std::to_string(packedEnd) + " and the length runs to the end of the input",
            {},
            {}};
}

}  // namespace formats
