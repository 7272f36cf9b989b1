// The shared body of the format fuzz targets: examine the input as a module at its start, one
// byte in, at an offset the input itself gives (as a hit deep in a file would) and past its end,
// and check what every examination promises whatever the bytes. The four examinations share one
// work allowance for the input, as the hits of a scanned file do: what they read must stay
// within it (a read path that escapes the allowance is a finding, as is a slow input, which
// run_one.sh gives libFuzzer's -timeout for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"

// A source that counts the bytes read through it.
class CountedSource final : public formats::Source {
  public:
    explicit CountedSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
    [[nodiscard]] std::uint64_t size() const override { return inner_.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        bytes += out.size();
        inner_.read(offset, out);
    }
    mutable std::uint64_t bytes = 0;

  private:
    formats::MemorySource inner_;
};

inline void fuzzExaminer(formats::Examiner examine, const std::uint8_t* data, std::size_t size) {
    const formats::Format* format = nullptr;
    for (const formats::Format& f : formats::allFormats())
        if (f.examine == examine) format = &f;
    if (format == nullptr) std::abort();
    CountedSource source(std::span(data, size));
    const std::uint64_t allowance = formats::Work::allowanceFor(size);
    formats::Work work(allowance);
    source.setWork(&work);
    const std::uint64_t inside = size >= 2 ? (data[0] | data[1] << 8) % size : 0;
    for (const std::uint64_t start :
         {std::uint64_t{0}, std::uint64_t{1}, inside, std::uint64_t{size} + 1}) {
        const formats::Examination e = formats::examine(*format, source, start);
        const std::uint64_t end = start + e.length;
        // An exact module lies inside the input and its end is known; a truncated one whose end
        // is known ends past it.
        if (e.verdict == formats::Verdict::Exact &&
            (end < start || end > size || e.bound != formats::Bound::Known))
            std::abort();
        if (e.verdict == formats::Verdict::Truncated && e.bound == formats::Bound::Known &&
            end >= start && end <= size)
            std::abort();
        if (e.verdict != formats::Verdict::Exact && e.reason.empty()) std::abort();
        // A hit that the kind's cheap checks drop is one its examiner finds implausible.
        if (format->mayBeModule != nullptr && e.verdict != formats::Verdict::Implausible &&
            !format->mayBeModule(formats::MemorySource(std::span(data, size)), start))
            std::abort();
        // An examination the allowance cut short is never believed.
        if (work.cut() && e.verdict != formats::Verdict::Implausible) std::abort();
        // Titles come without their padding.
        if (!e.title.empty() && (e.title.back() == ' ' || e.title.find('\0') != std::string::npos))
            std::abort();
        if (e.inner && (e.inner->length == 0 || e.inner->offset + e.inner->length > e.length))
            std::abort();
    }
    // Every byte read was charged to the allowance first.
    if (source.bytes > work.spent() || work.spent() > allowance) std::abort();
}
