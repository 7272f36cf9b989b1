// Unreal packages (UMX): a header (C1 83 2A 9E, the package version, then the count and offset of
// the name, export and import tables), the tables themselves in packed-index form, and the
// objects' data. A package is a container: its one music export holds an IT, S3M, XM or MOD
// module, which is what a ripper wants. The package ends where the last table or object ends.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/field.hpp"
#include "formats/mod_tags.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {

struct UmxHeader : Layout<36> {
    static constexpr auto signature = tag(0, "\xC1\x83\x2A\x9E");
    static constexpr auto version = u16le(4);
    static constexpr auto nameCount = u32le(12), nameAt = u32le(16);
    static constexpr auto exportCount = u32le(20), exportAt = u32le(24);
    static constexpr auto importCount = u32le(28), importAt = u32le(32);
};

constexpr std::uint64_t kHeaderSize = UmxHeader::size;
constexpr std::uint32_t kMaxEntries = 16384;  // real packages hold a few dozen
constexpr unsigned kMaxVersion = 400;
constexpr std::size_t kMaxName = 255;

// A packed index: sign and 6 bits in the first byte, then 7 bits a byte while the top bit is set.
std::int64_t packedIndex(Cursor& c) {
    unsigned b = c.u8();
    const bool negative = (b & 0x80) != 0;
    std::int64_t value = b & 0x3F;
    if (b & 0x40) {
        int shift = 6;
        do {
            b = c.u8();
            value |= std::int64_t{b & 0x7F} << shift;
            shift += 7;
        } while ((b & 0x80) && shift < 35);
    }
    return negative ? -value : value;
}

struct Export {
    std::int64_t classRef = 0;  // < 0: import -classRef-1
    std::int64_t name = 0;
    std::uint64_t size = 0, offset = 0;
};

std::optional<Kind> innerKind(const Source& source, std::uint64_t at) {
    // As far as a MOD's header: IT and XM signatures at 0, S3M's at 44, the MOD tag at 1080.
    const Block b(source, at, 0, 1084);
    if (b.matches(0, "IMPM")) return Kind::IT;
    if (b.matches(0, "Extended Module: ")) return Kind::XM;
    if (b.matches(44, "SCRM")) return Kind::S3M;
    if (findModTag(b.text(1080, 4)) != nullptr) return Kind::MOD;
    return std::nullopt;
}

}  // namespace

// A signature that data may repeat makes a hit every few bytes: the first fields that the
// examiner checks tell most of them before the hit is queued.
bool mayBeUmx(const Source& source, std::uint64_t start) {
    if (!peekIs(source, start, UmxHeader::signature.at, "\xC1\x83\x2A\x9E")) return false;
    if (pastEnd(source, start, 0, kHeaderSize)) return true;  // judged as cut, not by its fields
    const auto h = peek<kHeaderSize>(source, start, 0);
    const auto u32 = [&](std::size_t at) {
        return le16(h, at) | static_cast<std::uint32_t>(le16(h, at + 2)) << 16;
    };
    const unsigned version = le16(h, UmxHeader::version.at);
    if (version == 0 || version > kMaxVersion) return false;
    for (const U32le count : {UmxHeader::nameCount, UmxHeader::exportCount, UmxHeader::importCount})
        if (u32(count.at) == 0 || u32(count.at) > kMaxEntries) return false;
    return true;
}

Examination examineUmx(const Source& source, std::uint64_t start) {
    const Block h(source, start, 0, kHeaderSize);
    if (!h.has(UmxHeader::signature)) return implausible("no C1 83 2A 9E");
    if (pastEnd(source, start, 0, kHeaderSize))
        return measured(source, start, kHeaderSize, {}, Bound::AtLeast);
    const unsigned version = h.get(UmxHeader::version);
    const std::uint32_t nameCount = h.get(UmxHeader::nameCount),
                        exportCount = h.get(UmxHeader::exportCount),
                        importCount = h.get(UmxHeader::importCount);
    const std::uint64_t nameAt = h.get(UmxHeader::nameAt), exportAt = h.get(UmxHeader::exportAt),
                        importAt = h.get(UmxHeader::importAt);
    if (auto reason = requireRange("package version", version, 1, kMaxVersion))
        return implausible(std::move(*reason));
    for (const auto& [count, what] :
         {std::pair{nameCount, "name count"}, std::pair{exportCount, "export count"},
          std::pair{importCount, "import count"}})
        if (auto reason = requireRange(what, count, 1, kMaxEntries))
            return implausible(std::move(*reason));
    for (const auto& [at, what] :
         {std::pair{nameAt, "name"}, std::pair{exportAt, "export"}, std::pair{importAt, "import"}})
        if (at < kHeaderSize)
            return implausible(std::string(what) + " table at " + std::to_string(at) +
                               " inside the header");

    Cursor c(source, start, nameAt);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < nameCount && !source.cut(); ++i) {
        if (version >= 64) (void)packedIndex(c);  // the length, NUL included
        names.push_back(c.zeroTerminated(kMaxName));
        c.skip(4);  // object flags
    }
    std::uint64_t end = c.offset();
    c.seek(importAt);
    std::vector<std::int64_t> importNames;
    for (std::uint32_t i = 0; i < importCount && !source.cut(); ++i) {
        (void)packedIndex(c);  // class package
        (void)packedIndex(c);  // class name
        if (version >= 60)
            c.skip(4);
        else
            (void)packedIndex(c);  // package
        importNames.push_back(packedIndex(c));
    }
    end = std::max(end, c.offset());
    c.seek(exportAt);
    std::vector<Export> exports;
    for (std::uint32_t i = 0; i < exportCount && !source.cut(); ++i) {
        Export e;
        e.classRef = packedIndex(c);
        (void)packedIndex(c);          // super class
        if (version >= 60) c.skip(4);  // package (group)
        e.name = packedIndex(c);
        c.skip(4);  // object flags
        const std::int64_t size = packedIndex(c);
        if (size > 0) {
            const std::int64_t offset = packedIndex(c);
            if (offset < 0)
                return implausible("export " + std::to_string(i) + " at a negative offset");
            e.size = static_cast<std::uint64_t>(size);
            e.offset = static_cast<std::uint64_t>(offset);
            end = std::max(end, e.offset + e.size);
        }
        exports.push_back(e);
    }
    end = std::max(end, c.offset());
    // A cut package loses its tables (the export table is usually last): say so without judging.
    if (offsetAdd(start, end) > source.size())
        return measured(source, start, end, {}, Bound::AtLeast);

    const auto nameOf = [&](std::int64_t index) -> std::string {
        return index >= 0 && static_cast<std::uint64_t>(index) < names.size() ? names[index]
                                                                              : std::string();
    };
    const auto lower = [](std::string s) {
        for (char& ch : s)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return s;
    };
    for (const Export& e : exports) {
        if (e.classRef >= 0 || e.size == 0) continue;
        const auto import = static_cast<std::uint64_t>(-e.classRef - 1);
        if (import >= importNames.size() || lower(nameOf(importNames[import])) != "music") continue;
        std::string title = cleanTitle(nameOf(e.name));
        // The object's data: a few version-dependent fields, then the module's size and bytes.
        Cursor o(source, start, e.offset);
        if (version < 40) o.skip(8);
        if (version < 60) o.skip(16);
        (void)packedIndex(o);  // property list ("None")
        if (version >= 120) {
            (void)packedIndex(o);
            o.skip(8);
        } else if (version >= 100) {
            o.skip(4);
            (void)packedIndex(o);
            o.skip(4);
        } else if (version >= 62) {
            (void)packedIndex(o);
            o.skip(4);
        } else {
            (void)packedIndex(o);
        }
        const std::int64_t size = packedIndex(o);
        const std::uint64_t at = o.offset();
        if (size <= 0 || at + static_cast<std::uint64_t>(size) > e.offset + e.size)
            return implausible(
                "music export's module size " + std::to_string(size) + " does not fit its object",
                title);
        const auto kind = innerKind(source, offsetAdd(start, at));
        if (!kind) return implausible("music export holds no IT, XM, S3M or MOD module", title);
        Examination result = measured(source, start, end, std::move(title));
        result.inner = InnerModule{at, static_cast<std::uint64_t>(size), *kind};
        return result;
    }
    return implausible("no music export");
}

}  // namespace formats
