/*
 * Lays out the main window and its menu bar, and gives callers access to the menu handlers by
 * name. The constructor creates each control inside `form`, points both list controls at the
 * shared `listings`, and fills the menu titles that menuClick() searches later.
 */
#include "forms/main_form.hpp"

#include "os/drives.hpp"

namespace forms {

using tui::Rect;

std::string initialProgressText() {
    // 31 cells and the 3 characters of " 0%" make 34, which fits the 36 columns of lbl2.
    return std::string(31, '\xB0') + " 0%";
}

// clang-format off
// Each control: name, Rect{row, column, height, width} in the interior, tab index, caption.
MainForm::MainForm(const std::vector<std::string>& drives, const std::string& workingDirectory)
    : form("frmQuellmox", "Glintharbor", Rect{0, 0, 25, 80}),
      lblDrive(form.add<tui::Label>("lblDrive", Rect{1, 3, 1, 34}, 0, "&Drive:")),
      drvBox(form.add<tui::DriveList>("drvBox", Rect{2, 2, 1, 20}, 1, drives,
                                      os::driveOf(workingDirectory, drives))),
      lblDir(form.add<tui::Label>("lblDir", Rect{5, 3, 1, 34}, 2, "D&irectory:",
                                  tui::Encoding::Utf8)),
      dirBox(form.add<tui::DirList>("dirBox", Rect{6, 2, 8, 36}, 3, listings, drives,
                                    workingDirectory)),
      lblFile(form.add<tui::Label>("lblFile", Rect{5, 41, 1, 6}, 4, "&Files:")),
      filBox(form.add<tui::FileList>("filBox", Rect{6, 40, 15, 36}, 5, listings, "*.*")),
      cmdPlay(form.add<tui::Button>("cmdPlay", Rect{1, 40, 3, 6}, 6, "&Play")),
      cmdScan(form.add<tui::Button>("cmdScan", Rect{1, 46, 3, 6}, 7, "&Scan")),
      cmdCustom(form.add<tui::Button>("cmdCustom", Rect{1, 64, 3, 12}, 8, "&Custom Rip")),
      cmdSamp(form.add<tui::Button>("cmdSamp", Rect{1, 52, 3, 12}, 9, "S&ample Rip")),
      cmdInfo(form.add<tui::Button>("cmdInfo", Rect{21, 40, 1, 17}, 10, "&Information")),
      cmdConvert(form.add<tui::Button>("cmdConvert", Rect{21, 63, 1, 13}, 11, "C&onvert")),
      lbl1(form.add<tui::Label>("lbl1", Rect{15, 3, 1, 9}, 12, "Progress:")),
      lbl2(form.add<tui::Label>("lbl2", Rect{16, 2, 1, 36}, 13, initialProgressText())),
      lbl3(form.add<tui::Label>("lbl3", Rect{18, 3, 1, 7}, 14, "Status:")),
      lbl4(form.add<tui::Label>("lbl4", Rect{19, 2, 1, 36}, 15, "(none)")),
      txtFile(form.add<tui::TextBox>("txtFile", Rect{5, 63, 1, 12}, 16, "*.*")) {
    // clang-format on
    form.menuBar.emplace();
    // The names are the keys menuClick() looks up. "mnuFile" has items, each ending in its own
    // empty handler; "mnuHelp" has none, so its handler is the title's.
    form.menuBar->titles = {
        {"mnuFile",
         "&File",
         {{"mnuFileSetup", "&Scan Setup", {}},
          {"mnuFileSep1", "-", {}},
          {"mnuFileAbout", "&About", {}},
          {"mnuFileSep3", "-", {}},
          {"mnuFileExit", "E&xit", {}}},
         {}},
        {"mnuHelp", "&Help", {}, {}},
    };
    form.setFocus(&filBox);
}

// Returns a reference to the stored handler, so a caller can assign to it; it holds only while the
// menu's lists are left as they are. A title is compared before its items: "mnuFileExit" fails
// against "mnuFile", then matches that title's fifth item.
std::function<void()>& MainForm::menuClick(std::string_view name) {
    for (tui::MenuTitle& t : form.menuBar->titles) {
        if (t.name == name) return t.onClick;
        for (tui::MenuItem& i : t.items)
            if (i.name == name) return i.onClick;
    }
    // There is no handler to refer to for an unknown name, so a misspelt one throws.
    throw std::out_of_range("no menu item " + std::string(name));
}

}  // namespace forms
