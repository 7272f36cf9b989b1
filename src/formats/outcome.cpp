/*
 * Builds the results that examiners return and the wording of their reasons. A rejection carries
 * only a reason and a title, while a computed length is compared with the input's size to tell a
 * complete module from a cut one. The text helpers keep no state between calls, and the
 * order-table reader takes its failure text from the same range wording as the other checks.
 */
#include "formats/outcome.hpp"

#include <algorithm>
#include <charconv>

#include "formats/block.hpp"

namespace formats {

Examination implausible(std::string reason, std::string title) {
    return {0, Verdict::Implausible, std::move(reason), std::move(title), {}};
}

Examination measured(const Source& source, std::uint64_t start, std::uint64_t length,
                     std::string title, Bound bound) {
    const std::uint64_t end = offsetAdd(start, length);
    // A module ending exactly at the input's last byte is complete.
    if (end <= source.size()) return {length, Verdict::Exact, {}, std::move(title), {}};
    // The full length is still returned, not the part present: start 100 and length 50 in a
    // 120-byte input report 30 bytes missing.
    const std::uint64_t missing = end - source.size();
    const char* how = bound == Bound::AtLeast ? "at least " : bound == Bound::About ? "about " : "";
    return {length,
            Verdict::Truncated,
            "ends " + std::string(how) + std::to_string(missing) +
                (missing == 1 ? " byte" : " bytes") + " past the end of the input",
            std::move(title),
            {},
            bound};
}

// `declared` must not be below `stored`, or the unsigned subtraction wraps. Stored 3 of 5 gives "2
// of 5 instruments missing after instrument 3".
Examination missingInstruments(std::uint64_t length, unsigned stored, unsigned declared,
                               std::string title) {
    return {length,
            Verdict::Truncated,
            std::to_string(declared - stored) + " of " + std::to_string(declared) +
                " instruments missing after instrument " + std::to_string(stored),
            std::move(title),
            {},
            Bound::AtLeast};
}

bool pastEnd(const Source& source, std::uint64_t start, std::uint64_t offset, std::uint64_t size) {
    return offsetAdd(offsetAdd(start, offset), size) > source.size();
}

std::string cleanTitle(std::string_view raw) {
    // The cut comes before the trimming, so blanks ahead of the NUL go too; without a NUL the
    // whole field is kept.
    raw = raw.substr(0, raw.find('\0'));
    const auto last = raw.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{}
                                                      : raw.substr(0, last + 1));
}

OrderTable readOrders(const Block& h, std::size_t at, std::size_t count, unsigned maxOrder) {
    OrderTable table;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned order = h.u8(at + i);
        if (order > maxOrder) {
            // On this path `patterns` covers only the orders before the bad one, so callers need
            // to look at `bad` first.
            table.bad = rangeReason(withNumber("order ", i, ""), order, 0, maxOrder);
            return table;
        }
        // Orders count from 0, hence the plus one: orders 0, 3, 1 give 4 patterns, and an empty
        // table gives 0.
        table.patterns = std::max(table.patterns, order + 1);
    }
    return table;
}

std::string withNumber(std::string_view before, std::uint64_t n, std::string_view after) {
    // The largest 64-bit value has 20 decimal digits, so the conversion always fits; no terminator
    // is written, hence the explicit count.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    std::string s;
    s.reserve(before.size() + count + after.size());
    s.append(before).append(digits, count).append(after);
    return s;
}

std::string rangeReason(std::string_view what, std::uint64_t n, std::uint64_t lo,
                        std::uint64_t hi) {
    // One allocation: the 669 examiner gives these reasons to every stray "if" in a flood.
    char digits[3][20];
    // Each number has its own row of the buffer, because all three views must stay valid until the
    // text is assembled.
    const auto text = [&](int i, std::uint64_t v) {
        return std::string_view(digits[i],
                                std::to_chars(digits[i], digits[i] + 20, v).ptr - digits[i]);
    };
    const std::string_view number = text(0, n), low = text(1, lo), high = text(2, hi);
    std::string s;
    s.reserve(what.size() + number.size() + low.size() + high.size() + 9);
    s.append(what).append(1, ' ').append(number);
    // An unsigned number cannot fall below 0, so only the upper limit can have failed and naming
    // it is enough.
    if (lo == 0) {
        s.append(" > ");
    } else {
        s.append(" not in ").append(low).append(1, '-');
    }
    s.append(high);
    return s;
}

std::string hex(std::uint64_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string digits;
    // The body runs once even for 0, which becomes "0x00" after padding; 0x123 becomes "0x0123".
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    if (digits.size() % 2) digits.insert(digits.begin(), '0');
    return "0x" + digits;
}

std::string printable(std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        // Plain char may be signed: bytes from 0x80 up would turn negative and index outside the
        // digit table.
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped as well, as \x5C, so a literal one cannot be mistaken for the
        // start of an escape.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

}  // namespace formats
