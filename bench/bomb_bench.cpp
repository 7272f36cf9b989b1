// The batch command's scan over inputs built to be costly: each bomb of tests/support/bombs is
// written to a scratch file and scanned for every kind on one thread, and what it cost is shown
// in nanoseconds per input byte with the work the examinations were charged. Then each bomb is
// scanned again with the stop flag set while an examination runs, and the time until the scan
// gives up is shown.
//
//   bomb_bench [SIZE_MIB]   (default 16; the "if" and "M.K." floods are four times as large)
//   bomb_bench --write DIR [SIZE_MIB]   writes the inputs to DIR instead, for the command itself
//
// Run it pinned to one core (taskset -c 2 build/bench/bomb_bench) on an otherwise idle machine.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/file_scan.hpp"
#include "cli/input_file.hpp"
#include "formats/format.hpp"
#include "support/bombs.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<formats::Kind> everyKind() {
    std::vector<formats::Kind> kinds;
    for (const auto& f : formats::allFormats()) kinds.push_back(f.kind);
    return kinds;
}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string writeTo;
    int arg = 1;
    if (argc > 2 && std::string(argv[1]) == "--write") {
        writeTo = argv[2];
        arg = 3;
    }
    const std::size_t mib = argc > arg ? std::strtoul(argv[arg], nullptr, 10) : 16;
    // The bombs, a flood of each kind's first signature, and the floods that data is most
    // likely to hold ("if", "M.K.") four times as large.
    std::vector<fixtures::Bomb> inputs;
    for (auto& bomb : fixtures::allBombs(mib << 20))
        if (bomb.name.find("flood") == std::string::npos) inputs.push_back(std::move(bomb));
    for (const formats::Format& f : formats::allFormats())
        if (!f.signatures.empty())  // the kinds found by their structure have none
            inputs.push_back({std::string(f.name) + " flood",
                              fixtures::signatureFlood(f.signatures[0].bytes, mib << 20)});
    inputs.push_back({"if flood", fixtures::signatureFlood("if", 4 * (mib << 20))});
    inputs.push_back({"M.K. flood", fixtures::signatureFlood("M.K.", 4 * (mib << 20))});
    if (!writeTo.empty()) {
        std::filesystem::create_directories(writeTo);
        for (const fixtures::Bomb& bomb : inputs) {
            std::string name = bomb.name;
            for (char& c : name)
                if (c == ' ' || c == '.') c = '_';
            std::ofstream(std::filesystem::path(writeTo) / (name + ".bin"), std::ios::binary)
                .write(bomb.bytes.data(), static_cast<std::streamsize>(bomb.bytes.size()));
        }
        return 0;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bomb_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const cli::Scanner scanner(cli::ScanSettings{everyKind()});
    cli::ScanBuffers buffers;
    std::printf("%-10s %10s %10s %9s %8s %8s %12s\n", "bomb", "bytes", "seconds", "ns/byte",
                "found", "spent", "stop ms");
    double worst = 0, slowestStop = 0;
    for (const fixtures::Bomb& bomb : inputs) {
        const auto path = dir / "bomb.bin";
        std::ofstream(path, std::ios::binary)
            .write(bomb.bytes.data(), static_cast<std::streamsize>(bomb.bytes.size()));
        const cli::InputFile file(path.string());
        std::atomic<std::uint64_t> done{0};
        std::atomic<bool> stop{false};
        const auto t = Clock::now();
        const cli::FileScan result = scanner.scan(file, buffers, done, stop);
        const double seconds = secondsSince(t);
        const double ns = seconds * 1e9 / static_cast<double>(file.size());
        worst = std::max(worst, ns);

        // The stop flag, set from another thread a quarter of the way into the scan (at least
        // 20 ms in), while the examinations run.
        std::atomic<std::uint64_t> done2{0};
        std::atomic<bool> stop2{false};
        Clock::time_point setAt;
        const double delay = std::max(0.02, seconds / 4);
        std::thread setter([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
            setAt = Clock::now();
            stop2.store(true);
        });
        const cli::FileScan stopped = scanner.scan(file, buffers, done2, stop2);
        const auto endedAt = Clock::now();
        setter.join();
        const double stopMs = std::chrono::duration<double, std::milli>(endedAt - setAt).count();
        if (stopped.interrupted) slowestStop = std::max(slowestStop, stopMs);
        std::printf("%-10s %10zu %10.3f %9.2f %8zu %8s %12s\n", bomb.name.c_str(),
                    bomb.bytes.size(), seconds, ns, result.found.size(),
                    result.workSpent ? "yes" : "no",
                    stopped.interrupted ? std::to_string(stopMs).c_str() : "(ended first)");
    }
    std::printf("worst: %.2f ns per input byte; slowest stop: %.2f ms\n", worst, slowestStop);
    std::filesystem::remove_all(dir);
}
