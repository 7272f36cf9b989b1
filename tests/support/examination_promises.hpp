// What every examination promises whatever the bytes, checked in one place for the tests and the
// fuzz targets: an exact module lies inside the input with its end known, a truncated one whose
// end is known ends past it, anything not exact says why, a hit the kind's cheap checks drop is
// one its examiner finds implausible, every byte read was charged to the work allowance first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"

namespace testing_support {

// A source that counts the reads and the bytes read through it.
class CountedSource final : public formats::Source {
  public:
    explicit CountedSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
    explicit CountedSource(std::string_view bytes) : inner_(bytes) {}
    [[nodiscard]] std::uint64_t size() const override { return inner_.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        ++calls;
        bytes += out.size();
        inner_.read(offset, out);
    }
    mutable std::uint64_t calls = 0, bytes = 0;

  private:
    formats::MemorySource inner_;
};

// The promise `e`, the examination of the hit at `start` of `source` (over `bytes`), breaks;
// empty when none.
inline std::string brokenPromise(const formats::Format& format, std::span<const std::uint8_t> bytes,
                                 const CountedSource& source, std::uint64_t start,
                                 const formats::Examination& e) {
    const std::uint64_t size = source.size();
    const std::uint64_t end = start + e.length;
    if (e.verdict == formats::Verdict::Exact &&
        (end < start || end > size || e.bound != formats::Bound::Known))
        return "exact, yet not inside the input with a known end";
    if (e.verdict == formats::Verdict::Truncated && e.bound == formats::Bound::Known &&
        end >= start && end <= size)
        return "truncated with a known end inside the input";
    if (e.verdict != formats::Verdict::Exact && e.reason.empty()) return "no reason given";
    if (format.mayBeModule != nullptr && e.verdict != formats::Verdict::Implausible &&
        !format.mayBeModule(formats::MemorySource(bytes), start))
        return "a module the cheap checks drop";
    if (source.work() != nullptr && source.work()->cut() &&
        e.verdict != formats::Verdict::Implausible)
        return "believed though cut short";
    if (!e.title.empty() && (e.title.back() == ' ' || e.title.find('\0') != std::string::npos))
        return "title with its padding";
    if (e.inner && (e.inner->length == 0 || e.inner->offset + e.inner->length > e.length))
        return "inner module outside its container";
    if (source.work() != nullptr && source.bytes > source.work()->spent())
        return "read more than was charged";
    return {};
}

}  // namespace testing_support
