// The program: the three forms, what the main window's module owns for the run, and every
// event handler, bound to its control.
#pragma once

#include <string>
#include <vector>

#include "app/app_host.hpp"
#include "app/player_table.hpp"
#include "forms/custom_rip_form.hpp"
#include "forms/main_form.hpp"
#include "forms/scan_setup_form.hpp"
#include "os/channels.hpp"
#include "scan/found_module.hpp"
#include "tui/screen.hpp"

namespace app {

// A failure while starting, before the window is shown; main() reports it and exits.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MainWindow {
  public:
    // `workingDirectory` is where the browser starts and where GLINTHB.CFG is looked for.
    MainWindow(tui::Screen& screen, const std::string& workingDirectory,
               const std::vector<std::string>& drives);

    // Form_Load, then the main window's modal loop until File, Exit.
    void run();

    void Form_Load();
    void LoadPlayerTable();

    // frmQuellmox
    void drvBox_Change();
    void dirBox_Change();
    void dirBox_KeyPress(int& keyAscii);
    void txtFile_Change();
    void filBox_DblClick();
    void cmdPlay_Click();
    void cmdScan_Click();
    void cmdCustom_Click();
    void cmdSamp_Click();
    void cmdInfo_Click();
    void cmdConvert_Click();
    void mnuFileSetup_Click();
    void mnuFileAbout_Click();
    void mnuFileExit_Click();
    void mnuHelp_Click();
    // frmQuellmoxScan
    void cmdOK_Click();
    // frmQuellmoxCustom
    void cmdExtract_Click();
    void cmdCancel_Click();

    // filBox.Path, a "/" unless it already ends in one, then filBox.FileName.
    [[nodiscard]] std::string selectedFilePath() const;

    forms::MainForm main;
    forms::ScanSetupForm scanSetup;
    forms::CustomRipForm customRip;
    PlayerTable players;
    std::vector<scan::FoundModule> found;
    std::string titleBuffer;

  private:
    void wireEvents();

    tui::Screen& screen_;
    std::string workingDirectory_;
    AppHost host_;
    os::Channels channels_;
};

}  // namespace app
