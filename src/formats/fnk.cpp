// Funktracker: "Funk", the creation date and the machine it was made on, the file size, the
// format tag ("F2" and two digits of channels for FunktrackerGOLD, "Fk" or "Fv" for the older
// releases, anything else for 8 channels), the restart order, 256 orders (0xFF ends the list),
// 128 pattern break rows and 64 instrument headers of 32 bytes. Then the patterns (the highest
// order plus one), 64 rows of 3 bytes per channel, then the data of each sample longer than two
// bytes. The module ends at its stated file size, which must cover that structure.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct FnkHeader : Layout<2449> {
    static constexpr auto signature = tag(0, "Funk");
    static constexpr auto year = u8(5);     // bits 1-7: years since 1980
    static constexpr auto machine = u8(6);  // high nibble: processor, low: sound card
    static constexpr auto fileSize = u32le(8);
    static constexpr auto format = text<4>(12);
    static constexpr std::size_t orderList = 17, breakList = 273, instruments = 401;
};

struct FnkInstrument : Layout<32> {
    static constexpr auto length = u32le(23);
};

constexpr unsigned kOrders = 256, kPatternSlots = 128, kInstruments = 64, kRows = 64;
constexpr unsigned kMinFileSize = 1024, kMaxChannels = 64;
// Samples of one or two bytes are not stored by the players' reading: allow their bytes.
constexpr unsigned kTinySampleSlack = 2 * kInstruments;

}  // namespace

bool mayBeFnk(const Source& source, std::uint64_t start) {
    const auto b = peek<12>(source, start, 0);
    const std::uint32_t size = b[8] | b[9] << 8 | b[10] << 16 | std::uint32_t{b[11]} << 24;
    return b[0] == 'F' && b[1] == 'u' && b[2] == 'n' && b[3] == 'k' && (b[5] >> 1) >= 10 &&
           (b[6] >> 4) <= 7 && (b[6] & 15) <= 9 && size >= kMinFileSize;
}

Examination examineFnk(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, FnkHeader::size);
    if (!h.has(FnkHeader::signature)) return implausible("no \"Funk\"");
    if ((h.get(FnkHeader::year) >> 1) < 10)
        return implausible(
            withNumber("creation year ", 1980 + (h.get(FnkHeader::year) >> 1), " before 1990"));
    const unsigned machine = h.get(FnkHeader::machine);
    if ((machine >> 4) > 7 || (machine & 15) > 9)
        return implausible("processor and sound card byte " + hex(machine) + " out of range");
    const std::uint32_t fileSize = h.get(FnkHeader::fileSize);
    if (fileSize < kMinFileSize) return implausible(withNumber("file size ", fileSize, " < 1024"));
    const std::string format = h.get(FnkHeader::format);
    unsigned channels = 8;
    if (format[0] == 'F' && (format[1] == '2' || format[1] == 'k' || format[1] == 'v') &&
        format[2] >= '0' && format[2] <= '9' && format[3] >= '0' && format[3] <= '9')
        channels = (format[2] - '0') * 10 + (format[3] - '0');
    if (auto bad = requireRange("channel count", channels, 1, kMaxChannels))
        return implausible(*bad);
    unsigned patterns = 0;
    for (unsigned i = 0; i < kOrders; ++i) {
        const unsigned o = h.u8(FnkHeader::orderList + i);
        if (o == 0xFF) break;
        patterns = std::max(patterns, o + 1);
    }
    if (auto bad = requireRange("pattern count", patterns, 0, kPatternSlots))
        return implausible(*bad);
    for (unsigned i = 0; i < kPatternSlots; ++i)
        if (h.u8(FnkHeader::breakList + i) >= kRows)
            return implausible("pattern " + std::to_string(i) + " breaks at row " +
                               std::to_string(h.u8(FnkHeader::breakList + i)));
    std::uint64_t structure = FnkHeader::size + std::uint64_t{patterns} * kRows * channels * 3;
    for (unsigned i = 0; i < kInstruments; ++i) {
        const std::uint32_t length =
            h.get(FnkInstrument::length, FnkHeader::instruments + i * FnkInstrument::size);
        if (length >= fileSize)
            return implausible("sample " + std::to_string(i + 1) + " length " +
                               std::to_string(length) + " not below the file size");
        if (length > 2) structure += length;
    }
    if (fileSize < structure || fileSize > structure + kTinySampleSlack)
        return implausible(withNumber("file size ", fileSize, " does not fit the ") +
                           std::to_string(structure) + " bytes of patterns and samples");
    return measured(source, start, fileSize, {});
}

}  // namespace formats
