/*
 * Looks for modules that carry no signature, by a cheap pre-check of each start in a block and a
 * full examination at chosen places. Kinds are registered first; each block search then runs them
 * one after another over the same bytes, so candidates come out grouped by kind, not sorted by
 * start. Both paths yield candidates tagged with the kind's literal.
 */
#include "cli/structure_scan.hpp"

#include <algorithm>

namespace cli {

void StructureSearch::add(const formats::Format& format, std::uint32_t literal) {
    // dropFrom takes each literal from this one up as a structure kind, so the first kind added
    // must have the lowest literal.
    if (kinds_.empty()) firstLiteral_ = literal;
    kinds_.push_back({&format, literal});
    span_ = std::max(span_, format.structure->span);
}

std::uint64_t StructureSearch::searchBlock(const formats::Source& source, const std::uint8_t* data,
                                           std::size_t length, std::uint64_t dataStart,
                                           std::uint64_t from, std::size_t most,
                                           RangeHits& hits) const {
    if (from == 0 && dataStart == 0) {
        const std::vector<Candidate> atStart = atPlace(source, 0);
        hits.candidates.insert(hits.candidates.end(), atStart.begin(), atStart.end());
    }
    // Also keeps the subtraction below from wrapping. With dataStart 1000, length 100 and span_
    // 16, `to` is at most 1085: a start at 1084 reads up to byte 1099.
    if (length < span_) return from;
    // Starts past this block's last whole header are searched in the next block, which holds
    // them since blocks overlap by at least span - 1 bytes.
    const std::uint64_t to = std::min<std::uint64_t>(hits.end, dataStart + length - span_ + 1);
    if (from >= to) return from;
    for (const Entry& kind : kinds_) {
        const formats::StructureFinder& finder = *kind.format->structure;
        const std::uint64_t kindTo = std::min<std::uint64_t>(
            to, dataStart + length - std::max<std::size_t>(finder.span, 1) + 1);
        auto at = static_cast<std::size_t>(from - dataStart);
        const auto end = static_cast<std::size_t>(kindTo - dataStart);
        while ((at = finder.next(data, at, end)) < end) {
            const std::uint64_t start = dataStart + at;
            // An earlier kind may have cut the range after `to` was computed.
            if (start >= hits.end) break;
            // A start equal to hits.begin never cuts, or the range would be empty and the search
            // could not advance.
            if (hits.candidates.size() >= most && start > hits.begin) {
                // Enough waiting: the rest of the range is a range of its own.
                hits.end = start;
                // Kinds searched earlier may already have added starts beyond the cut.
                dropFrom(hits, start);
                break;
            }
            hits.candidates.push_back(
                {start, kind.literal, static_cast<std::uint32_t>(kind.format->kind)});
            ++at;
        }
    }
    return std::min(to, hits.end);
}

void StructureSearch::dropFrom(RangeHits& hits, std::uint64_t end) const {
    std::erase_if(hits.candidates,
                  [&](const Candidate& c) { return c.literal >= firstLiteral_ && c.start >= end; });
}

std::vector<Candidate> StructureSearch::atPlace(const formats::Source& source,
                                                std::uint64_t start) const {
    std::vector<Candidate> found;
    // A module that ends exactly at the input's end has nothing after it to examine.
    if (start >= source.size()) return found;
    for (const Entry& kind : kinds_)
        if (formats::examine(*kind.format, source, start).verdict != formats::Verdict::Implausible)
            found.push_back({start, kind.literal, static_cast<std::uint32_t>(kind.format->kind)});
    return found;
}

}  // namespace cli
