// frmQuellmox, the main window: the file browser, the command buttons and the status area.
#pragma once

#include <string>
#include <vector>

#include "tui/basic_controls.hpp"
#include "tui/file_lists.hpp"
#include "tui/form.hpp"
#include "tui/text_box.hpp"

namespace forms {

class MainForm {
  public:
    // Lists the working directory (throws os::Error when it cannot be listed).
    MainForm(const std::vector<std::string>& drives, const std::string& workingDirectory);

    // A menu item (or a title without items) by name.
    std::function<void()>& menuClick(std::string_view name);

    // The directory read last, shared by the directory and file lists; before `form`, whose
    // lists use it as they are made.
    os::ListingCache listings;
    tui::Form form;
    tui::Label& lblDrive;
    tui::DriveList& drvBox;
    tui::Label& lblDir;
    tui::DirList& dirBox;
    tui::Label& lblFile;
    tui::FileList& filBox;
    tui::Button& cmdPlay;
    tui::Button& cmdScan;
    tui::Button& cmdCustom;
    tui::Button& cmdSamp;
    tui::Button& cmdInfo;
    tui::Button& cmdConvert;
    tui::Label& lbl1;
    tui::Label& lbl2;
    tui::Label& lbl3;
    tui::Label& lbl4;
    tui::TextBox& txtFile;
};

// The progress label's text before any scan: 31 light-shade cells and " 0%".
std::string initialProgressText();

}  // namespace forms
