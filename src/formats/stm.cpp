// Scream Tracker 2 STM: a 48-byte header, 31 sample headers of 32 bytes (each with the paragraph
// at which its data lies), the order list, then patterns of 64 rows of 4 channels, where a cell
// is 4 bytes unless its first byte is one of the 1-byte marks 0xFB-0xFD. The 8-byte tracker name
// is a weak signature, so the header is checked closely.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct StmHeader : Layout<48> {
    static constexpr auto title = text<20>(0);
    static constexpr auto tracker = text<8>(20);
    static constexpr auto eof = u8(28);  // 0x1A (2 in some converted files)
    static constexpr auto type = u8(29);
    static constexpr auto major = u8(30), minor = u8(31);
    static constexpr auto patterns = u8(33), globalVolume = u8(34);
};

struct StmSample : Layout<32> {
    static constexpr auto disk = u8(12);          // 0, or 46 in some writers
    static constexpr auto paragraph = u16le(14);  // where the data lies, in 16-byte units
    static constexpr auto length = u16le(16);
    static constexpr auto volume = u8(22);
};

constexpr std::size_t kHeaderSize = StmHeader::size, kSamples = 31, kSampleSize = StmSample::size;
constexpr unsigned kMaxPatterns = 64, kCellsPerPattern = 64 * 4;

}  // namespace

Examination examineStm(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    std::string title = cleanTitle(h.get(StmHeader::title));
    for (const char c : h.get(StmHeader::tracker))
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return implausible("tracker name is not printable", title);
    const unsigned eof = h.get(StmHeader::eof), type = h.get(StmHeader::type);
    if (eof != 0x1A && eof != 2) return implausible("byte 28 is " + hex(eof) + ", not 0x1A", title);
    if (type != 2) return implausible("file type " + std::to_string(type) + " != 2", title);
    const unsigned major = h.get(StmHeader::major), minor = h.get(StmHeader::minor);
    if (major != 2 || (minor != 0 && minor != 10 && minor != 20 && minor != 21))
        return implausible("version " + std::to_string(major) + "." + std::to_string(minor), title);
    const unsigned patterns = h.get(StmHeader::patterns), volume = h.get(StmHeader::globalVolume);
    if (auto reason = requireRange("pattern count", patterns, 0, kMaxPatterns))
        return implausible(std::move(*reason), title);
    if (volume != 0x58)
        if (auto reason = requireRange("global volume", volume, 0, 64))
            return implausible(std::move(*reason), title);

    const std::size_t orderCount = minor == 0 ? 64 : 128;
    const Block s(source, start, kHeaderSize, kSamples * kSampleSize + orderCount);
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = i * kSampleSize;
        const unsigned disk = s.get(StmSample::disk, at);
        if (disk != 0 && disk != 46)
            return implausible(
                "sample " + std::to_string(i + 1) + " header byte 12 is " + hex(disk), title);
        const std::uint64_t length = s.get(StmSample::length, at),
                            data = std::uint64_t{s.get(StmSample::paragraph, at)} * 16;
        // Samples without volume or length are not stored.
        if (length < 2 || s.get(StmSample::volume, at) == 0) continue;
        if (data < kHeaderSize)
            return implausible("sample " + std::to_string(i + 1) + " data at " +
                                   std::to_string(data) + " inside the header",
                               title);
        end = std::max(end, data + length);
    }
    for (std::size_t i = 0; i < orderCount; ++i) {
        const unsigned order = s.u8(kSamples * kSampleSize + i);
        if (order != 99 && order != 255 && order >= kMaxPatterns)
            return implausible("order " + hex(order) + " >= " + std::to_string(kMaxPatterns),
                               title);
    }

    Cursor cells(source, start, kHeaderSize + kSamples * kSampleSize + orderCount);
    for (unsigned i = 0; i < patterns * kCellsPerPattern; ++i) {
        const unsigned first = cells.u8();
        if (first < 0xFB || first > 0xFD) cells.skip(3);
    }
    // Cells past the input's end read as zero, 4 bytes each: a guess.
    const Bound bound = pastEnd(source, start, 0, cells.offset()) && cells.offset() > end
                            ? Bound::About
                            : Bound::Known;
    end = std::max(end, cells.offset());
    return measured(source, start, end, std::move(title), bound);
}

}  // namespace formats
