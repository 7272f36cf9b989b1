// frmQuellmoxScan, the Scan Setup dialog: thirteen check boxes that choose what a scan seeks.
#pragma once

#include "tui/basic_controls.hpp"
#include "tui/form.hpp"

namespace forms {

class ScanSetupForm {
  public:
    ScanSetupForm();

    tui::Form form;
    tui::Frame& Frame1;
    tui::Button& cmdOK;
};

}  // namespace forms
