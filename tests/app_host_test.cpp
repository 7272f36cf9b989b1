// The running program's Host: labels by name, check boxes by name without regard to case, and
// the terminal handed to a command and taken back.
#include "app/app_host.hpp"

#include <gtest/gtest.h>

#include "forms/scan_setup_form.hpp"
#include "support/temp_dir.hpp"
#include "tui/backend/headless_backend.hpp"
#include "tui/text_box.hpp"

namespace {

TEST(AppHost, ReachesControlsByNameAndHandsTheTerminalOver) {
    tui::HeadlessBackend backend;
    tui::Screen screen(backend);
    tui::Form main("frmQuellmox", "Glintharbor", tui::Rect{0, 0, 25, 80});
    auto& status = main.add<tui::Label>("lbl4", tui::Rect{19, 2, 1, 36}, 15, "(none)");
    forms::ScanSetupForm setup;
    setup.form.get<tui::CheckBox>("chkFAR").setValue(0);
    app::AppHost host(screen, {&main, &setup.form});

    host.setCaption("frmQuellmox", "lbl4", "Done");
    host.setCaption("frmQuellmox", "lbl4", "Extracting MOD #2...");
    EXPECT_EQ(status.caption(), "Extracting MOD #2...");
    EXPECT_EQ(host.value("frmQuellmoxScan", "CHKFAR"), 0);
    EXPECT_EQ(host.value("frmQuellmoxScan", "CHKMOD4"), 1);

    // The keyboard's overwrite state survives a player; the screen is redrawn afterwards.
    testing_support::TempDir dir;
    tui::TextBox::insertMode = false;
    host.runCommand("echo ran > '" + dir.file("ran") + "'");
    EXPECT_EQ(testing_support::readFile(dir.file("ran")), "ran\n");
    EXPECT_EQ(backend.suspends(), 1);
    EXPECT_FALSE(backend.insertCursor());
    EXPECT_FALSE(tui::TextBox::insertMode);
    tui::TextBox::insertMode = true;
}

}  // namespace
