// What commands need of the user interface: message and input boxes, the main window's progress
// and status texts, the scan options, and handing the terminal to an external command. The forms
// implement it for the real program; tests script it.
#pragma once

#include <string>
#include <string_view>

#include "core/scan_options.hpp"

namespace core {

enum class Buttons { OK, AbortRetryIgnore };
enum class Answer { OK, Abort, Retry, Ignore };

class Host {
  public:
    virtual ~Host() = default;

    // `text` may hold CR LF line breaks; an empty `title` leaves the title bar blank.
    // A box closed without a choice answers Ignore (Abort/Retry/Ignore) or OK.
    virtual Answer messageBox(std::string_view text, std::string_view title, Buttons buttons) = 0;

    // The text typed on OK; an empty text on Cancel.
    virtual std::string inputBox(std::string_view prompt, std::string_view title) = 0;

    // The progress bar text under the scan (CP437).
    virtual void setProgressText(std::string_view text) = 0;

    // The status line: hit counts, hits, "Extracting ...", "Done", the Custom Rip result.
    virtual void setStatusText(std::string_view text) = 0;

    // The scan options as chosen in Scan Setup at the time of the call.
    virtual ScanOptions scanOptions() = 0;

    // Runs a command line through the command interpreter with the terminal handed over,
    // and waits for it to end. `path` is the interpreter's first parameter ("$1"), which the
    // line refers to: it reaches the command as it is and is never read as shell text.
    // Throws os::Error when the interpreter cannot be started.
    virtual void runCommand(const std::string& commandLine, const std::string& path) = 0;
};

}  // namespace core
