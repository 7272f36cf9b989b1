// A single text box on a small part of the screen: the visible part of a long text follows the
// cursor, and the keyboard's Insert state decides between inserting and overwriting.
#include "tui/text_box.hpp"

#include <gtest/gtest.h>

#include "support/cells.hpp"
#include "tui/backend/headless_backend.hpp"
#include "tui/form.hpp"
#include "tui/screen.hpp"

namespace {

using testing_support::drawn;
using testing_support::regionRows;
using tui::Event;
using tui::Key;
using tui::Rect;

// A one-line box six cells wide at row 2, column 3.
constexpr Rect kAt{2, 3, 1, 6};

TEST(TextBox, TheVisiblePartFollowsTheCursor) {
    tui::TextBox box("txt", kAt, 0, "abcdefghij");
    box.focusChanged(true);  // the cursor goes to the end
    struct Step {
        Key key;
        int times;
        const char* text;
        int cursorCol;
    };
    const Step kSteps[] = {
        {Key::None, 0, "ghij__", 7},   // the end and one free cell for typing
        {Key::Home, 1, "abcdef", 3},   // back to the start
        {Key::Right, 4, "abcdef", 7},  // inside the shown part: no scrolling
        {Key::Right, 1, "bcdefg", 7},  // one past it: one cell on
        {Key::End, 1, "ghij__", 7},
        {Key::Left, 5, "fghij_", 3},  // before the shown part: it starts at the cursor
        {Key::Left, 5, "abcdef", 3},
        {Key::Left, 1, "abcdef", 3},  // nothing before the start
    };
    for (const Step& s : kSteps) {
        for (int i = 0; i < s.times; ++i) EXPECT_TRUE(box.key(Event::of(s.key)));
        const tui::ScreenBuffer b = drawn(box, kAt, true);
        EXPECT_EQ(regionRows(b, kAt).front(), s.text)
            << "after " << s.times << " x key " << static_cast<int>(s.key);
        EXPECT_TRUE(b.cursorVisible);
        EXPECT_EQ(b.cursorRow, kAt.row);
        EXPECT_EQ(b.cursorCol, s.cursorCol) << s.text;
    }
}

TEST(TextBox, AnUnfocusedBoxShowsNoCursorAndABorderedOneKeepsItsLineInside) {
    tui::TextBox box("txt", kAt, 0, "abc");
    EXPECT_FALSE(drawn(box, kAt, false).cursorVisible);
    const Rect bordered{0, 0, 3, 8};
    tui::TextBox framed("txt", bordered, 0, "abcdefghij");
    framed.focusChanged(true);
    EXPECT_EQ(regionRows(drawn(framed, bordered, true), bordered),
              (std::vector<std::string>{"┌──────┐", "│ghij  │", "└──────┘"}));
}

// Text boxes on two forms of one screen, as the main window and Custom Rip have.
struct TwoForms {
    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    tui::Form first{"frmA", "A", Rect{0, 0, 10, 40}};
    tui::Form second{"frmB", "B", Rect{0, 0, 10, 40}};
    tui::TextBox& a = first.add<tui::TextBox>("txtA", Rect{1, 1, 1, 20}, 0, "abcdef");
    tui::TextBox& b = second.add<tui::TextBox>("txtB", Rect{1, 1, 1, 20}, 0, "123456");

    TwoForms() {
        first.setFocus(&a);
        second.setFocus(&b);
    }
    void type(tui::Form& f, std::string_view text) {
        for (char c : text) f.handle(Event::character(static_cast<unsigned char>(c)), screen);
    }
};

TEST(TextBox, InsertSwitchesToOverwriteForEveryBoxOfTheScreen) {
    TwoForms t;
    t.first.handle(Event::of(Key::Home), t.screen);
    t.type(t.first, "XY");
    EXPECT_EQ(t.a.text(), "XYabcdef") << "insert mode at start";

    t.first.handle(Event::of(Key::Insert), t.screen);
    EXPECT_FALSE(t.screen.insertMode());
    t.screen.present();
    EXPECT_FALSE(t.backend.insertCursor()) << "the cursor shows overwrite";
    t.type(t.first, "12");
    EXPECT_EQ(t.a.text(), "XY12cdef");
    t.first.handle(Event::of(Key::End), t.screen);
    t.type(t.first, "Z");
    EXPECT_EQ(t.a.text(), "XY12cdefZ") << "past the end, overwrite appends";

    // The other form's box types over its text too: the state is the keyboard's.
    t.second.handle(Event::of(Key::Home), t.screen);
    t.type(t.second, "ab");
    EXPECT_EQ(t.b.text(), "ab3456");

    t.second.handle(Event::of(Key::Insert), t.screen);
    EXPECT_TRUE(t.screen.insertMode());
    t.screen.present();
    EXPECT_TRUE(t.backend.insertCursor());
    t.type(t.second, "c");
    EXPECT_EQ(t.b.text(), "abc3456");
}

TEST(TextBox, EditingKeysRaiseChangeAndMovingKeysDoNot) {
    tui::TextBox box("txt", kAt, 0, "abc");
    int changes = 0;
    box.onChange = [&] { ++changes; };
    box.focusChanged(true);
    box.key(Event::of(Key::Left));
    box.key(Event::of(Key::Home));
    EXPECT_EQ(changes, 0);
    box.key(Event::of(Key::Delete));     // "bc"
    box.key(Event::of(Key::Backspace));  // at the start: nothing to remove
    box.key(Event::of(Key::End));
    box.key(Event::of(Key::Delete));     // at the end: nothing to remove
    box.key(Event::of(Key::Backspace));  // "b"
    EXPECT_EQ(box.text(), "b");
    EXPECT_EQ(changes, 2);
    box.setText("new");
    EXPECT_EQ(changes, 3) << "setting the text raises Change as typing does";
}

}  // namespace
