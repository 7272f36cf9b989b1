// A form's menu bar by keyboard: F10 and Alt open it, arrows move between titles and items, Esc
// and F10 close it, and a choice runs once the menu has closed. While open it takes every key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cells.hpp"
#include "tui/backend/headless_backend.hpp"
#include "tui/form.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"
#include "tui/text_box.hpp"

namespace {

using testing_support::regionRows;
using tui::Event;
using tui::Key;
using tui::Rect;

struct MenuForm {
    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    tui::Form form{"frm", "Menus", Rect{0, 0, 12, 40}};
    tui::TextBox& text = form.add<tui::TextBox>("txt", Rect{3, 2, 1, 10}, 0, "");
    std::vector<std::string> ran;

    MenuForm() {
        form.menuBar.emplace();
        const auto item = [this](const char* name) {
            return [this, name] {
                // A choice runs with the menu closed.
                ran.push_back(std::string(name) + (form.menuBar->isOpen() ? " (open)" : ""));
            };
        };
        form.menuBar->titles = {
            {"mnuFile",
             "&File",
             {{"mnuSetup", "&Scan Setup", item("setup")},
              {"mnuSep", "-", {}},
              {"mnuAbout", "&About", item("about")},
              {"mnuExit", "E&xit", item("exit")}},
             {}},
            {"mnuHelp", "&Help", {}, item("help")},
        };
        form.setFocus(&text);
    }
    void press(Key k) { form.handle(Event::of(k), screen); }
    // The form drawn as the active one; the rows of its menu bar and below, from column 1.
    std::vector<std::string> rows(int count) {
        shown.clear();
        tui::Painter p(shown, Rect{0, 0, tui::ScreenBuffer::kRows, tui::ScreenBuffer::kCols});
        form.draw(p, true, tui::kSelectedAccess);
        return regionRows(shown, Rect{1, 1, count, 20});
    }
    tui::ScreenBuffer shown;
};

TEST(MenuBar, F10OpensTheFirstTitleAndArrowsWalkTitlesAndItems) {
    MenuForm m;
    m.press(Key::F10);
    ASSERT_TRUE(m.form.menuBar->isOpen());
    EXPECT_EQ(m.rows(6), (std::vector<std::string>{
                             "  File  Help        ",
                             "┌────────────┐      ",
                             "│ Scan Setup │      ",
                             "├────────────┤      ",
                             "│ About      │      ",
                             "│ Exit       │      ",
                         }));
    const tui::ScreenBuffer& b = m.shown;
    EXPECT_EQ(b.at(1, 3).attr, tui::kSelectedAccess) << "the open title, its access key";
    EXPECT_EQ(b.at(1, 4).attr, tui::kSelected);
    EXPECT_EQ(b.at(1, 9).attr, tui::kAccess) << "the other title";
    EXPECT_EQ(b.at(3, 2).attr, tui::kSelected) << "the first item is highlighted";
    EXPECT_EQ(b.at(3, 3).attr, tui::kSelectedAccess);
    EXPECT_EQ(b.at(5, 2).attr, tui::kNormal);

    m.press(Key::Down);  // over the separator
    (void)m.rows(6);
    EXPECT_EQ(m.shown.at(5, 2).attr, tui::kSelected);
    EXPECT_EQ(m.shown.at(3, 2).attr, tui::kNormal);
    m.press(Key::Down);
    m.press(Key::Down);  // round to the first
    m.press(Key::Up);    // and back round to the last
    m.press(Key::Enter);
    EXPECT_FALSE(m.form.menuBar->isOpen());
    EXPECT_EQ(m.ran, std::vector<std::string>{"exit"});
}

TEST(MenuBar, RightAndLeftGoRoundTheTitlesAndATitleWithoutItemsRunsOnEnter) {
    MenuForm m;
    m.press(Key::F10);
    m.press(Key::Right);
    EXPECT_EQ(m.rows(3), (std::vector<std::string>{
                             "  File  Help        ",
                             "                    ",
                             "                    ",
                         }))
        << "Help has no drop-down";
    EXPECT_EQ(m.shown.at(1, 9).attr, tui::kSelectedAccess);
    EXPECT_EQ(m.shown.at(1, 3).attr, tui::kAccess);
    m.press(Key::Right);  // round to File
    m.press(Key::Left);   // round to Help
    m.press(Key::Left);   // File
    m.press(Key::Left);   // Help
    m.press(Key::Enter);
    EXPECT_EQ(m.ran, std::vector<std::string>{"help"});
}

TEST(MenuBar, EscAndF10CloseWithoutChoosing) {
    for (Key close : {Key::Escape, Key::F10}) {
        MenuForm m;
        m.press(Key::F10);
        m.press(Key::Down);
        m.press(close);
        EXPECT_FALSE(m.form.menuBar->isOpen());
        EXPECT_TRUE(m.ran.empty());
        EXPECT_EQ(m.rows(2)[1], "                    ") << "the drop-down is gone";
    }
}

TEST(MenuBar, WhileOpenItTakesEveryKeyAndLettersChooseItems) {
    MenuForm m;
    m.form.handle(Event::altKey('f'), m.screen);
    ASSERT_TRUE(m.form.menuBar->isOpen());
    m.form.handle(Event::character(U'q'), m.screen);  // no item has it
    m.press(Key::Tab);
    EXPECT_EQ(m.text.text(), "") << "nothing reached the text box";
    EXPECT_TRUE(m.form.menuBar->isOpen());
    m.form.handle(Event::character(U'a'), m.screen);
    EXPECT_EQ(m.ran, std::vector<std::string>{"about"});

    m.form.handle(Event::altKey('f'), m.screen);
    m.form.handle(Event::altKey('h'), m.screen);  // another title's Alt key: Help runs at once
    EXPECT_EQ(m.ran, (std::vector<std::string>{"about", "help"}));
    m.form.handle(Event::altKey('h'), m.screen);  // closed: Help runs at once too
    EXPECT_EQ(m.ran, (std::vector<std::string>{"about", "help", "help"}));
    m.form.handle(Event::character(U'k'), m.screen);
    EXPECT_EQ(m.text.text(), "k") << "closed, keys reach the form again";
}

TEST(MenuBar, TheMouseOpensChoosesAndClosesOutside) {
    MenuForm m;
    m.form.handle(Event::click(1, 3), m.screen);  // "File"
    ASSERT_TRUE(m.form.menuBar->isOpen());
    m.form.handle(Event::click(4, 5), m.screen);  // the separator: stays open
    EXPECT_TRUE(m.form.menuBar->isOpen());
    m.form.handle(Event::click(5, 5), m.screen);  // "About"
    EXPECT_EQ(m.ran, std::vector<std::string>{"about"});
    m.form.handle(Event::click(1, 3), m.screen);
    m.form.handle(Event::click(10, 30), m.screen);  // elsewhere
    EXPECT_FALSE(m.form.menuBar->isOpen());
    EXPECT_EQ(m.ran.size(), 1u);
}

}  // namespace
