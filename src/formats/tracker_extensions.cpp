#include "formats/tracker_extensions.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "formats/block.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

// A field of the extension lists: a 4-letter code and the size of its value.
struct ExtensionField : Layout<6> {
    static constexpr auto code = text<4>(0);
    static constexpr auto length = u16le(4);
};

// A chunk after an XM's samples: a 4-letter id and the size of its data.
struct XmChunk : Layout<8> {
    static constexpr auto id = text<4>(0);
    static constexpr auto length = u32le(4);
};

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

// The field codes the trackers write, as they lie in the file: most are stored byte-reversed
// ("VR.." as "..RV"), a few as they read.
constexpr std::string_view kInstrumentCodes[] = {
    "..SC", ".TCD", "..Fd", ".AND", "..MF", ".[nf", "..OF", "..VG", ".CFI", ".RFI", "..[K", "..BM",
    "..CM", ".KDM", ".PiM", "..PM", "..[n", ".ANN", ".[MN", "...P", "..EP", ".[EP", ".EiP", "[EiP",
    "ELiP", "SLiP", "[PiP", "BSiP", "ESiP", ".ELP", ".SLP", ".[PP", ".CPP", ".SPP", "..SP", ".BSP",
    ".ESP", "LTTP", "PTTF", "HEVP", "HOVP", "...R", "..SR", "..EV", ".[EV", ".ELV", ".SLV", ".[PV",
    "..RV", "..SV", ".BSV", ".ESV", "NREP", "NREA", "NREV", "GLFP", "GLFA", "GLFV", "DWPM"};
constexpr std::string_view kSongCodes[] = {"..TD", "DTFR", ".BPR", ".MPR", "...C", "SnhC", "..MT",
                                           ".MMP", ".VWC", "VWSL", ".APS", "VTSV", ".VGD", "..PR",
                                           "RSMP", "CUES", "SWNG", ".FSM", "AUTH", "AMIM", "CCOL"};

bool known(std::span<const std::string_view> codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Where the property lists from `at` on end. With `knownOnly`, a list goes on while its fields
// have codes the trackers write and lie inside the input; without, while their codes are
// printable (which junk may pass for too).
struct Lists {
    const Source& source;
    std::uint64_t start;
    unsigned instruments;

    [[nodiscard]] bool inside(std::uint64_t at, std::uint64_t size) const {
        return !pastEnd(source, start, at, size);
    }
    [[nodiscard]] bool fieldOf(const std::string& code, bool instrument, bool knownOnly) const {
        if (!knownOnly) return isCode(code);
        return instrument ? known(kInstrumentCodes, code) : known(kSongCodes, code);
    }
    // A list after its 4-byte magic: per field a code, a 16-bit size and that many bytes (for
    // each instrument in the instrument list).
    [[nodiscard]] std::uint64_t list(std::uint64_t at, bool instrument, bool knownOnly) const {
        at += 4;
        for (unsigned i = 0; i < kMaxFields && inside(at, ExtensionField::size); ++i) {
            const Block f(source, start, at, ExtensionField::size);
            const std::string code = f.get(ExtensionField::code);
            if (code == "STPM" || !fieldOf(code, instrument, knownOnly)) break;
            const std::uint64_t size =
                std::uint64_t{f.get(ExtensionField::length)} * (instrument ? instruments : 1);
            // A field of a known code cut by the input's end: the module ends past it.
            at += ExtensionField::size + size;
            if (knownOnly && !inside(at - size, size)) break;
        }
        return at;
    }
    // With `knownOnly`, a list counts only with a field in it (its magic alone may be junk), and
    // the instrument list's magic only when the song list follows.
    [[nodiscard]] std::uint64_t end(std::uint64_t at, bool knownOnly) const {
        auto magic = [&](std::string_view m) {
            return inside(at, 4) && Block(source, start, at, 4).matches(0, m);
        };
        std::uint64_t taken = at;
        if (magic("XTPM")) {
            at = list(at, true, knownOnly);
            if (!knownOnly || at > taken + 4) taken = at;
        }
        if (magic("STPM")) {
            const std::uint64_t next = list(at, false, knownOnly);
            if (!knownOnly || next > at + 4) taken = next;
        }
        return taken;
    }
};

}  // namespace

std::uint64_t trackerExtensionsEnd(const Source& source, std::uint64_t start, std::uint64_t end,
                                   unsigned instruments, bool xmChunks) {
    auto inside = [&](std::uint64_t at, std::uint64_t size) {
        return !pastEnd(source, start, at, size);
    };
    for (unsigned i = 0; xmChunks && i < kMaxFields && inside(end, XmChunk::size); ++i) {
        const Block c(source, start, end, XmChunk::size);
        const std::uint64_t next = end + XmChunk::size + c.get(XmChunk::length);
        if (!isXmChunk(c.get(XmChunk::id))) break;
        // A chunk cut by the input's end: the module ends past it.
        const bool whole = inside(end, next - end);
        end = next;
        if (!whole) return end;
    }
    // The property lists have no length of their own: they end after the last field whose code
    // the trackers write, whatever follows. Fields of other printable codes are taken only
    // when they run exactly to the input's end, as in a module's own file.
    const Lists lists{source, start, instruments};
    const std::uint64_t structured = lists.end(end, true);
    const std::uint64_t printable = lists.end(end, false);
    if (printable > structured && offsetAdd(start, printable) == source.size()) return printable;
    return structured;
}

}  // namespace formats
