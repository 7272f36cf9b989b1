// Times the file list on a large directory: the first listing, then each keystroke of a typed
// pattern. Usage: file_list_bench DIR [PATTERN]   (PATTERN defaults to *.MOD)
#include <chrono>
#include <cstdio>
#include <string>

#include "tui/file_lists.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [PATTERN]\n", argv[0]);
        return 2;
    }
    const std::string pattern = argc > 2 ? argv[2] : "*.MOD";
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    os::ListingCache listings;
    tui::FileList list("filBox", tui::Rect{6, 40, 15, 36}, 5, listings, "*.*");
    auto t0 = Clock::now();
    list.setPath(argv[1]);
    std::printf("list %s: %zu files in %.1f ms\n", argv[1], list.names().size(),
                ms(Clock::now() - t0));
    for (std::size_t n = 1; n <= pattern.size(); ++n) {
        t0 = Clock::now();
        list.setPattern(pattern.substr(0, n));
        std::printf("pattern %-12s %6zu files in %.1f ms\n", pattern.substr(0, n).c_str(),
                    list.names().size(), ms(Clock::now() - t0));
    }
    return 0;
}
