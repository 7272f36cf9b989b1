// A Host for fuzz targets: records the progress and status texts in order, gives the scan
// options it was set up with, and aborts on any prompt, since fuzz inputs come from memory and
// no file operation on them fails.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace fuzzing {

class RecordingHost : public core::Host {
  public:
    core::Answer messageBox(std::string_view, std::string_view, core::Buttons) override {
        std::abort();
    }
    std::string inputBox(std::string_view, std::string_view) override { std::abort(); }
    void setProgressText(std::string_view text) override {
        labels.push_back("progress=" + std::string(text));
    }
    void setStatusText(std::string_view text) override {
        labels.push_back("status=" + std::string(text));
    }
    core::ScanOptions scanOptions() override { return options; }
    void runCommand(const std::string&, const std::string&) override { std::abort(); }

    core::ScanOptions options = core::ScanOptions::all();
    std::vector<std::string> labels;  // "progress=..." and "status=...", as they were set
};

}  // namespace fuzzing
