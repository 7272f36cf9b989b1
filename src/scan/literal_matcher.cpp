/*
 * Builds the tables the search reads. The constructor hands the literals to the pair filter, then
 * sorts them into groups sharing their first two bytes. A search looks up each candidate's byte
 * pair and compares only that group's members.
 */
#include "scan/literal_matcher.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace scan {

std::vector<std::string_view> LiteralMatcher::views(const std::vector<std::string>& literals) {
    // Checked here because the filter's constructor, which runs next, reads two bytes of each
    // literal.
    for (const std::string& l : literals)
        if (l.size() < 2) throw std::invalid_argument("a literal needs at least two bytes");
    return {literals.begin(), literals.end()};
}

LiteralMatcher::LiteralMatcher(std::vector<std::string> literals, MatcherPath path)
    : filter_(views(literals), path),
      literals_(std::move(literals)),
      groupOfPair_(std::make_unique<std::uint16_t[]>(65536)) {
    // Literals sorted by byte pair, then index: each pair's run is its group.
    std::vector<std::uint32_t> order(literals_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stability keeps indexes increasing within a pair, the order in which hits at one position
    // are reported.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return pairIndex(literals_[a].data()) < pairIndex(literals_[b].data());
    });
    groupStart_.push_back(0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const unsigned pair = pairIndex(literals_[order[k]].data());
        // Literals "MTa", "MTb", "RIF" give groups 1, 1, 2 and groupStart_ {0, 2, 3}.
        if (groupOfPair_[pair] == 0) {
            if (k > 0) groupStart_.push_back(static_cast<std::uint32_t>(k));
            groupOfPair_[pair] = static_cast<std::uint16_t>(groupStart_.size());
        }
        const std::string& literal = literals_[order[k]];
        Member m;
        const std::size_t headBytes = std::min<std::size_t>(literal.size(), 8);
        // Bytes past a short literal stay zero, as they do in the masked data word.
        std::memcpy(&m.head, literal.data(), headBytes);
        // The mask as bytes, so that it covers the literal's bytes in either byte order.
        std::array<unsigned char, 8> mask{};
        std::fill_n(mask.begin(), headBytes, 0xff);
        std::memcpy(&m.headMask, mask.data(), sizeof m.headMask);
        m.size = static_cast<std::uint32_t>(literal.size());
        m.index = order[k];
        members_.push_back(m);
    }
    // Closes the last group, whose end is read from the next entry.
    groupStart_.push_back(static_cast<std::uint32_t>(order.size()));
    for (std::size_t i = 0; i < literals_.size(); ++i) {
        longest_ = std::max(longest_, literals_[i].size());
        allBuckets_ |= 1u << filter_.bucketOf(i);
    }
}

}  // namespace scan
