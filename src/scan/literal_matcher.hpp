// Finds every occurrence of a set of literals in a buffer.
//
// The same pair filter as the chunk matcher's marks candidate positions; each candidate is
// compared in full with the literals that begin with its byte pair. A search over a stream cut
// into buffers finds an occurrence across a cut only when the buffers overlap by longest() - 1
// bytes (an occurrence that ends in the overlap is then reported by the later buffer only if
// the earlier one stops before it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "scan/pair_filter.hpp"

namespace scan {

class LiteralMatcher {
  public:
    // Readable bytes needed after `length` in a buffer handed to forEach.
    static constexpr std::size_t kPadding = PairFilter::kPadding;

    // Every literal holds at least two bytes (std::invalid_argument otherwise). The same
    // literal given twice is reported under both indexes.
    explicit LiteralMatcher(std::vector<std::string> literals,
                            MatcherPath path = MatcherPath::Best);

    // Calls onHit(pos, literalIndex) for every occurrence that lies wholly inside
    // data[0, length), by increasing pos, then increasing index. `data` holds `length` bytes
    // followed by kPadding readable bytes. An onHit that returns bool ends the search with
    // false.
    template <class F>
    void forEach(const char* data, std::size_t length, F&& onHit) const;

    // The length of the longest literal.
    [[nodiscard]] std::size_t longest() const { return longest_; }
    [[nodiscard]] FilterPath path() const { return filter_.path(); }

  private:
    static unsigned pairIndex(const char* p) {
        return static_cast<unsigned char>(p[0]) |
               (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8);
    }
    static std::vector<std::string_view> views(const std::vector<std::string>& literals);

    // A literal as its group compares it: the first eight bytes at a candidate, read as one
    // word, masked to the literal's length, then the rest, if any, byte by byte.
    struct Member {
        std::uint64_t head = 0;
        std::uint64_t headMask = 0;
        std::uint32_t size = 0;
        std::uint32_t index = 0;  // in literals_
    };
    static std::uint64_t word(const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    PairFilter filter_;  // first: its tables are 64-byte aligned
    std::vector<std::string> literals_;
    // For each byte pair, 1 + the index of its group in groupStart_, or 0 when no literal
    // begins with it. Group g lists its literals, by increasing index, in
    // members_[groupStart_[g], groupStart_[g + 1]).
    std::unique_ptr<std::uint16_t[]> groupOfPair_;
    std::vector<std::uint32_t> groupStart_;
    std::vector<Member> members_;
    std::size_t longest_ = 0;
    unsigned allBuckets_ = 0;
};

template <class F>
void LiteralMatcher::forEach(const char* data, std::size_t length, F&& onHit) const {
    if (length < 2 || literals_.empty()) return;
    const std::size_t last = length - 1;  // a literal needs at least two bytes
    const std::uint16_t* const groupOfPair = groupOfPair_.get();
    const std::uint32_t* const groupStart = groupStart_.data();
    const Member* const members = members_.data();
    PairFilter::Group groups[PairFilter::kGroupBatch];
    for (std::size_t base = 0; base < last;) {
        const std::size_t found = filter_.nextGroups(data, base, last, allBuckets_, groups);
        for (std::size_t g = 0; g < found; ++g) {
            // Candidate positions of the group, lowest first.
            for (std::uint64_t bits = groups[g].bits; bits; bits &= bits - 1) {
                const std::size_t pos =
                    groups[g].base + static_cast<std::size_t>(__builtin_ctzll(bits));
                if (pos >= last) return;
                const unsigned group = groupOfPair[pairIndex(data + pos)];
                if (group == 0) continue;
                // The eight bytes at pos are readable: a candidate lies before `last`, and the
                // padding follows `length`.
                const std::uint64_t here = word(data + pos);
                for (std::uint32_t m = groupStart[group - 1]; m < groupStart[group]; ++m) {
                    const Member& member = members[m];
                    if ((here & member.headMask) != member.head || member.size > length - pos)
                        continue;
                    if (member.size > 8 &&
                        std::memcmp(data + pos + 8, literals_[member.index].data() + 8,
                                    member.size - 8) != 0)
                        continue;
                    if constexpr (std::is_same_v<std::invoke_result_t<F&, std::size_t, std::size_t>,
                                                 bool>) {
                        if (!onHit(pos, static_cast<std::size_t>(member.index))) return;
                    } else {
                        onHit(pos, static_cast<std::size_t>(member.index));
                    }
                }
            }
        }
    }
}

}  // namespace scan
