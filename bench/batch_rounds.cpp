// The batch command's `list` run as rounds inside one process, beside the floor a parallel tool
// should reach in the same process: N threads reading the same page-cached bytes (disjoint
// ranges of one file, or the files of a tree shared out). Rounds alternate, so a machine whose
// speed drifts treats both alike; prints best and median of each and their ratios. For whole
// processes started cold, see batch_floor.sh.
//
//   batch_rounds PATH [--jobs N] [--rounds R] [-- LIST OPTIONS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.hpp"
#include "os/io.hpp"
#include "os/unique_fd.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Piece {
    std::string path;
    std::uint64_t offset = 0, length = 0;
};

// What the readers share out: each file of a tree whole, or one file cut into N ranges.
std::vector<Piece> piecesOf(const std::string& path, unsigned readers) {
    std::vector<Piece> pieces;
    if (std::filesystem::is_directory(path)) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(path))
            if (e.is_regular_file() && !e.is_symlink())
                pieces.push_back({e.path().string(), 0, e.file_size()});
        return pieces;
    }
    const std::uint64_t size = std::filesystem::file_size(path);
    const std::uint64_t part = (size + readers - 1) / readers;
    for (unsigned i = 0; i < readers; ++i)
        pieces.push_back({path, i * part, std::min(part, size - std::min(size, i * part))});
    return pieces;
}

double readFloor(const std::vector<Piece>& pieces, unsigned readers) {
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < readers; ++t) {
        threads.emplace_back([&] {
            const os::AlignedBuffer buffer = os::alignedBuffer(std::size_t{1} << 20);
            for (std::size_t i; (i = next.fetch_add(1)) < pieces.size();) {
                const os::UniqueFd fd(::open(pieces[i].path.c_str(), O_RDONLY | O_CLOEXEC));
                if (!fd.valid()) continue;
                for (std::uint64_t done = 0; done < pieces[i].length;) {
                    const std::size_t want = static_cast<std::size_t>(
                        std::min<std::uint64_t>(std::size_t{1} << 20, pieces[i].length - done));
                    const os::IoResult r =
                        os::readFullyAt(fd.get(), pieces[i].offset + done, {buffer.get(), want});
                    if (r.done == 0) break;
                    done += r.done;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double listRound(const std::vector<std::string>& args) {
    // The records go nowhere; the run's own stderr is quiet (-q).
    const int saved = ::dup(1);
    const os::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    std::fflush(stdout);
    ::dup2(null.get(), 1);
    const auto start = Clock::now();
    cli::runBatch(args);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    return seconds;
}

std::pair<double, double> bestAndMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[(v.size() - 1) / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: batch_rounds PATH [--jobs N] [--rounds R] [-- OPTIONS]\n");
        return 2;
    }
    const std::string path = argv[1];
    unsigned jobs = os::usableCores();
    int rounds = 7;
    std::vector<std::string> args = {"list", "-q"};
    int i = 2;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc) jobs = static_cast<unsigned>(std::stoul(argv[++i]));
        if (a == "--rounds" && i + 1 < argc) rounds = std::stoi(argv[++i]);
    }
    for (++i; i < argc; ++i) args.emplace_back(argv[i]);
    args.insert(args.end(), {"-j", std::to_string(jobs), path});

    const std::vector<Piece> pieces = piecesOf(path, jobs);
    std::uint64_t bytes = 0;
    for (const Piece& p : pieces) bytes += p.length;
    std::printf("%s: %zu pieces, %.1f MiB, %u jobs, %d rounds\n", path.c_str(), pieces.size(),
                static_cast<double>(bytes) / 1048576.0, jobs, rounds);
    readFloor(pieces, jobs);  // into the page cache
    std::vector<double> list, floor;
    for (int r = 0; r < rounds; ++r) {
        list.push_back(listRound(args));
        floor.push_back(readFloor(pieces, jobs));
    }
    const auto [lb, lm] = bestAndMedian(list);
    const auto [fb, fm] = bestAndMedian(floor);
    std::printf("list %.3f / %.3f s   %u readers %.3f / %.3f s   ratio %.2f / %.2f\n", lb, lm, jobs,
                fb, fm, lb / fb, lm / fm);
    return 0;
}
