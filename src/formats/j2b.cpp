// Jazz Jackrabbit 2 music (J2B): a 24-byte header ("MUSE", DE AD BE AF or DE AD BA BE, the file
// length, a CRC-32 of the packed data, the packed and unpacked lengths) and a zlib stream of a
// RIFF AM/AMFF module. The length is the header's own; the checksum decides whether to believe it.
// The title lies inside the packed data and is not read.
#include <algorithm>
#include <string>

#include "formats/block.hpp"
#include "formats/crc32.hpp"
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

constexpr std::uint64_t kHeaderSize = 24;

}  // namespace

Examination examineJ2b(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize + 3);
    if (!h.matches(0, "MUSE") ||
        !(h.matches(4, "\xDE\xAD\xBE\xAF") || h.matches(4, "\xDE\xAD\xBA\xBE")))
        return implausible("no \"MUSE\" and DE AD BE AF or DE AD BA BE");
    // Cut inside the header: only its first fields can be told.
    if (pastEnd(source, start, 0, kHeaderSize + 2))
        return measured(source, start, std::max<std::uint64_t>(h.u32le(8), kHeaderSize + 2), {},
                        pastEnd(source, start, 0, 12) ? Bound::AtLeast : Bound::Known);
    const std::uint64_t length = h.u32le(8), packed = h.u32le(16), unpacked = h.u32le(20);
    const std::uint32_t stored = h.u32le(12);
    if (packed == 0 || unpacked == 0) return implausible("packed or unpacked length 0");
    if (length != kHeaderSize + packed)
        return implausible("file length " + std::to_string(length) + " != 24 + packed length " +
                           std::to_string(packed));
    // A zlib stream: deflate with a window of at most 32 KiB, header check bits right.
    const unsigned cmf = h.u8(24), flg = h.u8(25);
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0)
        return implausible("packed data is no zlib stream");
    // The first deflate block's type (bits 1-2 after its last-block bit): 3 is no block type.
    if (packed > 2 && ((h.u8(26) >> 1) & 3) == 3)
        return implausible("packed data's first deflate block has the reserved type 3");
    Examination result = measured(source, start, length, {});
    if (result.verdict != Verdict::Exact) return result;  // the checksum needs all the bytes
    // The checksum is the costly part: it is charged to the work allowance as it goes.
    const std::uint32_t actual = crc32(source, offsetAdd(start, kHeaderSize), packed);
    if (actual != stored) return implausible("CRC-32 " + hex(actual) + " != stored " + hex(stored));
    return result;
}

}  // namespace formats
