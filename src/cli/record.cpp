/*
 * Renders a found module as one JSON object or one table row, and an error as a JSON object. Each
 * renderer builds its string from left to right and returns it without a newline. The JSON side
 * writes its keys through appendKey, which works out the comma from what the string already holds;
 * the table side relies on widths that tableHeader and tableRow must share. Record holds
 * references, so what it refers to must outlive the call.
 */
#include "cli/record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/console.hpp"
#include "cli/json.hpp"
#include "formats/outcome.hpp"
#include "text/cp437.hpp"

namespace cli {
namespace {

constexpr std::size_t kTitleColumns = 22;

// A title for a terminal: one column per byte, control bytes as '.'.
std::string titleColumn(std::string_view title) {
    std::string out;
    std::size_t columns = 0;
    for (const char b : title) {
        if (columns == kTitleColumns) break;
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // bytes, turning accented letters into dots.
        const auto v = static_cast<std::uint8_t>(b);
        text::appendUtf8(out, v < 0x20 || v == 0x7F ? U'.' : text::cp437Char(v));
        ++columns;
    }
    // Padding goes by columns, not by out.size(), because one character may take several bytes in
    // UTF-8. The loop stops at kTitleColumns, so the subtraction cannot wrap.
    out.append(kTitleColumns - columns, ' ');
    return out;
}

// A name for a terminal: control characters and bytes that are not UTF-8 as '?', so that no
// name can move the cursor or start an escape sequence.
std::string shownName(std::string_view name) {
    return terminalText(name);
}

// A string longer than its opening brace already has a member, hence the comma. The first key of a
// nested object must therefore be written by hand, or a comma would follow its brace. Keys are not
// escaped.
void appendKey(std::string& out, std::string_view key) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
}

// A path that is not valid UTF-8 gets a second member, such as "input_hex", which carries its
// exact bytes.
void appendPath(std::string& out, std::string_view key, std::string_view path) {
    appendKey(out, key);
    json::appendString(out, path);
    if (!json::validUtf8(path)) {
        appendKey(out, std::string(key) + "_hex");
        out += '"' + json::hex(path) + '"';
    }
}

// The library's findings, every key null when the module was not loaded (not probed, an
// implausible hit, or too large), and all but "plays" null when it did not load.
void appendProbe(std::string& out, const std::optional<ProbeResult>& probe) {
    // An oversized module was not given to the library, so "plays" is null for it; false is kept
    // for one that failed to load.
    const bool tried = probe && probe->outcome != ProbeResult::Outcome::TooLarge;
    appendKey(out, "plays");
    out += !tried ? "null" : probe->plays() ? "true" : "false";
    const bool plays = tried && probe->plays();
    appendKey(out, "duration");
    // JSON has no notation for infinity or NaN. The shortest form that reads back as the same
    // double takes at most 24 characters, so the buffer suffices.
    if (plays && std::isfinite(probe->duration)) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, probe->duration);
        out.append(buf, ec == std::errc() ? end : buf);
    } else {
        out += "null";
    }
    // The zeros keep an absent probe from being dereferenced; they are not printed, since null is
    // written in that case.
    for (const auto& [key, value] : {std::pair{"channels", plays ? probe->channels : 0},
                                     std::pair{"patterns", plays ? probe->patterns : 0},
                                     std::pair{"samples", plays ? probe->samples : 0},
                                     std::pair{"instruments", plays ? probe->instruments : 0}}) {
        appendKey(out, key);
        out += plays ? std::to_string(value) : "null";
    }
    appendKey(out, "tracker");
    if (plays)
        json::appendString(out, probe->tracker);
    else
        out += "null";
    appendKey(out, "type");
    if (plays)
        json::appendString(out, probe->type);
    else
        out += "null";
}

// The duration column: the time, or why there is none.
std::string durationColumn(const std::optional<ProbeResult>& probe) {
    if (!probe) return "-";
    switch (probe->outcome) {
        case ProbeResult::Outcome::Plays:
            return durationText(probe->duration);
        case ProbeResult::Outcome::DoesNotLoad:
            return "fails";
        case ProbeResult::Outcome::TooLarge:
            return "too big";
    }
    return "-";
}

}  // namespace

// Eight digits are a minimum: an offset of 4 GiB gives "100000000", one column wider. The largest
// takes 16 digits.
std::string hexOffset(std::uint64_t offset) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(offset));
    return buf;
}

std::string durationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "?";
    // Rounding comes before the split into fields, so 59.6 becomes 60 and shows as "1:00", not
    // "0:60". The cap, a million hours, keeps the conversion to an integer in range. 3723 seconds
    // give 1, 62 % 60 = 2 and 3: "1:02:03".
    const auto total = static_cast<std::uint64_t>(std::min(std::round(seconds), 3.6e9));
    char buf[32];
    if (total >= 3600)
        std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(total / 3600),
                      static_cast<unsigned long long>(total / 60 % 60),
                      static_cast<unsigned long long>(total % 60));
    else
        std::snprintf(buf, sizeof buf, "%llu:%02llu", static_cast<unsigned long long>(total / 60),
                      static_cast<unsigned long long>(total % 60));
    return buf;
}

std::string jsonLine(const Record& r) {
    const Found& f = r.found;
    std::string out = "{";
    appendPath(out, "input", r.input);
    // The bytes that are saved (for a container, the module inside it): `dd` with these
    // numbers gives the output.
    appendKey(out, "offset");
    out += std::to_string(f.dataStart);
    appendKey(out, "length");
    out += std::to_string(f.saved);
    appendKey(out, "end");
    // Exclusive: the first byte after the saved range.
    out += std::to_string(f.dataStart + f.saved);
    appendKey(out, "kind");
    json::appendString(out, f.format->name);
    appendKey(out, "inner_kind");
    if (f.examination.inner)
        json::appendString(out, savedFormat(f).name);
    else
        out += "null";
    appendKey(out, "container");
    if (f.examination.inner) {
        out += "{\"kind\":";
        json::appendString(out, f.format->name);
        // The container's own range, whereas the top-level offset and length describe the module
        // inside it.
        out += ",\"offset\":" + std::to_string(f.start) +
               ",\"length\":" + std::to_string(f.extent) + '}';
    } else {
        out += "null";
    }
    appendKey(out, "signature");
    json::appendString(out, formats::printable(f.signature));
    appendKey(out, "title");
    json::appendCp437String(out, f.examination.title);
    appendKey(out, "verdict");
    json::appendString(out, formats::verdictName(f.examination.verdict));
    // How well the module's computed end is known (an implausible hit has none).
    appendKey(out, "length_bound");
    if (f.examination.verdict == formats::Verdict::Implausible)
        out += "null";
    else
        json::appendString(out, formats::boundName(f.examination.bound));
    appendKey(out, "reason");
    json::appendString(out, f.examination.reason);
    appendKey(out, "duplicate_of");
    if (r.duplicateOf) {
        // Written without appendKey, being the first member; appendPath then supplies the comma
        // before "input".
        out += "{\"offset\":" + std::to_string(r.duplicateOf->offset);
        appendPath(out, "input", r.duplicateOf->input);
        out += '}';
    } else {
        out += "null";
    }
    if (r.output) {
        appendPath(out, "output", *r.output);
    } else {
        appendKey(out, "output");
        out += "null";
    }
    // The key is left out altogether when the run saves nothing.
    if (r.saving) {
        appendKey(out, "already_saved");
        out += r.alreadySaved ? "true" : "false";
    }
    appendKey(out, "sha256");
    if (f.examination.verdict == formats::Verdict::Implausible)
        out += "null";  // nothing of it was examined, so nothing was hashed
    else
        out += '"' + hexDigest(f.sha256) + '"';
    appendProbe(out, f.probe);
    out += '}';
    return out;
}

std::string errorLine(const std::optional<std::string>& input, std::string_view message) {
    std::string out = "{";
    if (input) {
        appendPath(out, "input", *input);
    } else {
        appendKey(out, "input");
        out += "null";
    }
    appendKey(out, "error");
    json::appendString(out, message);
    out += '}';
    return out;
}

// `probing` must match Record::probing of the rows below. "DURATION " is nine characters, as wide
// as the "%8s " used there.
std::string tableHeader(bool probing) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-8s %-4s %10s %-11s %s%-*s %s", "OFFSET", "KIND", "LENGTH",
                  "VERDICT", probing ? "DURATION " : "", static_cast<int>(kTitleColumns), "TITLE",
                  "INPUT");
    return buf;
}

std::string tableRow(const Record& r) {
    const Found& f = r.found;
    char buf[96];
    // A kind name longer than the column's 4 takes its room from the length's 10, so that the
    // columns after them stay in line.
    const int name = static_cast<int>(f.format->name.size());
    // A name of 6 leaves 8 for the length. The minimum of 1 matters because printf reads a
    // negative width as a request to align left.
    const int lengthWidth = name > 4 ? std::max(1, 10 - (name - 4)) : 10;
    // The offset shown is where the hit starts, which for a container differs from the "offset" of
    // jsonLine. Names are passed with their sizes, so no terminator is needed.
    std::snprintf(buf, sizeof buf, "%-8s %-4.*s %*llu %-11.*s ", hexOffset(f.start).c_str(), name,
                  f.format->name.data(), lengthWidth, static_cast<unsigned long long>(f.saved),
                  static_cast<int>(formats::verdictName(f.examination.verdict).size()),
                  formats::verdictName(f.examination.verdict).data());
    std::string row = buf;
    if (r.probing) {
        std::snprintf(buf, sizeof buf, "%8s ", durationColumn(f.probe).c_str());
        row += buf;
    }
    // Appended outside printf, whose widths count bytes and would misalign a title with multi-byte
    // characters.
    row += titleColumn(f.examination.title);
    row += ' ';
    row += shownName(r.input);
    if (f.examination.inner) row += " (" + std::string(savedFormat(f).name) + " inside)";
    if (r.output) row += " -> " + shownName(*r.output);
    if (r.alreadySaved) row += " (already saved)";
    // A duplicate without output is not reported as unsaved; the next note names its first copy
    // instead.
    if (r.saving && !r.output && !r.duplicateOf) row += " (not saved)";
    if (r.duplicateOf)
        row += " (same as " + shownName(r.duplicateOf->input) + " at " +
               hexOffset(r.duplicateOf->offset) + ")";
    if (!f.examination.reason.empty()) row += " [" + shownName(f.examination.reason) + "]";
    return row;
}

}  // namespace cli
