#include "os/wildcard.hpp"

#include <cstddef>
#include <utility>

namespace os {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the character starting at `at`: a UTF-8 lead byte and the continuation bytes that
// follow it; any byte that does not start a sequence counts as one character.
std::size_t charLength(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    std::size_t want = 1;
    if (lead >= 0xF0 && lead <= 0xF7) {
        want = 4;
    } else if (lead >= 0xE0) {
        want = lead <= 0xEF ? 3 : 1;
    } else if (lead >= 0xC0) {
        want = 2;
    }
    std::size_t len = 1;
    while (len < want && at + len < s.size() &&
           (static_cast<unsigned char>(s[at + len]) & 0xC0) == 0x80)
        ++len;
    return len;
}

// `pattern` is lower-cased already. Greedy match that backtracks only to the last "*", which is
// enough for "*" and "?" and keeps the cost at most pattern length times name length.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t p = 0, n = 0;
    std::size_t starP = kNone, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charLength(name, n);
        } else if (p < pattern.size() && pattern[p] == lowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != kNone) {
            p = starP + 1;
            starN += charLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

PatternList::PatternList(std::string_view patterns) {
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        const std::string_view text = patterns.substr(start, end - start);
        if (!text.empty()) {
            std::string lowered;
            lowered.reserve(text.size());
            for (char c : text) lowered += lowerAscii(c);
            const bool dotStarTail = lowered.ends_with(".*");
            items_.push_back(Item{std::move(lowered), dotStarTail});
        }
        start = end + 1;
    }
}

bool PatternList::matches(std::string_view name) const {
    if (name.empty()) return false;
    const bool hasDot = name.find('.') != std::string_view::npos;
    for (const Item& item : items_) {
        if (wildcardMatch(item.pattern, name)) return true;
        // DOS reads "NAME.*" as "NAME with any extension or none".
        if (!hasDot && item.dotStarTail &&
            wildcardMatch(std::string_view(item.pattern).substr(0, item.pattern.size() - 2), name))
            return true;
    }
    return false;
}

}  // namespace os
