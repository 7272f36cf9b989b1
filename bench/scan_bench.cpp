// Runs the real scan pass headlessly on a file, every input box cancelled, and prints each
// found entry as the status label shows its hit.
//
//   --scan-only           time the scan pass alone: entries are recorded, no extraction runs
//   --no-signatures       scan with every signature off: what reading, threads and the scan
//                         pass cost without the search
//   --read-only-compare   also time the floors of the machine: one thread in a read() loop, and
//                         N threads that each pread a disjoint part of the file and do nothing
//                         else (N: --threads, or the scan's default); prints best and median of
//                         --repeat rounds (default 5) and the scan's ratio to each floor
//   --compare             also the straightforward scans (one search per signature per chunk)
//   --time                print the time of each scan pass (--repeat of them), in order: the
//                         first is the first pass of a fresh process (see scan_floor.sh)
//   --threads N, --block CHUNKS, --portable, --avx2: engine settings (the last two cap the filter)
//   --save DIR            answer every input box DIR/entryN (N counts the boxes shown)
//
//   scan_bench FILE [--scan-only] [--no-signatures] [--compare | --read-only-compare] [--time]
//   [--threads N] [--portable | --avx2] [--repeat N] [--block CHUNKS] [--save DIR]
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/host.hpp"
#include "scan/extract.hpp"
#include "scan/scan_pass.hpp"

namespace {

class HeadlessHost : public core::Host {
  public:
    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons b) override {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
        return b == core::Buttons::OK ? core::Answer::OK : core::Answer::Ignore;
    }
    std::string inputBox(std::string_view, std::string_view) override {
        return saveDir.empty() ? std::string() : saveDir + "/entry" + std::to_string(++boxes);
    }
    void setProgressText(std::string_view) override {}
    void setStatusText(std::string_view text) override {
        // Hit texts are the status texts of the form "KIND ID "..." found at N".
        if (text.size() > 8 && text.substr(3, 5) == " ID \"") hits.emplace_back(text);
    }
    core::ScanOptions scanOptions() override { return options; }
    void runCommand(const std::string&, const std::string&) override {}

    std::vector<std::string> hits;
    core::ScanOptions options = core::ScanOptions::all();
    std::string saveDir;
    int boxes = 0;
};

double seconds(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

std::int64_t plainRead(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    constexpr std::size_t kBuffer = 1 << 20;
    std::unique_ptr<char, FreeDeleter> buf(static_cast<char*>(std::aligned_alloc(64, kBuffer)));
    std::int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.get(), kBuffer)) > 0;) total += n;
    ::close(fd);
    return total;
}

// The floor of `threads` readers: each preads its own contiguous part of the file into an
// aligned buffer of its own, and does nothing with the bytes.
std::int64_t parallelRead(const char* path, unsigned threads) {
    const int fd = ::open(path, O_RDONLY);
    const std::int64_t length = ::lseek(fd, 0, SEEK_END);
    constexpr std::int64_t kBuffer = 1 << 20;
    // Parts are whole buffers, so that every read but the last is aligned in the file too.
    const std::int64_t part = (length / threads + kBuffer - 1) / kBuffer * kBuffer;
    std::vector<std::int64_t> totals(threads);
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < threads; ++t)
        readers.emplace_back([&, t] {
            std::unique_ptr<char, FreeDeleter> buf(
                static_cast<char*>(std::aligned_alloc(64, kBuffer)));
            const std::int64_t end = std::min(length, (t + 1) * part);
            for (std::int64_t at = t * part; at < end;) {
                const ssize_t n = ::pread(fd, buf.get(), std::min(kBuffer, end - at), at);
                if (n <= 0) break;
                at += n;
                totals[t] += n;
            }
        });
    for (std::thread& r : readers) r.join();
    ::close(fd);
    std::int64_t total = 0;
    for (std::int64_t n : totals) total += n;
    return total;
}

// Times of the rounds of one measure.
struct Rounds {
    std::vector<double> times;
    [[nodiscard]] double best() const { return *std::min_element(times.begin(), times.end()); }
    [[nodiscard]] double median() const {
        std::vector<double> t = times;
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
};

const char* filterName(scan::FilterPath path) {
    switch (path) {
        case scan::FilterPath::Avx512:
            return "AVX-512BW";
        case scan::FilterPath::Avx2:
            return "AVX2";
        case scan::FilterPath::Portable:
            return "portable";
    }
    return "?";
}

// The straightforward scan: every 32000-byte chunk searched once per signature with `found`
// (true when the signature occurs in the chunk); counts the first occurrences.
template <typename Found>
std::int64_t searchEachSignature(const char* path, Found&& found) {
    const int fd = ::open(path, O_RDONLY);
    std::vector<char> chunk(scan::kChunkSize);
    std::int64_t hits = 0;
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
        for (const scan::Signature& sig : scan::kSignatures)
            hits += found(std::string_view(chunk.data(), static_cast<std::size_t>(n)), sig.bytes);
    ::close(fd);
    return hits;
}

// One memmem per signature per chunk.
std::int64_t straightforwardScan(const char* path) {
    return searchEachSignature(path, [](std::string_view chunk, std::string_view sig) {
        return ::memmem(chunk.data(), chunk.size(), sig.data(), sig.size()) != nullptr;
    });
}

// The same with a plain byte-by-byte search (std::search with its default searcher): how a
// first-occurrence search is written without a tuned library behind it.
std::int64_t naiveScan(const char* path) {
    return searchEachSignature(path, [](std::string_view chunk, std::string_view sig) {
        return std::search(chunk.begin(), chunk.end(), sig.begin(), sig.end()) != chunk.end();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s FILE [--scan-only] [--no-signatures] [--compare | "
                     "--read-only-compare] [--threads N] "
                     "[--time] [--portable | --avx2] [--repeat N] [--block CHUNKS] [--save DIR]\n",
                     argv[0]);
        return 2;
    }
    const char* path = argv[1];
    bool compare = false;
    bool skipSlow = false;  // compare with the floors only
    bool scanOnly = false;
    bool noSignatures = false;
    bool timeEach = false;
    std::string saveDir;
    int repeat = 5;
    scan::EngineConfig config;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--compare")
            compare = true;
        else if (a == "--read-only-compare")
            compare = skipSlow = true;
        else if (a == "--scan-only")
            scanOnly = true;
        else if (a == "--no-signatures")
            noSignatures = true;
        else if (a == "--time")
            timeEach = true;
        else if (a == "--portable")
            config.matcher = scan::MatcherPath::Portable;
        else if (a == "--avx2")
            config.matcher = scan::MatcherPath::Avx2;
        else if (a == "--threads" && i + 1 < argc)
            config.threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--block" && i + 1 < argc)
            config.chunksPerBlock = std::atoi(argv[++i]);
        else if (a == "--save" && i + 1 < argc)
            saveDir = argv[++i];
    }
    const unsigned readers =
        config.threads ? config.threads : scan::ChunkPipeline::defaultThreads();

    HeadlessHost host;
    if (noSignatures) host.options = core::ScanOptions::none();
    host.saveDir = saveDir;
    os::Channels channels;
    std::vector<scan::FoundModule> found;
    // Rounds interleave the measures, so that a change of the machine's load falls on all.
    Rounds scanRounds, readRounds, floorRounds;
    std::int64_t bytes = 0;
    for (int r = 0; r < (compare || timeEach ? repeat : 1); ++r) {
        host.hits.clear();
        channels.closeAll();
        scanRounds.times.push_back(
            seconds([&] { scan::ScanPass(host, channels, path, found, config); }));
        if (timeEach)
            std::fprintf(stderr, "scan pass %d: %.4f s\n", r + 1, scanRounds.times.back());
        if (!compare) continue;
        readRounds.times.push_back(seconds([&] { bytes = plainRead(path); }));
        floorRounds.times.push_back(seconds([&] { bytes = parallelRead(path, readers); }));
    }
    const double extractTime =
        scanOnly ? 0 : seconds([&] { scan::ExtractModules(host, channels, path, found); });
    channels.closeAll();
    for (const std::string& h : host.hits) std::printf("%s\n", h.c_str());

    if (compare) {
        double plainTime = 1e9, naiveTime = 1e9;
        std::int64_t plainHits = 0;
        if (!skipSlow) {
            for (int r = 0; r < repeat; ++r)
                plainTime =
                    std::min(plainTime, seconds([&] { plainHits = straightforwardScan(path); }));
            naiveTime = seconds([&] { plainHits += naiveScan(path); });
        }
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        const double mib = static_cast<double>(bytes) / (1 << 20);
        const scan::ChunkMatcher matcher(0xFFFF, config.matcher);
        std::fprintf(stderr,
                     "file %.0f MiB, %zu entries, threads %u, filter %s, %zu rounds\n"
                     "                              best s   median s   MiB/s (best)\n",
                     mib, found.size(), readers, filterName(matcher.path()),
                     scanRounds.times.size());
        const auto row = [&](const char* what, const Rounds& r) {
            std::fprintf(stderr, "%-28s %8.3f   %8.3f   %7.0f\n", what, r.best(), r.median(),
                         mib / r.best());
        };
        row("read() loop, 1 thread:", readRounds);
        const std::string floorName = "pread floor, " + std::to_string(readers) + " threads:";
        row(floorName.c_str(), floorRounds);
        row(scanOnly ? "scan pass (scan only):" : "scan pass:", scanRounds);
        std::fprintf(stderr,
                     "scan / 1-reader floor:       %6.2fx    %6.2fx\n"
                     "scan / %u-reader floor:       %6.2fx    %6.2fx\n",
                     scanRounds.best() / readRounds.best(),
                     scanRounds.median() / readRounds.median(), readers,
                     scanRounds.best() / floorRounds.best(),
                     scanRounds.median() / floorRounds.median());
        if (!skipSlow)
            std::fprintf(
                stderr,
                "straightforward scan:      %8.3f s  %7.0f MiB/s  %.2fx read, %.1fx scan pass\n"
                "byte-by-byte scan:         %8.3f s  %7.0f MiB/s  %.2fx read, %.1fx scan pass\n"
                "(first-occurrence hits seen by the straightforward scans: %lld)\n",
                plainTime, mib / plainTime, plainTime / readRounds.best(),
                plainTime / scanRounds.best(), naiveTime, mib / naiveTime,
                naiveTime / readRounds.best(), naiveTime / scanRounds.best(),
                static_cast<long long>(plainHits));
        if (!scanOnly) std::fprintf(stderr, "extraction (all cancelled): %7.3f s\n", extractTime);
        std::fprintf(stderr, "peak RSS: %.1f MiB\n", static_cast<double>(ru.ru_maxrss) / 1024);
    }
    return 0;
}
