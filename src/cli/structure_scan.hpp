// The kinds of a scan that have no signature and are found by their structure: the pre-check
// over each block the range search reads, and the full examination at the places where a module
// may well begin (the input's start, the end of each module accepted).
#pragma once

#include <cstdint>
#include <vector>

#include "cli/file_scan.hpp"
#include "formats/format.hpp"

namespace cli {

class StructureSearch {
  public:
    // A kind found by structure, as `literal` of the scanner's table.
    void add(const formats::Format& format, std::uint32_t literal);
    [[nodiscard]] bool empty() const { return kinds_.empty(); }
    // The most bytes a pre-check reads from a start: blocks must overlap by one less.
    [[nodiscard]] std::size_t span() const { return span_; }

    // Appends to `hits` the starts from `from` on whose bytes pass a pre-check, among those
    // whose bytes lie wholly in the block of `length` bytes at `dataStart` and before
    // `hits.end`; in the input's first block, also the kinds examined in full at its start
    // (read from `source`, which holds the block). Holding `most` hits, the range ends at the
    // next start that passes. Returns where the search of the next block goes on.
    std::uint64_t searchBlock(const formats::Source& source, const std::uint8_t* data,
                              std::size_t length, std::uint64_t dataStart, std::uint64_t from,
                              std::size_t most, RangeHits& hits) const;
    // The range was cut at `end` after the block's search: its starts from there on are the
    // next range's.
    void dropFrom(RangeHits& hits, std::uint64_t end) const;
    // The kinds whose examination finds a module (exact or truncated) at `start`: asked at the
    // input's start and at the end of each module accepted.
    [[nodiscard]] std::vector<Candidate> atPlace(const formats::Source& source,
                                                 std::uint64_t start) const;

  private:
    struct Entry {
        const formats::Format* format;
        std::uint32_t literal;
    };
    std::vector<Entry> kinds_;
    std::size_t span_ = 0;
    std::uint32_t firstLiteral_ = 0;
};

}  // namespace cli
