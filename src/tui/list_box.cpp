/*
 * Shows a scrolling list in a box and moves its highlight by keys, typed letters and the mouse.
 * index_ is the highlighted entry and top_ the first one in view; changes to the highlight end in
 * scrollToIndex(), which brings it into view, while the wheel moves top_ alone. Derived lists fill
 * it through setItems() and learn of a choice through activated().
 */
#include "tui/list_box.hpp"

#include <algorithm>
#include <cctype>

namespace tui {

// The index is taken as it is, without the clamping of setListIndex(), so it must be -1 or a valid
// entry.
void ListBox::setItems(std::vector<std::string> display, int index) {
    items_ = std::move(display);
    index_ = index;
    top_ = 0;
    scrollToIndex();
}

void ListBox::setListIndex(int index) {
    // An empty list gives the range -1 to -1, hence no highlight.
    index_ = std::clamp(index, -1, listCount() - 1);
    scrollToIndex();
}

void ListBox::scrollToIndex() {
    const int rows = visibleRows();
    // Keeps the last page full: 20 entries in 5 rows allow a top_ of at most 15.
    top_ = std::clamp(top_, 0, std::max(0, listCount() - rows));
    if (index_ < 0) return;
    if (index_ < top_) top_ = index_;
    // Scrolls just far enough: with 5 rows, entry 7 gives a top_ of 3, showing entries 3 to 7.
    if (index_ >= top_ + rows) top_ = index_ - rows + 1;
}

void ListBox::draw(Painter& p, Rect at, bool focused) const {
    p.fill(at, U' ', kNormal);
    p.box(at, kNormal);
    const int rows = visibleRows();
    const int width = at.width - 2;
    for (int i = 0; i < rows && top_ + i < listCount(); ++i) {
        const int item = top_ + i;
        const int row = at.row + 1 + i;
        const bool selected = item == index_;
        const Attr a = selected && focused ? kSelected : kNormal;
        if (selected) p.fill(Rect{row, at.col + 1, 1, width}, U' ', a);
        p.text(row, at.col + 1, items_[static_cast<std::size_t>(item)], a, width, Encoding::Utf8);
        if (selected && !focused) {
            // Keep the highlighted entry visible when the list does not have the focus.
            p.put(row, at.col, U'\u25BA', kNormal);
        }
    }
    // The scroll bar replaces the right border, and only when there is something to scroll and
    // room for both arrows.
    if (listCount() > rows && at.height >= 4) {
        const int right = at.col + at.width - 1;
        p.put(at.row + 1, right, cp437Glyph(glyph::kArrowUp), kNormal);
        p.put(at.row + at.height - 2, right, cp437Glyph(glyph::kArrowDown), kNormal);
        for (int r = at.row + 2; r < at.row + at.height - 2; ++r)
            p.put(r, right, cp437Glyph(glyph::kShade), kNormal);
        const int track = at.height - 4;
        if (track > 0) {
            const int maxTop = listCount() - rows;
            // Scaling by track - 1 keeps the thumb on the track. With 30 entries, 10 rows and a
            // track of 8, a top_ of 10 gives 10 * 7 / 20 = 3 and the last top_, 20, gives 7, the
            // bottom cell.
            const int thumb = maxTop > 0 ? top_ * (track - 1) / maxTop : 0;
            p.put(at.row + 2 + thumb, right, cp437Glyph(glyph::kBlock), kNormal);
        }
    }
    // With no highlight the cursor rests on the first row.
    if (focused) p.cursor(at.row + 1 + std::max(0, index_ - top_), at.col + 1);
}

// The cases only propose an entry, which is clamped at the end, so they may run past either end of
// the list.
bool ListBox::key(const Event& e) {
    const int rows = visibleRows();
    int next = index_;
    switch (e.key) {
        case Key::Up:
            next = index_ <= 0 ? 0 : index_ - 1;
            break;
        case Key::Down:
            next = index_ + 1;
            break;
        case Key::PageUp:
            next = std::max(0, index_ - rows);
            break;
        case Key::PageDown:
            next = std::max(0, index_) + rows;
            break;
        case Key::Home:
            next = 0;
            break;
        case Key::End:
            next = listCount() - 1;
            break;
        case Key::Enter:
            if (index_ >= 0) activated();
            // Enter counts as used even without a highlight, so it does not go on to the form's
            // default button.
            return true;
        case Key::Char: {
            if (e.alt || e.ch >= 0x80 || e.ch <= 0x20) return false;
            // Jump to the next entry that begins with the letter typed.
            const int want = std::tolower(static_cast<int>(e.ch));
            for (int k = 1; k <= listCount(); ++k) {
                // Starts after the highlight and tries it last. With 5 entries and index 3, k = 1
                // gives 9 % 5 = 4 and k = 2 gives 0; with no highlight the first try is entry 0.
                const int i = (std::max(index_, -1) + k + listCount()) % listCount();
                const std::string& s = items_[static_cast<std::size_t>(i)];
                // Leading spaces are skipped, so indented entries can be found by their first
                // letter.
                const auto first =
                    std::find_if(s.begin(), s.end(), [](char c) { return c != ' '; });
                if (first != s.end() && std::tolower(static_cast<unsigned char>(*first)) == want) {
                    next = i;
                    break;
                }
            }
            break;
        }
        default:
            return false;
    }
    if (listCount() > 0) setListIndex(std::clamp(next, 0, listCount() - 1));
    return true;
}

void ListBox::mouse(const Event& e, int row, int /*col*/) {
    if (e.mouse == MouseAction::WheelUp || e.mouse == MouseAction::WheelDown) {
        const int step = e.mouse == MouseAction::WheelUp ? -3 : 3;
        top_ = std::clamp(top_ + step, 0, std::max(0, listCount() - visibleRows()));
        return;
    }
    // Row 0 is the top border, so with top_ at 3 a click on row 2 means entry 4.
    const int item = top_ + row - 1;
    if (row < 1 || row > visibleRows() || item >= listCount()) return;
    setListIndex(item);
    // Comes after the highlight has moved, so activated() sees the entry that was clicked.
    if (e.mouse == MouseAction::DoubleClick) activated();
}

}  // namespace tui
