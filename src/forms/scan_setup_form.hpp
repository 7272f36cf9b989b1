// frmQuellmoxScan, the Scan Setup dialog: thirteen check boxes that choose what a scan seeks.
#pragma once

#include <array>

#include "core/scan_options.hpp"
#include "tui/basic_controls.hpp"
#include "tui/form.hpp"

namespace forms {

class ScanSetupForm {
  public:
    ScanSetupForm();

    tui::Form form;
    tui::Frame& Frame1;
    tui::Button& cmdOK;

    // The check box that switches a scan option.
    [[nodiscard]] const tui::CheckBox& optionBox(core::ScanOption o) const {
        return *optionBoxes_[static_cast<std::size_t>(o)];
    }

  private:
    std::array<tui::CheckBox*, core::kScanOptionCount> optionBoxes_{};
};

}  // namespace forms
