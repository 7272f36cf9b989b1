// Standard output and standard error of a run: records on stdout, messages on stderr, and a
// progress bar on stderr while it is a terminal, cleared before anything else is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

class Console {
  public:
    // `progress`: draw the bar (only ever when stderr is a terminal).
    Console(std::FILE* out, std::FILE* err, bool progress);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // One line on stdout ("\n" added). False once stdout cannot be written (a closed pipe).
    bool record(std::string_view line);
    // "glintharbor: " + text on stderr.
    void message(std::string_view text);
    // Redraws the progress bar when one is shown and a moment has passed since the last one.
    // `total` is unknown while the inputs are still being counted.
    void progress(std::uint64_t done, std::optional<std::uint64_t> total);
    // Flushes stdout; false when that failed.
    bool finish();

    [[nodiscard]] bool showsProgress() const { return progressShown_; }

  private:
    void clearBar();

    std::mutex mutex_;
    std::FILE* out_;
    std::FILE* err_;
    bool progressShown_ = false;  // stderr is a terminal
    bool outIsTerminal_ = false;
    bool barDrawn_ = false;
    bool outFailed_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

// `text` as it may be shown on a terminal: control characters (C0, DEL and C1) and bytes that
// are not UTF-8 as '?', one for each.
std::string terminalText(std::string_view text);

// "0 B", "1023 B", "1.5 KiB", "12.0 MiB", "3.21 GiB".
std::string byteText(std::uint64_t bytes);

// The bar line itself, at most 79 columns.
std::string progressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);

}  // namespace cli
