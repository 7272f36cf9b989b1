// Times a file-list refill: listing one directory and filtering it with a pattern.
// Usage: listing_bench DIR PATTERN [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "os/listing.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR PATTERN [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    try {
        double best = 0;
        std::size_t count = 0;
        // The first run reads the directory; the others find it in the cache, as a keystroke does.
        os::ListingCache listings;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            // The pattern is compiled anew each time, as on every keystroke in the pattern field.
            count = os::matching(listings.of(dir).files, os::PatternList(argv[2])).size();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            if (i == 0 || took.count() < best) best = took.count();
        }
        std::printf("%zu files, best of %d: %.2f ms\n", count, runs, best);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
