// The running program's Host: the progress and status labels, the scan options from the Scan
// Setup check boxes, and the terminal handed to a command and taken back.
#include "app/app_host.hpp"

#include <gtest/gtest.h>

#include "forms/scan_setup_form.hpp"
#include "support/temp_dir.hpp"
#include "tui/backend/headless_backend.hpp"

namespace {

using core::ScanOption;

// A host bound to two loose labels and a Scan Setup form.
struct Bound {
    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    tui::Label progress{"lbl2", tui::Rect{0, 0, 1, 40}, 0, ""};
    tui::Label status{"lbl4", tui::Rect{1, 0, 1, 40}, 1, ""};
    forms::ScanSetupForm setup;
    app::AppHost host{screen, progress, status, setup};
};

TEST(AppHost, SetsTheLabelsItIsBoundTo) {
    tui::HeadlessBackend backend;
    tui::Screen screen(backend);
    tui::Form main("frmQuellmox", "Glintharbor", tui::Rect{0, 0, 25, 80});
    auto& progress = main.add<tui::Label>("lbl2", tui::Rect{17, 2, 1, 36}, 14, "");
    auto& status = main.add<tui::Label>("lbl4", tui::Rect{19, 2, 1, 36}, 15, "(none)");
    forms::ScanSetupForm setup;
    app::AppHost host(screen, progress, status, setup);

    host.setStatusText("Done");
    host.setStatusText("Extracting MOD #2...");
    host.setProgressText("50%");
    EXPECT_EQ(status.caption(), "Extracting MOD #2...");
    EXPECT_EQ(progress.caption(), "50%");
}

TEST(AppHost, ScanOptionsAreTheBoxesWithAValueOfOne) {
    Bound b;
    app::AppHost& host = b.host;
    forms::ScanSetupForm& setup = b.setup;
    EXPECT_EQ(host.scanOptions(), core::ScanOptions::all());

    // Each box drives its own option; a grayed box (Value 2) counts as off.
    const struct {
        const char* box;
        ScanOption option;
    } kCases[] = {
        {"chkMOD4", ScanOption::Mod4},      {"chkMOD6", ScanOption::Mod6},
        {"chkMOD8", ScanOption::Mod8},      {"chkS3M", ScanOption::S3m},
        {"chkSTM1", ScanOption::Stm},       {"chkSTM2", ScanOption::ConvertedStm},
        {"chk669T", ScanOption::Titled669}, {"chk669UT", ScanOption::Untitled669},
        {"chkMTM", ScanOption::Mtm},        {"chkFAR", ScanOption::Far},
        {"chkULT", ScanOption::Ult},        {"chkAMF", ScanOption::Amf},
        {"chkPSM", ScanOption::Psm},
    };
    for (const auto& c : kCases) {
        for (int value : {0, 2}) {
            setup.form.get<tui::CheckBox>(c.box).setValue(value);
            EXPECT_EQ(host.scanOptions(), core::ScanOptions::all().set(c.option, false))
                << c.box << " = " << value;
        }
        setup.form.get<tui::CheckBox>(c.box).setValue(1);
    }
    EXPECT_EQ(host.scanOptions(), core::ScanOptions::all());
}

TEST(AppHost, HandsTheTerminalOverForACommand) {
    Bound b;
    app::AppHost& host = b.host;

    // The keyboard's overwrite state survives a player; the screen is redrawn afterwards.
    testing_support::TempDir dir;
    b.screen.setInsertMode(false);
    host.runCommand("echo ran > \"$1\"", dir.file("ran"));
    EXPECT_EQ(testing_support::readFile(dir.file("ran")), "ran\n");
    EXPECT_EQ(b.backend.suspends(), 1);
    EXPECT_FALSE(b.backend.insertCursor());
    EXPECT_FALSE(b.screen.insertMode());
}

}  // namespace
