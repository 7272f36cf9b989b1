// The Host that commands talk to in the running program: the toolkit's boxes, the main window's
// progress and status labels, the Scan Setup check boxes, and the terminal handed to players.
#pragma once

#include "core/host.hpp"
#include "forms/scan_setup_form.hpp"
#include "tui/basic_controls.hpp"
#include "tui/screen.hpp"

namespace app {

class AppHost : public core::Host {
  public:
    AppHost(tui::Screen& screen, tui::Label& progress, tui::Label& status,
            const forms::ScanSetupForm& scanSetup)
        : screen_(screen), progress_(progress), status_(status), scanSetup_(scanSetup) {}

    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons buttons) override;
    std::string inputBox(std::string_view prompt, std::string_view title) override;
    void setProgressText(std::string_view text) override;
    void setStatusText(std::string_view text) override;
    core::ScanOptions scanOptions() override;
    void runCommand(const std::string& commandLine, const std::string& path) override;

  private:
    tui::Screen& screen_;
    tui::Label& progress_;
    tui::Label& status_;
    const forms::ScanSetupForm& scanSetup_;
};

}  // namespace app
