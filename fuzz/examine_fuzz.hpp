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
}

inline void fuzzExaminer(formats::Examiner examine, const std::uint8_t* data, std::size_t size) {
    for (const formats::Format& f : formats::allFormats())
        if (f.examine == examine) return fuzzFormat(f, data, size);
    std::abort();
}
