// The shared body of the format fuzz targets: examine the input as a module at its start and one
// byte in, and check what every examination promises whatever the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/format.hpp"
#include "formats/memory_source.hpp"

inline void fuzzExaminer(formats::Examiner examine, const std::uint8_t* data, std::size_t size) {
    const formats::MemorySource source(std::span(data, size));
    for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1}}) {
        const formats::Examination e = examine(source, start);
        // An exact module lies inside the input; a truncated one ends past it.
        if (e.verdict == formats::Verdict::Exact && start + e.length > size) std::abort();
        if (e.verdict == formats::Verdict::Truncated && start + e.length <= size) std::abort();
        if (e.verdict != formats::Verdict::Exact && e.reason.empty()) std::abort();
        if (e.inner && (e.inner->length == 0 || e.inner->offset + e.inner->length > e.length))
            std::abort();
    }
}
