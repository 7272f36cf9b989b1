/*
 * Keeps what several threads write in a readable order by taking one mutex in every call that
 * writes to either stream. Records are buffered in a private stream whose writes all end in
 * writeOut, and finish() flushes it and turns the first errno kept there into the run's outcome.
 * It therefore belongs after the last record and before outputFailure(). The free functions at the
 * end only build text and share no state.
 */
#include "cli/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "cli/json.hpp"
#include "os/io.hpp"

namespace cli {

Console::Console(std::FILE* out, std::FILE* err, bool progress)
    : out_(nullptr),
      err_(err),
      outFd_(::fileno(out)),
      progressShown_(progress && ::isatty(::fileno(err)) == 1),
      outIsTerminal_(::isatty(outFd_) == 1),
      errIsTerminal_(::isatty(::fileno(err)) == 1),
      started_(std::chrono::steady_clock::now()) {
    // Records go through a stream of our own over the same descriptor: stdio keeps no errno
    // with a stream's error flag, and a flush from any thread may be the write that fails.
    std::fflush(out);
    cookie_io_functions_t io{};
    io.write = &Console::writeOut;
    // The stream keeps this object's address as its cookie, so the object must stay in place while
    // the stream is open.
    stream_.reset(::fopencookie(this, "w", io));
    if (!stream_) throw std::bad_alloc();
    out_ = stream_.get();
}

ssize_t Console::writeOut(void* console, const char* bytes, std::size_t size) {
    auto& self = *static_cast<Console*>(console);
    const os::IoResult r =
        os::writeFully(self.outFd_, {reinterpret_cast<const std::uint8_t*>(bytes), size});
    if (r.error != 0) {
        // Later failures may have another cause, so only the first one decides between ReaderGone
        // and Failed.
        if (self.outErrno_ == 0) self.outErrno_ = r.error;
        return -1;
    }
    return static_cast<ssize_t>(r.done);
}

// The lock ends with this body, and then stream_ closes and may still write records. A failure
// there reaches no caller, so finish() must come first when the outcome matters.
Console::~Console() {
    const std::lock_guard lock(mutex_);
    clearBar();
    writeMessages();
}

void Console::writeMessages() {
    if (messages_.empty()) return;
    std::fwrite(messages_.data(), 1, messages_.size(), err_);
    std::fflush(err_);
    messages_.clear();
}

// No bar needs clearing here: one is drawn only when stderr is a terminal, and there message()
// leaves nothing gathered.
void Console::flushMessages() {
    const std::lock_guard lock(mutex_);
    writeMessages();
}

// Needs mutex_ held. The erase covers one row only, which is why progressLine() limits its length.
void Console::clearBar() {
    if (!barDrawn_) return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    barDrawn_ = false;
}

// True may mean only that the line was buffered: when stdout is no terminal, a write error can
// surface at a later record or in finish().
bool Console::record(std::string_view line) {
    const std::lock_guard lock(mutex_);
    if (outFailed_) return false;
    if (outIsTerminal_) clearBar();
    writeMessages();  // the messages before this record come first
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    if (outIsTerminal_) std::fflush(out_);
    if (std::ferror(out_)) outFailed_ = true;
    return !outFailed_;
}

void Console::message(std::string_view text) {
    // Messages name files, and a name may hold anything: shown safe, no name can change the
    // terminal's state or start a line of its own.
    const std::string shown = terminalText(text);
    const std::lock_guard lock(mutex_);
    clearBar();
    if (!outIsTerminal_) std::fflush(out_);  // keeps the order when both go to one file
    messages_ += "glintharbor: ";
    messages_ += shown;
    messages_ += '\n';
    constexpr std::size_t kBatch = std::size_t{64} << 10;
    if (errIsTerminal_ || messages_.size() >= kBatch) writeMessages();
}

void Console::progress(std::uint64_t done, std::optional<std::uint64_t> total) {
    if (!progressShown_) return;
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // A cleared bar comes back at the next call without waiting. While it stays drawn, calls at 0,
    // 150 and 210 ms draw at 0 and 210.
    if (barDrawn_ && now - lastDrawn_ < std::chrono::milliseconds(200)) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // The erase after the text removes what a longer previous line left behind.
    std::fprintf(err_, "\r%s\033[K", progressLine(done, total, seconds).c_str());
    std::fflush(err_);
    barDrawn_ = true;
}

OutputEnd Console::finish() {
    const std::lock_guard lock(mutex_);
    clearBar();
    writeMessages();
    // The error flag is checked too, because an earlier flush, such as the one in message(), may
    // have failed with its result ignored.
    if (std::fflush(out_) != 0 || std::ferror(out_)) outFailed_ = true;
    if (!outFailed_) return OutputEnd::Complete;
    return outErrno_ == EPIPE ? OutputEnd::ReaderGone : OutputEnd::Failed;
}

std::string Console::outputFailure() const {
    const std::lock_guard lock(mutex_);
    // EIO stands in when the stream failed but writeOut recorded no errno.
    return std::string("standard output: ") + std::strerror(outErrno_ != 0 ? outErrno_ : EIO);
}

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = json::sequenceAt(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        // C0 controls and DEL; C1 controls (U+0080 to U+009F, 0xC2 0x80 to 0xC2 0x9F), which
        // some terminals obey as escape sequences too.
        const bool control =
            (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
            (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        // An invalid byte advances by one, so the loop always ends. ESC followed by "[K" becomes
        // "?[K", and a two-byte C1 control becomes a single '?'.
        if (length == 0 || control) {
            out += '?';
            i += length == 0 ? 1 : length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string byteText(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stops at PiB, the last unit, so the largest input gives "16384 PiB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char buf[32];
    // Keeps about three digits: 1536 gives "1.50 KiB", 10240 "10.0 KiB" and 102400 "100 KiB".
    std::snprintf(buf, sizeof buf,
                  value < 10    ? "%.2f %s"
                  : value < 100 ? "%.1f %s"
                                : "%.0f %s",
                  value, kUnits[unit]);
    return buf;
}

std::string progressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
    constexpr int kWidth = 24;
    std::string line = "[";
    // A total of zero counts as unknown, which also avoids dividing by it.
    const bool known = total && *total > 0;
    const double fraction =
        known ? std::min(1.0, static_cast<double>(done) / static_cast<double>(*total)) : 0.0;
    const int filled = known ? static_cast<int>(fraction * kWidth) : 0;
    for (int i = 0; i < kWidth; ++i) line += i < filled ? '#' : known ? '-' : '?';
    line += "] ";
    char buf[64];
    if (known) {
        std::snprintf(buf, sizeof buf, "%3d%% ", static_cast<int>(fraction * 100));
        line += buf;
    }
    line += byteText(done);
    if (total) line += " of " + byteText(*total);
    // Too short a run gives no usable rate, so speed and time left are omitted.
    const double rate = seconds > 0.05 ? static_cast<double>(done) / seconds : 0.0;
    if (rate > 0) {
        line += "  " + byteText(static_cast<std::uint64_t>(rate)) + "/s";
        // The subtraction is unsigned and would wrap if done had passed the total.
        if (total && *total >= done) {
            const auto left =
                static_cast<long long>(std::ceil(static_cast<double>(*total - done) / rate));
            // With 3000 bytes left at 40 bytes a second, 75 seconds show as "1:15 left".
            std::snprintf(buf, sizeof buf, "  %lld:%02lld left", left / 60, left % 60);
            line += buf;
        }
    }
    if (line.size() > 79) line.resize(79);
    return line;
}

}  // namespace cli
