// The Host that commands talk to in the running program: the toolkit's boxes, the three forms'
// controls by name, and the terminal handed to players.
#pragma once

#include <vector>

#include "core/host.hpp"
#include "tui/basic_controls.hpp"
#include "tui/form.hpp"
#include "tui/screen.hpp"

namespace app {

class AppHost : public core::Host {
  public:
    AppHost(tui::Screen& screen, std::vector<tui::Form*> forms)
        : screen_(screen), forms_(std::move(forms)) {}

    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons buttons) override;
    std::string inputBox(std::string_view prompt, std::string_view title) override;
    void setCaption(std::string_view form, std::string_view control,
                    std::string_view text) override;
    int value(std::string_view form, std::string_view control) override;
    void runCommand(const std::string& commandLine) override;

  private:
    [[nodiscard]] tui::Control& control(std::string_view form, std::string_view name) const;

    tui::Screen& screen_;
    std::vector<tui::Form*> forms_;
    // The labels a scan sets tens of thousands of times, found once by name.
    struct KnownLabel {
        std::string form;
        std::string name;
        tui::Label* label;
    };
    std::vector<KnownLabel> labels_;
};

}  // namespace app
