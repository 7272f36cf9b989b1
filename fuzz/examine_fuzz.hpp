// The shared body of the format fuzz targets: examine the input as a module at its start, one
// byte in, at an offset the input itself gives (as a hit deep in a file would) and past its end,
// and check what every examination promises whatever the bytes. The four examinations share one
// work allowance for the input, as the hits of a scanned file do: what they read must stay
// within it (a read path that escapes the allowance is a finding, as is a slow input, which
// run_one.sh gives libFuzzer's -timeout for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "support/examination_promises.hpp"

inline void fuzzFormat(const formats::Format& format, const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    testing_support::CountedSource source(bytes);
    const std::uint64_t allowance = formats::Work::allowanceFor(size);
    formats::Work work(allowance);
    source.setWork(&work);
    const std::uint64_t inside = size >= 2 ? (data[0] | data[1] << 8) % size : 0;
    for (const std::uint64_t start :
         {std::uint64_t{0}, std::uint64_t{1}, inside, std::uint64_t{size} + 1}) {
        const formats::Examination e = formats::examine(format, source, start);
        const std::string broken = testing_support::brokenPromise(format, bytes, source, start, e);
        if (!broken.empty()) {
            std::fprintf(stderr, "%.*s at %llu: %s\n", static_cast<int>(format.name.size()),
                         format.name.data(), static_cast<unsigned long long>(start),
                         broken.c_str());
            std::abort();
        }
    }
    if (work.spent() > allowance) std::abort();
    // A kind found by structure: its pre-check over the bytes (as a block of the scan holds
    // them, `span` - 1 more after the last start) reads only those and names starts in range.
    if (const formats::StructureFinder* finder = format.structure; finder != nullptr) {
        std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
        block.resize(size + finder->span - 1);
        for (std::size_t from = 0; from < size;) {
            const std::size_t at = finder->next(block.data(), from, size);
            if (at < from || at > size) std::abort();
            from = at + 1;
        }
    }
}

inline void fuzzExaminer(formats::Examiner examine, const std::uint8_t* data, std::size_t size) {
    for (const formats::Format& f : formats::allFormats())
        if (f.examine == examine) return fuzzFormat(f, data, size);
    std::abort();
}
