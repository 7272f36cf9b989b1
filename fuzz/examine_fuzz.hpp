// The shared body of the format fuzz targets: examine the input as a module at its start, one
// byte in, at an offset the input itself gives (as a hit deep in a file would) and past its end,
// and check what every examination promises whatever the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"

inline void fuzzExaminer(formats::Examiner examine, const std::uint8_t* data, std::size_t size) {
    const formats::MemorySource source(std::span(data, size));
    const std::uint64_t inside = size >= 2 ? (data[0] | data[1] << 8) % size : 0;
    for (const std::uint64_t start :
         {std::uint64_t{0}, std::uint64_t{1}, inside, std::uint64_t{size} + 1}) {
        const formats::Examination e = examine(source, start);
        const std::uint64_t end = start + e.length;
        // An exact module lies inside the input; a truncated one ends past it.
        if (e.verdict == formats::Verdict::Exact && (end < start || end > size)) std::abort();
        if (e.verdict == formats::Verdict::Truncated && end >= start && end <= size) std::abort();
        if (e.verdict != formats::Verdict::Exact && e.reason.empty()) std::abort();
        // Titles come without their padding.
        if (!e.title.empty() && (e.title.back() == ' ' || e.title.find('\0') != std::string::npos))
            std::abort();
        if (e.inner && (e.inner->length == 0 || e.inner->offset + e.inner->length > e.length))
            std::abort();
    }
}
