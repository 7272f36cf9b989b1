// Standard output and standard error of a run: records on stdout, messages on stderr, and a
// progress bar on stderr while it is a terminal, cleared before anything else is written.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// How the records of a run ended on stdout.
enum class OutputEnd {
    Complete,    // every record was written
    ReaderGone,  // nobody reads stdout any more: a pipe or socket closed at the other end
    Failed,      // any other write error
};

class Console {
  public:
    // `progress`: draw the bar (only ever when stderr is a terminal).
    Console(std::FILE* out, std::FILE* err, bool progress);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // One line on stdout ("\n" added). False once a write to stdout has failed.
    bool record(std::string_view line);
    // "glintharbor: " + text on stderr. While stderr is no terminal, messages are gathered and
    // written a batch at a time (a flood of notes would otherwise cost a write each): at the
    // next record, flushMessages(), finish() or the console's end.
    void message(std::string_view text);
    void flushMessages();
    // Redraws the progress bar when one is shown and a moment has passed since the last one.
    // `total` is unknown while the inputs are still being counted.
    void progress(std::uint64_t done, std::optional<std::uint64_t> total);
    // Flushes stdout and tells whether all records reached it.
    OutputEnd finish();
    // After a failed write: "standard output: " and the reason.
    [[nodiscard]] std::string outputFailure() const;

    [[nodiscard]] bool showsProgress() const { return progressShown_; }

  private:
    struct StreamCloser {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    void clearBar();
    void writeMessages();  // under mutex_
    // The records' stream writes through here, whoever flushes it, so the first failure's
    // errno is kept.
    static ssize_t writeOut(void* console, const char* bytes, std::size_t size);

    mutable std::mutex mutex_;
    std::FILE* out_;  // the stream over outFd_ below
    std::FILE* err_;
    int outFd_;
    int outErrno_ = 0;            // of the first failed write to stdout
    bool progressShown_ = false;  // stderr is a terminal
    bool outIsTerminal_ = false;
    bool errIsTerminal_ = false;
    std::string messages_;  // gathered for stderr, not written yet
    bool barDrawn_ = false;
    bool outFailed_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::unique_ptr<std::FILE, StreamCloser> stream_;  // last: its close flushes through writeOut
};

// `text` as it may be shown on a terminal: control characters (C0, DEL and C1) and bytes that
// are not UTF-8 as '?', one for each.
std::string terminalText(std::string_view text);

// "0 B", "1023 B", "1.5 KiB", "12.0 MiB", "3.21 GiB".
std::string byteText(std::uint64_t bytes);

// The bar line itself, at most 79 columns.
std::string progressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);

}  // namespace cli
