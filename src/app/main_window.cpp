/*
 * Connects the controls of three forms to the work behind them: handlers pass the current
 * selection on to playing, scanning, information and custom ripping. The constructor wires the
 * events; run() then loads the starting directory and the player table before it enters the modal
 * loop, so a bad configuration stops the program before the window is shown. The handlers share
 * one host for prompts and labels and one set of channels for file access. Scan results, the title
 * buffer and the player table stay here between events.
 */
#include "app/main_window.hpp"

#include <fstream>
#include <iterator>

#include "app/messages.hpp"
#include "app/play.hpp"
#include "core/steps.hpp"
#include "info/info_report.hpp"
#include "os/error.hpp"
#include "os/listing.hpp"
#include "rip/custom_rip.hpp"
#include "scan/scan.hpp"

namespace app {

namespace {
constexpr const char* kConfigName = "GLINTHB.CFG";
}

// The forms are declared before host_, so they are already built when host_ takes references to
// two labels and the Scan Setup form. The wired handlers capture this, so the window has to stay
// at one address.
MainWindow::MainWindow(tui::Screen& screen, const std::string& workingDirectory,
                       const std::vector<std::string>& drives)
    : main(drives, workingDirectory),
      screen_(screen),
      workingDirectory_(workingDirectory),
      host_(screen, main.lbl2, main.lbl4, scanSetup) {
    wireEvents();
}

// Which handler serves which control event.
void MainWindow::wireEvents() {
    main.drvBox.onChange = [this] { drvBox_Change(); };
    main.dirBox.onChange = [this] { dirBox_Change(); };
    main.dirBox.onKeyPress = [this](int& key) { dirBox_KeyPress(key); };
    // A double click opens a directory as Enter does, under the error prompt.
    main.dirBox.guard = [this](const std::function<void()>& change) {
        core::Steps step(host_);
        step(change);
    };
    main.filBox.onDblClick = [this] { filBox_DblClick(); };
    main.txtFile.onChange = [this] { txtFile_Change(); };
    main.cmdScan.onClick = [this] { cmdScan_Click(); };
    main.cmdCustom.onClick = [this] { cmdCustom_Click(); };
    main.cmdPlay.onClick = [this] { cmdPlay_Click(); };
    main.cmdInfo.onClick = [this] { cmdInfo_Click(); };
    main.cmdSamp.onClick = [this] { cmdSamp_Click(); };
    main.cmdConvert.onClick = [this] { cmdConvert_Click(); };
    main.menuClick("mnuFileSetup") = [this] { mnuFileSetup_Click(); };
    main.menuClick("mnuFileAbout") = [this] { mnuFileAbout_Click(); };
    main.menuClick("mnuFileExit") = [this] { mnuFileExit_Click(); };
    main.menuClick("mnuHelp") = [this] { mnuHelp_Click(); };
    scanSetup.cmdOK.onClick = [this] { cmdOK_Click(); };
    customRip.cmdExtract.onClick = [this] { cmdExtract_Click(); };
    customRip.cmdCancel.onClick = [this] { cmdCancel_Click(); };
    // Closing a dialog by its control box or Esc only hides it, like its own buttons.
    scanSetup.form.onClose = [this] { scanSetup.form.hide(); };
}

void MainWindow::run() {
    Form_Load();
    screen_.runModal(main.form);
}

void MainWindow::Form_Load() {
    screen_.displaySettings[16] = 1;
    {
        // A starting directory that cannot be listed is asked about like any directory change;
        // ignored, it shows without its contents.
        core::Steps step(host_);
        step([&] { main.dirBox.setPath(workingDirectory_); });
    }
    // Called directly, so the file list, pattern and label are filled at the start even when an
    // error on the directory was ignored.
    dirBox_Change();
    // Without the file the table stays empty, and playFile warns about that when something is
    // played.
    if (!os::isOrdinaryFile(os::joinPath(workingDirectory_, kConfigName))) return;
    LoadPlayerTable();
}

void MainWindow::LoadPlayerTable() {
    const std::string path = os::joinPath(workingDirectory_, kConfigName);
    try {
        // The qualifier is needed: inside the class the member of the same name hides the free
        // function.
        app::LoadPlayerTable(channels_, path, players);
    } catch (const os::Error& e) {
        channels_.closeAll();
        std::string report = std::string(kConfigName) + ": " + e.what();
        // The usual cause on Linux: the reading rule wants CR LF and an editor wrote LF.
        std::ifstream in(path, std::ios::binary);
        // If the file cannot be opened here, the bytes are empty, the check returns false and the
        // first error is reported unchanged.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (endsLinesWithLfAlone(bytes)) report += " (its lines end in LF alone; rows need CR LF)";
        throw StartupError(report);
    }
}

void MainWindow::drvBox_Change() {
    core::Steps step(host_);
    step([&] { main.dirBox.changeToDrive(main.drvBox.drive()); });
}

void MainWindow::dirBox_Change() {
    main.filBox.setPath(main.dirBox.path());
    main.txtFile.setText("*.*");
    main.lblDir.setCaption("D&irectory: " + main.dirBox.path());
}

void MainWindow::dirBox_KeyPress(int& keyAscii) {
    if (keyAscii != 13) return;
    // Under the error prompt, as the drive change: a directory that cannot be read or has
    // vanished is asked about, and Ignore stays in the directory shown before.
    core::Steps step(host_);
    const std::string target = main.dirBox.list(main.dirBox.listIndex());
    step([&] { main.dirBox.setPath(target); });
}

void MainWindow::txtFile_Change() {
    main.filBox.setPattern(main.txtFile.text());
}

// With nothing selected this yields just the directory, so handlers check the file name first;
// cmdExtract_Click relies on the check cmdCustom_Click made before opening the dialog.
std::string MainWindow::selectedFilePath() const {
    return os::joinPath(main.filBox.path(), main.filBox.fileName());
}

void MainWindow::filBox_DblClick() {
    cmdPlay_Click();
}

// No check for a selection here: an empty name has no dot, so playFile finds no player and runs
// nothing.
void MainWindow::cmdPlay_Click() {
    playFile(host_, players, main.filBox.path(), main.filBox.fileName());
}

void MainWindow::cmdScan_Click() {
    if (main.filBox.fileName().empty()) return;
    scan::ScanAndExtract(host_, channels_, selectedFilePath(), found);
}

void MainWindow::cmdCustom_Click() {
    if (main.filBox.fileName().empty()) return;
    screen_.runModal(customRip.form);
}

void MainWindow::cmdInfo_Click() {
    if (main.filBox.fileName().empty()) return;
    info::showInformation(host_, channels_, selectedFilePath(), titleBuffer);
}

void MainWindow::cmdSamp_Click() {
    placeholderFeature(host_);
}
void MainWindow::cmdConvert_Click() {
    placeholderFeature(host_);
}
void MainWindow::mnuFileSetup_Click() {
    screen_.runModal(scanSetup.form);
}
void MainWindow::mnuFileAbout_Click() {
    showAbout(host_);
}
// Hiding the main form ends its modal loop, so run() returns.
void MainWindow::mnuFileExit_Click() {
    main.form.hide();
}
void MainWindow::mnuHelp_Click() {
    showHelp(host_);
}

// Nothing has to be applied: AppHost::scanOptions reads the check boxes afresh on each call, so
// closing with Esc keeps the changes too.
void MainWindow::cmdOK_Click() {
    scanSetup.form.hide();
}

void MainWindow::cmdExtract_Click() {
    const rip::After after =
        rip::customRip(host_, channels_, customRip.txtFile.text(), customRip.txtStart.text(),
                       customRip.txtEnd.text(), selectedFilePath());
    if (after == rip::After::Hide) customRip.form.hide();
}

void MainWindow::cmdCancel_Click() {
    customRip.form.hide();
}

}  // namespace app
