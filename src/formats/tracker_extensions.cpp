#include "formats/tracker_extensions.hpp"

#include <string>

#include "formats/block.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr unsigned kMaxFields = 1024;

bool isXmChunk(const std::string& id) {
    if (id == "text" || id == "MIDI" || id == "PNAM" || id == "CNAM" || id == "CHFX") return true;
    return id[0] == 'F' && id[1] == 'X' && id[2] >= '0' && id[2] <= '9' && id[3] >= '0' &&
           id[3] <= '9';
}

// A field code is four printable ASCII letters.
bool isCode(const std::string& code) {
    for (const char c : code)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

std::uint64_t trackerExtensionsEnd(const Source& source, std::uint64_t start, std::uint64_t end,
                                   unsigned instruments, bool xmChunks) {
    auto inside = [&](std::uint64_t at, std::uint64_t size) {
        return !pastEnd(source, start, at, size);
    };
    for (unsigned i = 0; xmChunks && i < kMaxFields && inside(end, 8); ++i) {
        const Block c(source, start, end, 8);
        const std::uint64_t next = end + 8 + c.u32le(4);
        if (!isXmChunk(c.text(0, 4)) || !inside(end, next - end)) break;
        end = next;
    }
    // The property lists have no length of their own and end where a code is not one: they are
    // taken only when they run exactly to the input's end, as in a module's own file.
    std::uint64_t at = end;
    if (inside(at, 4) && Block(source, start, at, 4).matches(0, "XTPM")) {
        at += 4;
        for (unsigned i = 0; i < kMaxFields && inside(at, 6); ++i) {
            const Block f(source, start, at, 6);
            const std::string code = f.text(0, 4);
            if (code == "STPM" || !isCode(code)) break;
            at += 6 + std::uint64_t{f.u16le(4)} * instruments;
        }
    }
    if (inside(at, 4) && Block(source, start, at, 4).matches(0, "STPM")) {
        at += 4;
        for (unsigned i = 0; i < kMaxFields && inside(at, 6); ++i) {
            const Block f(source, start, at, 6);
            if (!isCode(f.text(0, 4))) break;
            at += 6 + f.u16le(4);
        }
    }
    if (at != end && offsetAdd(start, at) == source.size()) end = at;
    return end;
}

}  // namespace formats
