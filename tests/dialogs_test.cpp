// Message boxes, input boxes and the two dialogs, driven by the headless backend.
#include "tui/dialogs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/main_window.hpp"
#include "support/golden.hpp"
#include "support/temp_dir.hpp"
#include "tui/backend/headless_backend.hpp"

namespace {

using core::Answer;
using core::Buttons;
using tui::Event;
using tui::Key;

// A box runs its own input loop and returns once it is answered, so each test queues the events
// before the call. The screen is built on the backend and therefore has to be declared after it.
struct Boxes : ::testing::Test {
    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    std::string shown;
    // Queues a step that saves the screen as text when its turn comes. It must be queued ahead of
    // the key that closes the box; returning the backend lets that key be chained on.
    tui::HeadlessBackend& capture() {
        return backend.then([this](const tui::ScreenBuffer& s) { shown = s.text(); });
    }
};

// The cases share one backend, so the check that it is empty after each also keeps a leftover key
// from answering the next box. Letters choose a button with or without Alt, and Right moves from
// Abort to Retry.
TEST_F(Boxes, AbortRetryIgnoreAnswersByKeyAndClosingMeansIgnore) {
    struct Case {
        std::vector<Event> keys;
        Answer expected;
    } cases[] = {
        {{Event::of(Key::Enter)}, Answer::Abort},  // Abort is chosen first
        {{Event::character('r')}, Answer::Retry},
        {{Event::altKey('i')}, Answer::Ignore},
        {{Event::of(Key::Right), Event::of(Key::Enter)}, Answer::Retry},
        {{Event::of(Key::Escape)}, Answer::Ignore},
    };
    for (const Case& c : cases) {
        for (const Event& e : c.keys) backend.push(e);
        EXPECT_EQ(tui::messageBox(screen, "Disk full", "Error", Buttons::AbortRetryIgnore),
                  c.expected);
        EXPECT_TRUE(backend.empty());
    }
}

// A CR LF pair counts as one line break, and the CR must not reach the screen. The title keeps its
// outer blanks.
TEST_F(Boxes, MessageShowsEachCrLfLineAndTheTitle) {
    capture().key(Key::Escape);
    EXPECT_EQ(tui::messageBox(screen, "Size: 12\r\nType: ?", " /tmp/a b ", Buttons::OK),
              Answer::OK);
    EXPECT_NE(shown.find("Size: 12"), std::string::npos);
    EXPECT_NE(shown.find("Type: ?"), std::string::npos);
    EXPECT_EQ(shown.find("Size: 12\r"), std::string::npos);
    EXPECT_NE(shown.find(" /tmp/a b "), std::string::npos);
    EXPECT_NE(shown.find("OK"), std::string::npos);
}

TEST_F(Boxes, ZeroAndControlBytesAreDrawnAsGlyphsNeverRaw) {
    capture().key(Key::Enter);
    // The length of 6 is given because the zero byte would otherwise end the string after the A.
    // That byte is drawn as a blank and the three others as "•", "■" and "←".
    tui::messageBox(screen, std::string("A\0B\x07\xFE\x1B", 6), "", Buttons::OK);
    EXPECT_NE(shown.find("A B•■←"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1B'), std::string::npos);
}

TEST_F(Boxes, LongTextWrapsAtBlanks) {
    const std::string text =
        "To play a file: choose the proper drive, directory, and file; and choose Play or "
        "double click on the file.";
    const auto lines = tui::wrapText(text + "\r\nsecond", 40);
    ASSERT_EQ(lines.size(), 4u);
    // This line is exactly 40 characters long: a line may fill the whole width. The blank at which
    // it was broken is dropped, so joining the first three lines with single blanks restores the
    // text.
    EXPECT_EQ(lines[0], "To play a file: choose the proper drive,");
    EXPECT_EQ(lines[0] + " " + lines[1] + " " + lines[2], text);
    for (const auto& l : lines) EXPECT_LE(l.size(), 40u);
    EXPECT_EQ(lines[3], "second");
}

TEST_F(Boxes, InputBoxReturnsTheTextOnOkAndNothingOnCancel) {
    backend.typeText("song").key(Key::Enter);
    EXPECT_EQ(tui::inputBox(screen, "Enter filename", "Extract MOD"), "song");
    backend.typeText("song").key(Key::Escape);
    EXPECT_EQ(tui::inputBox(screen, "Enter filename", "Extract MOD"), "");
    // Enter presses the button that has the focus, here Cancel, even though it confirmed the text
    // when pressed in the field above.
    backend.typeText("x").key(Key::Tab).key(Key::Tab).key(Key::Enter);  // Tab to Cancel
    EXPECT_EQ(tui::inputBox(screen, "Enter filename", "Extract MOD"), "");
    EXPECT_TRUE(backend.empty());
}

// The dialogs' snapshots show no path, so each test has a directory of its own.
struct DialogForms : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the directory exists before its
    // path is read, and the window goes before the screen it refers to and before the directory is
    // removed.
    testing_support::TempDir temp;
    const std::string dir = temp.path().string();
    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    app::MainWindow window{screen, dir, {"/"}};
};

TEST_F(DialogForms, ScanSetupLayoutAndOptionsKeepTheirStateWhenReopened) {
    window.Form_Load();
    tui::ScreenBuffer first;
    // Toggle the second box (6-channel) off with Space, close with Enter (OK is the default).
    backend.then([&](const tui::ScreenBuffer& s) { first = s; })
        .key(Key::Tab)
        .push(Event::character(' '))
        .key(Key::Enter);
    // Returns only after the queued Enter has closed the dialog. The boxes are then read from the
    // form, which the window keeps between openings.
    window.mnuFileSetup_Click();
    testing_support::expectGolden("scan_setup.txt", first.text());
    auto& setup = window.scanSetup.form;
    EXPECT_EQ(setup.get<tui::CheckBox>("CHKMOD6").value(), 0);
    EXPECT_EQ(setup.get<tui::CheckBox>("chkmod4").value(), 1);

    // The second opening has to show the box as it was left, and leaving with Escape must not
    // change it either.
    std::string again;
    backend.then([&](const tui::ScreenBuffer& s) { again = s.text(); }).key(Key::Escape);
    window.mnuFileSetup_Click();
    EXPECT_NE(again.find("[ ] 6-channel MODs: \"6CHN\""), std::string::npos);
    EXPECT_NE(again.find("[X] FARs: \"FAR■\""), std::string::npos);
    EXPECT_EQ(setup.get<tui::CheckBox>("CHKMOD6").value(), 0);
}

TEST_F(DialogForms, CustomRipLayoutAndFieldsKeepTheirText) {
    window.Form_Load();
    // The temporary stream closes at the end of the statement, so all ten bytes are on disk before
    // the list is pointed at the directory and its first entry is selected.
    std::ofstream(dir + "/a.bin") << "0123456789";
    window.main.filBox.setPath(dir);
    window.main.filBox.setListIndex(0);
    tui::ScreenBuffer first;
    // The name goes into the file field, which has the focus at the start; Alt+S moves to the
    // start field for the "2". Escape then cancels, yet both fields keep what was typed.
    backend.then([&](const tui::ScreenBuffer& s) { first = s; })
        .typeText("out.bin")
        .alt('s')
        .typeText("2")
        .key(Key::Escape);
    window.cmdCustom_Click();
    testing_support::expectGolden("custom_rip.txt", first.text());
    EXPECT_EQ(window.customRip.txtFile.text(), "out.bin");
    EXPECT_EQ(window.customRip.txtStart.text(), "2");
    EXPECT_EQ(window.main.lbl4.caption(), "(none)") << "Cancel changes nothing";
}

// A file name is typed before the click, so that an extraction started by mistake would have a
// file to create. Afterwards the form is hidden but its text is still there.
TEST_F(DialogForms, CustomRipControlBoxClosesTheDialogAsEscDoes) {
    window.Form_Load();
    std::ofstream(dir + "/a.bin") << "0123456789";
    window.main.filBox.setPath(dir);
    window.main.filBox.setListIndex(0);
    // The click below is given in screen cells, so it is worked out from the dialog's own place:
    // the three cells of the box are at offsets 1 to 3, and 2 is the middle one.
    const tui::Rect dialog = window.customRip.form.rect;
    std::string shown;
    // The control box "[≡]" sits on the title row, one cell in from the left edge.
    backend.typeText("kept.bin")
        .then([&](const tui::ScreenBuffer& s) { shown = s.text(); })
        .push(Event::click(dialog.row, dialog.col + 2));
    window.cmdCustom_Click();  // a click that did nothing would leave the loop without input
    EXPECT_NE(shown.find("Custom Rip"), std::string::npos);
    EXPECT_FALSE(window.customRip.form.visible);
    EXPECT_TRUE(backend.empty());
    EXPECT_EQ(window.customRip.txtFile.text(), "kept.bin");
    EXPECT_FALSE(std::filesystem::exists(dir + "/kept.bin")) << "closing extracts nothing";
    EXPECT_EQ(window.main.lbl4.caption(), "(none)");
}

}  // namespace
