/*
 * Turns a name template and one module's fields into a relative output path, and keeps the paths
 * of a run distinct. A template goes through templateProblem once; expandName then relies on its
 * braces being paired and its fields known. Field values pass through helpers that take out
 * slashes or bad path parts, so that only the template and {dir} create directories. NameBook
 * numbers a path that was already given out.
 */
#include "cli/naming.hpp"

#include <array>
#include <cstdio>

namespace cli {
namespace {

// Each name here needs its branch in expandName, where a field without one would expand to
// nothing, and its place in the error text of templateProblem.
constexpr std::array<std::string_view, 7> kFields = {"input", "dir",   "offset", "kind",
                                                     "ext",   "title", "index"};

// Plain ASCII ranges, independent of the locale; bytes from 0x80 up fail, whatever their encoding.
bool nameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// Makes a base name or field value safe as one path component.
std::string component(std::string_view text) {
    std::string out;
    // Milder than safePart: only the separator and NUL are replaced, and other bytes stay as they
    // are.
    for (const char c : text) out += c == '/' || c == '\0' ? '_' : c;
    if (out == "." || out == "..") out = "_";
    return out;
}

}  // namespace

std::optional<std::string> templateProblem(std::string_view tmpl) {
    if (tmpl.empty()) return "the template is empty";
    if (tmpl.front() == '/') return "the template must name a file inside the output directory";
    if (tmpl.back() == '/') return "the template must end in a file name";
    std::string literal;  // the template with its fields removed, to look at its components
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '}') return "'}' without '{'";
        if (tmpl[i] != '{') {
            literal += tmpl[i];
            continue;
        }
        // The field runs to the next '}', so "{a{b}" is refused as the unknown field "a{b".
        const std::size_t close = tmpl.find('}', i);
        if (close == std::string_view::npos) return "'{' without '}'";
        const std::string_view field = tmpl.substr(i + 1, close - i - 1);
        bool known = false;
        for (const auto f : kFields) known = known || f == field;
        if (!known)
            return "unknown field {" + std::string(field) +
                   "} (fields: {input} {dir} {offset} {kind} {ext} {title} {index})";
        literal += 'x';
        i = close;
    }
    std::size_t from = 0;
    while (from <= literal.size()) {
        const std::size_t slash = literal.find('/', from);
        const std::string part =
            literal.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (part.empty() || part == "." || part == "..")
            return "the template may not hold empty, '.' or '..' directory parts";
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return std::nullopt;
}

std::string expandName(std::string_view tmpl, const NameFields& fields) {
    std::string out;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] != '{') {
            out += tmpl[i];
            continue;
        }
        // Cannot be npos for a template that passed templateProblem.
        const std::size_t close = tmpl.find('}', i);
        const std::string_view field = tmpl.substr(i + 1, close - i - 1);
        if (field == "input") {
            out += safePart(fields.input, "unnamed");
        } else if (field == "dir") {
            out += safeDirectory(fields.dir);
        } else if (field == "offset") {
            char hex[24];
            // At least eight digits, more when needed: 0x1A2B becomes 00001A2B.
            std::snprintf(hex, sizeof hex, "%08llX",
                          static_cast<unsigned long long>(fields.offset));
            out += hex;
        } else if (field == "kind") {
            out += component(fields.kind);
        } else if (field == "ext") {
            out += component(fields.ext);
        } else if (field == "title") {
            out += safeTitle(fields.title);
        } else if (field == "index") {
            out += std::to_string(fields.index);
        }
        i = close;
    }
    // "{dir}" of an input in the current directory is "."; such parts are left out.
    std::string name;
    std::size_t from = 0;
    while (from <= out.size()) {
        // For the last part, npos becomes out.size(), and from then moves past the end and stops
        // the loop.
        const std::size_t slash = std::min(out.find('/', from), out.size());
        const std::string_view part = std::string_view(out).substr(from, slash - from);
        // "{dir}/{input}" with an empty dir expands to "./song" and comes out as "song".
        if (part != ".") {
            if (!name.empty()) name += '/';
            name += part;
        }
        from = slash + 1;
    }
    return name;
}

std::string safeTitle(std::string_view title) {
    return safePart(title, "untitled");
}

std::string safePart(std::string_view text, std::string_view fallback) {
    std::string out;
    for (const char c : text) {
        if (nameByte(static_cast<unsigned char>(c))) {
            out += c;
        } else if (out.empty() || out.back() != '_') {
            out += '_';
        }
        // The cut comes before the trimming, so a cut name can end up shorter than 64 bytes.
        if (out.size() >= 64) break;
    }
    const auto edge = [](char c) { return c == '.' || c == '_'; };
    while (!out.empty() && edge(out.back())) out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && edge(out[lead])) ++lead;
    // "***" shrinks to "_" and then to nothing, which selects the fallback.
    out.erase(0, lead);
    return out.empty() ? std::string(fallback) : out;
}

std::string safeDirectory(std::string_view dir) {
    std::string out;
    std::size_t from = 0;
    while (from <= dir.size()) {
        const std::size_t slash = std::min(dir.find('/', from), dir.size());
        const std::string_view part = dir.substr(from, slash - from);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            // ".." is tested first because safePart would trim it away. "/home/../x y/" becomes
            // "home/up/x_y", relative because the empty first part is dropped.
            out += part == ".." ? std::string("up") : safePart(part, "unnamed");
        }
        from = slash + 1;
    }
    return out.empty() ? "." : out;
}

std::string NameBook::claim(const std::string& name) {
    // The reference stays valid through the emplace below: unordered_map does not move its
    // elements when it rehashes.
    unsigned& uses = uses_[name];
    ++uses;
    if (uses == 1) return name;
    const std::size_t slash = name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.rfind('.');
    // A dot in a directory part or at the start of the base name begins no extension, so the
    // number then goes at the end.
    if (dot == std::string::npos || dot <= base) dot = name.size();
    while (true) {
        // If "a-2.mod" was already claimed, the second claim of "a.mod" moves on to "a-3.mod". The
        // count is kept in the map, so a third claim starts at 4.
        std::string candidate = name.substr(0, dot) + "-" + std::to_string(uses) + name.substr(dot);
        // A numbered name may itself be taken, by a template that produced it directly.
        if (uses_.emplace(candidate, 1).second) return candidate;
        ++uses;
    }
}

}  // namespace cli
