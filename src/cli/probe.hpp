// A second opinion from a player library: libopenmpt loads the bytes a module would be saved as,
// in memory, and tells what it found. Nothing the library does reaches the terminal: its log
// lines are kept only when asked for, its failures are results.
//
// The library is opened with dlopen by the first run that probes, so the full-screen program
// and a run without --probe never map it nor pay for its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace cli {

// Modules larger than this are not handed to the library (it holds a copy of what it loads).
inline constexpr std::uint64_t kProbeLimit = std::uint64_t{256} << 20;

struct ProbeResult {
    enum class Outcome { Plays, DoesNotLoad, TooLarge };
    Outcome outcome = Outcome::DoesNotLoad;
    // With Plays: what the library read.
    double duration = 0;  // seconds, of the song it plays first
    std::int32_t channels = 0, patterns = 0, samples = 0, instruments = 0;
    std::string tracker;  // "made with", as the library guesses it
    std::string type;     // its long name of the format
    // With DoesNotLoad: the library's own words, when it gave any.
    std::string error;
    // The library's log lines, kept only when `keepLog` was asked for.
    std::vector<std::string> log;

    [[nodiscard]] bool plays() const { return outcome == Outcome::Plays; }
};

// Opens the library, once per process (later calls give the first answer): empty when it is
// ready, else why it cannot be used, in the dynamic loader's words.
std::string openPlayerLibrary();

// Has the open library build its tables (some 20 ms, once per process) on a thread of its own,
// so that they are ready, or nearly, when the first module comes to be probed. The thread is
// joined when the value is destroyed; without a thread, the first probe builds them.
[[nodiscard]] std::jthread warmUpPlayerLibrary();

// The functions below open the library when it is not open yet, and throw std::runtime_error
// when it cannot be.

// Loads `bytes` as a module. Never throws for anything the library does with them.
ProbeResult probeModule(std::span<const std::uint8_t> bytes, bool keepLog);

// How many bytes from a hit the header check wants to see.
std::size_t probeHeaderSize();

// The library's quick check of a file's first bytes (`header`, at most probeHeaderSize() of
// them) when the file from there is `size` bytes long: true when it expects to load it.
bool headerAccepted(std::span<const std::uint8_t> header, std::uint64_t size);

}  // namespace cli
