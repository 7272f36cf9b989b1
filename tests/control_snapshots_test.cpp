// Golden screens of a small dialog that see colours as well as glyphs: the active title bar, the
// focused control and the default button, which shows as the one to press while no other
// button has the focus.
#include <gtest/gtest.h>

#include "support/cells.hpp"
#include "support/golden.hpp"
#include "tui/backend/headless_backend.hpp"
#include "tui/basic_controls.hpp"
#include "tui/form.hpp"
#include "tui/screen.hpp"
#include "tui/text_box.hpp"

namespace {

using testing_support::expectGolden;
using testing_support::regionSnapshot;
using tui::Key;
using tui::Rect;

constexpr Rect kDialog{2, 4, 10, 34};

struct Dialog {
    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    tui::Form form{"frmTest", "Snapshot", kDialog};
    tui::TextBox& name = form.add<tui::TextBox>("txtName", Rect{1, 2, 1, 12}, 0, "song.mod");
    tui::CheckBox& keep = form.add<tui::CheckBox>("chkKeep", Rect{3, 2, 1, 14}, 1, "&Keep it", 1);
    tui::Button& ok = form.add<tui::Button>("cmdOK", Rect{5, 2, 3, 10}, 2, "OK");
    tui::Button& cancel = form.add<tui::Button>("cmdCancel", Rect{5, 16, 3, 10}, 3, "&Cancel");

    Dialog() {
        form.defaultButton = &ok;
        form.cancelButton = &cancel;
        cancel.onClick = [this] { form.hide(); };
        form.setFocus(&name);
    }
};

TEST(ControlSnapshots, DefaultButtonAndFocusedTextBox) {
    Dialog d;
    std::string focusOnText, focusOnCancel;
    d.backend.then([&](const tui::ScreenBuffer& s) { focusOnText = regionSnapshot(s, kDialog); })
        .key(Key::Tab)
        .key(Key::Tab)
        .key(Key::Tab)
        .then([&](const tui::ScreenBuffer& s) { focusOnCancel = regionSnapshot(s, kDialog); })
        .key(Key::Escape);
    d.screen.runModal(d.form);
    expectGolden("dialog_focus_text.txt", focusOnText);
    expectGolden("dialog_focus_cancel.txt", focusOnCancel);
}

TEST(ControlSnapshots, TheTitleBarIsLitOnlyOnTheActiveForm) {
    Dialog d;
    tui::Form over("frmOver", "Over", Rect{8, 20, 6, 20});
    auto& close = over.add<tui::Button>("cmdClose", Rect{1, 2, 1, 10}, 0, "Close");
    close.onClick = [&] { over.hide(); };
    over.defaultButton = &close;
    d.ok.onClick = [&] { d.screen.runModal(over); };
    d.screen.displaySettings[16] = 1;  // the main window's blue title bar
    tui::ScreenBuffer both, alone;
    d.backend
        .key(Key::Enter)  // OK shows the second form
        .then([&](const tui::ScreenBuffer& s) { both = s; })
        .key(Key::Enter)  // which closes
        .then([&](const tui::ScreenBuffer& s) { alone = s; })
        .key(Key::Escape);
    d.screen.runModal(d.form);
    const tui::Attr lit{tui::Color::White, tui::Color::Blue};
    EXPECT_EQ(both.at(kDialog.row, kDialog.col + 10).attr, tui::kNormal) << "covered: unlit";
    EXPECT_EQ(both.at(8, 30).attr, lit) << "the form on top";
    EXPECT_EQ(alone.at(kDialog.row, kDialog.col + 10).attr, lit) << "on top again";
    EXPECT_TRUE(d.backend.empty());
}

}  // namespace
