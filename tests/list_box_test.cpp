// A single list box on a small part of the screen: keys that move and page, the wheel that
// scrolls without moving the highlight, the scroll bar's thumb, and the mouse.
#include "tui/list_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cells.hpp"

namespace {

using testing_support::drawn;
using testing_support::regionRows;
using tui::Event;
using tui::Key;
using tui::MouseAction;
using tui::Rect;

// Seven rows: a border above and below five entries.
constexpr Rect kAt{1, 2, 7, 12};

// A list box whose entry i reads "item" followed by 100 + i, so an expected text gives its index
// at once: "item115" is entry 15.
class Names : public tui::ListBox {
  public:
    explicit Names(int count) : ListBox("lst", kAt, 0) {
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(count));
        // Counting from 100 keeps the names at seven characters, the width that firstShown() cuts
        // out of the drawn row.
        for (int i = 0; i < count; ++i) names.push_back("item" + std::to_string(100 + i));
        setItems(std::move(names), 0);
    }
    // Counts the calls, so a test can tell a plain highlight from an activation.
    void activated() override { ++activations; }
    // The first entry shown and the row of the scroll bar's thumb (-1: no scroll bar).
    [[nodiscard]] std::string firstShown() const {
        return regionRows(drawn(*this, kAt, true), Rect{kAt.row + 1, kAt.col + 1, 1, 7}).front();
    }
    [[nodiscard]] int thumbRow() const {
        const tui::ScreenBuffer b = drawn(*this, kAt, true);
        // The scroll bar shares the right border, column 2 + 12 - 1 = 13. The result counts from
        // the box's top row: 0 is the border, 1 the up arrow, 2 to 4 the track.
        for (int r = kAt.row; r < kAt.row + kAt.height; ++r)
            if (b.at(r, kAt.col + kAt.width - 1).ch == U'■') return r - kAt.row;
        return -1;
    }
    int activations = 0;
};

TEST(ListBox, KeysMoveAndPageTheHighlightAndKeepItInView) {
    Names list(20);
    struct Step {
        Key key;
        int index;
        const char* first;
    };
    // The steps build on one another. A page moves the highlight by five and the view follows just
    // far enough: from 0, PageDown gives 5, and five rows ending at entry 5 start at entry 1.
    // Going up, the highlight becomes the first row instead: 11 - 5 = 6 shows item106.
    const Step kSteps[] = {
        {Key::Up, 0, "item100"},        {Key::PageDown, 5, "item101"},
        {Key::PageDown, 10, "item106"}, {Key::Down, 11, "item107"},
        {Key::PageUp, 6, "item106"},    {Key::PageUp, 1, "item101"},
        {Key::PageUp, 0, "item100"},    {Key::End, 19, "item115"},
        {Key::Down, 19, "item115"},     {Key::PageDown, 19, "item115"},
        {Key::Home, 0, "item100"},
    };
    for (const Step& s : kSteps) {
        // The key counts as handled even where the highlight cannot move, as with Up on entry 0.
        EXPECT_TRUE(list.key(Event::of(s.key)));
        EXPECT_EQ(list.listIndex(), s.index) << "key " << static_cast<int>(s.key);
        EXPECT_EQ(list.firstShown(), s.first) << "key " << static_cast<int>(s.key);
    }
}

TEST(ListBox, TheWheelScrollsThreeEntriesAndLeavesTheHighlight) {
    Names list(20);
    list.setListIndex(2);
    // The last two arguments are the row and column within the box; the position inside the event
    // plays no part here.
    const auto wheel = [&](MouseAction a) { list.mouse(Event::click(0, 0, a), 3, 3); };
    wheel(MouseAction::WheelDown);
    EXPECT_EQ(list.firstShown(), "item103");
    EXPECT_EQ(list.listIndex(), 2);
    // Eleven notches would reach entry 33; the view stops at 20 - 5 = 15.
    for (int i = 0; i < 10; ++i) wheel(MouseAction::WheelDown);
    EXPECT_EQ(list.firstShown(), "item115") << "stops where the last entry is at the bottom";
    // The surplus notches were not stored up: one notch back gives 15 - 3 = 12 at once.
    wheel(MouseAction::WheelUp);
    EXPECT_EQ(list.firstShown(), "item112");
    for (int i = 0; i < 10; ++i) wheel(MouseAction::WheelUp);
    EXPECT_EQ(list.firstShown(), "item100");
}

TEST(ListBox, TheThumbShowsWhereTheShownPartLies) {
    Names list(20);  // 15 places for the first entry; the track has three cells
    // PageUp after End puts the highlight and the first row on entry 14, one short of the last
    // place, and the thumb is already off the bottom cell.
    const struct {
        Key key;
        int thumb;
    } kSteps[] = {{Key::Home, 2}, {Key::End, 4}, {Key::PageUp, 3}, {Key::Home, 2}};
    for (const auto& s : kSteps) {
        list.key(Event::of(s.key));
        EXPECT_EQ(list.thumbRow(), s.thumb) << "first shown " << list.firstShown();
    }
    const tui::ScreenBuffer b = drawn(list, kAt, true);
    const int right = kAt.col + kAt.width - 1;
    EXPECT_EQ(b.at(kAt.row + 1, right).ch, U'↑');
    EXPECT_EQ(b.at(kAt.row + kAt.height - 2, right).ch, U'↓');
    EXPECT_EQ(Names(5).thumbRow(), -1) << "a list that fits has no scroll bar";
}

TEST(ListBox, AClickHighlightsAndADoubleClickActivates) {
    Names list(20);
    list.key(Event::of(Key::PageDown));                        // shows item101 to item105
    // Row 2 of the box is the second entry row, so with item101 on top the click lands on index 1
    // + 1 = 2.
    list.mouse(Event::click(0, 0, MouseAction::Press), 2, 4);  // the second entry shown
    EXPECT_EQ(list.listIndex(), 2);
    EXPECT_EQ(list.activations, 0);
    list.mouse(Event::click(0, 0, MouseAction::DoubleClick), 3, 4);
    EXPECT_EQ(list.listIndex(), 3);
    EXPECT_EQ(list.activations, 1);
    list.mouse(Event::click(0, 0, MouseAction::Press), 0, 4);  // the border
    list.mouse(Event::click(0, 0, MouseAction::Press), 6, 4);
    EXPECT_EQ(list.listIndex(), 3);
    list.key(Event::of(Key::Enter));
    EXPECT_EQ(list.activations, 2);
}

TEST(ListBox, ALetterJumpsToTheNextEntryStartingWithIt) {
    Names list(20);
    // Every entry starts with "i", so the search has to begin behind the highlight or it would
    // stay on entry 0.
    list.key(Event::character(U'i'));
    EXPECT_EQ(list.listIndex(), 1) << "the next one after the highlight";
    list.key(Event::of(Key::End));
    list.key(Event::character(U'I'));
    EXPECT_EQ(list.listIndex(), 0) << "from the last entry it wraps round, without regard to case";
    list.key(Event::character(U'z'));
    EXPECT_EQ(list.listIndex(), 0);
}

TEST(ListBox, TheHighlightKeepsAMarkWithoutTheFocus) {
    Names list(3);
    list.setListIndex(1);
    const tui::ScreenBuffer focused = drawn(list, kAt, true);
    const tui::ScreenBuffer unfocused = drawn(list, kAt, false);
    // Entry 1 is drawn two rows below the top border's row; the mark without focus sits in the
    // left border, outside the entry's text.
    EXPECT_EQ(focused.at(kAt.row + 2, kAt.col + 1).attr, tui::kSelected);
    EXPECT_EQ(unfocused.at(kAt.row + 2, kAt.col + 1).attr, tui::kNormal);
    EXPECT_EQ(unfocused.at(kAt.row + 2, kAt.col).ch, U'►');
}

}  // namespace
