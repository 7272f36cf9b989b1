// frmQuellmoxCustom, the Custom Rip dialog: an output name and the first and last offsets.
#pragma once

#include "tui/basic_controls.hpp"
#include "tui/form.hpp"
#include "tui/text_box.hpp"

namespace forms {

class CustomRipForm {
  public:
    CustomRipForm();

    tui::Form form;
    tui::Label& lblFile;
    tui::TextBox& txtFile;
    tui::Label& lblStart;
    tui::TextBox& txtStart;
    tui::Label& lblEnd;
    tui::TextBox& txtEnd;
    tui::Button& cmdExtract;
    tui::Button& cmdCancel;
};

}  // namespace forms
