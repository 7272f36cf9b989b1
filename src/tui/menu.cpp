/*
 * Lays out, paints and operates a menu bar with its drop-downs. open() records where the bar
 * stands, and from then on handle() takes each event until close() resets the state. Handlers are
 * not called here: a choice is returned to the caller, which runs it once the menu is already
 * closed. Painting and mouse hits share titleColumn() and DropDown::rect(), so what is seen and
 * what is clicked stay in step.
 */
#include "tui/menu.hpp"

#include <algorithm>
#include <cctype>

#include "tui/control.hpp"

namespace tui {
namespace {

// Counts cells rather than characters of the caption, as the "&" marks take up no room on the
// screen.
int captionWidth(const std::string& caption) {
    return static_cast<int>(glyphs(visibleCaption(caption), Encoding::Cp437).size());
}

// The drop-down of one title: where it stands and how it is drawn.
struct DropDown {
    // A reference, so a DropDown must not outlive the title or a change to the vector holding it;
    // it is built afresh where it is needed.
    const MenuTitle& title;
    int row;
    int col;

    [[nodiscard]] int width() const {
        int w = 0;
        for (const MenuItem& i : title.items) w = std::max(w, captionWidth(i.caption));
        // Two borders and a blank on each side. A widest caption of 10 gives 14, and draw() then
        // starts the text at column 2 with 14 - 4 = 10 cells.
        return w + 4;
    }
    [[nodiscard]] Rect rect() const {
        // Hangs directly under the bar, whose row is `row`; the extra two rows are the borders.
        return Rect{row + 1, col, static_cast<int>(title.items.size()) + 2, width()};
    }
    void draw(Painter& p, int highlight) const {
        const Rect r = rect();
        p.fill(r, U' ', kNormal);
        p.box(r, kNormal);
        for (std::size_t i = 0; i < title.items.size(); ++i) {
            const MenuItem& item = title.items[i];
            const int y = r.row + 1 + static_cast<int>(i);
            if (item.separator()) {
                // The tees overwrite the side borders to join the line to them, so the box has to
                // be drawn first.
                p.put(y, r.col, cp437Glyph(static_cast<std::uint8_t>(glyph::kTeeLeft)), kNormal);
                for (int c = r.col + 1; c < r.col + r.width - 1; ++c)
                    p.put(y, c, cp437Glyph(static_cast<std::uint8_t>(glyph::kHLine)), kNormal);
                p.put(y, r.col + r.width - 1,
                      cp437Glyph(static_cast<std::uint8_t>(glyph::kTeeRight)), kNormal);
                continue;
            }
            const bool on = static_cast<int>(i) == highlight;
            p.fill(Rect{y, r.col + 1, 1, r.width - 2}, U' ', on ? kSelected : kNormal);
            p.caption(y, r.col + 2, item.caption, on ? kSelected : kNormal,
                      on ? kSelectedAccess : kAccess, r.width - 4);
        }
    }
    // Finds the next item that is not a separator, wrapping at both ends; -1 when there is none.
    // With a separator at 2 among four items, going down from 1 skips to 3, and going up from 0
    // gives 3. A `from` of -1 going down begins at item 0.
    [[nodiscard]] int step(int from, int direction) const {
        const int n = static_cast<int>(title.items.size());
        for (int k = 1; k <= n; ++k) {
            const int i = ((from + direction * k) % n + n) % n;
            if (!title.items[static_cast<std::size_t>(i)].separator()) return i;
        }
        return -1;
    }
};

}  // namespace

// Gives the blank cell before the caption, not the caption itself. Each title takes its width plus
// two blanks: for a bar at column 1, "File" starts at 2 and the next title at 2 + 4 + 2 = 8.
int MenuBar::titleColumn(int i, int col) const {
    int x = col + 1;
    for (int k = 0; k < i; ++k) x += captionWidth(titles[static_cast<std::size_t>(k)].caption) + 2;
    return x;
}

int MenuBar::titleAt(int column, int col) const {
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const int x = titleColumn(static_cast<int>(i), col);
        // The blanks on both sides belong to the title, so neighbouring titles leave no gap
        // between them.
        if (column >= x && column < x + captionWidth(titles[i].caption) + 2)
            return static_cast<int>(i);
    }
    return -1;
}

int MenuBar::titleForKey(char key) const {
    // A caption without an access key yields 0 too, so a key of 0 must be turned away.
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (key != 0 && accessKeyOf(titles[i].caption) == key) return static_cast<int>(i);
    return -1;
}

void MenuBar::draw(Painter& p, int row, int col, int width) const {
    p.fill(Rect{row, col, 1, width}, U' ', kNormal);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const int x = titleColumn(static_cast<int>(i), col);
        const bool on = static_cast<int>(i) == open_;
        const Attr a = on ? kSelected : kNormal;
        p.fill(Rect{row, x, 1, captionWidth(titles[i].caption) + 2}, U' ', a);
        p.caption(row, x + 1, titles[i].caption, a, on ? kSelectedAccess : kAccess);
    }
}

void MenuBar::drawDropDown(Painter& p) const {
    if (!isOpen()) return;
    const MenuTitle& title = titles[static_cast<std::size_t>(open_)];
    // The box starts one cell left of the title, which puts the item captions, two cells in, right
    // under the title's caption. A title without items can be open as well, but has nothing to
    // drop down.
    if (!title.items.empty()) DropDown{title, row_, titleColumn(open_, col_) - 1}.draw(p, item_);
}

void MenuBar::openTitle(int index) {
    open_ = index;
    const MenuTitle& title = titles[static_cast<std::size_t>(index)];
    // Highlights the first item that can be chosen; -1 for a title without items.
    item_ =
        title.items.empty() ? -1 : DropDown{title, row_, titleColumn(index, col_) - 1}.step(-1, 1);
}

// Takes the handler by value, so it remains valid even if running it changes the titles.
std::function<void()> MenuBar::close(std::function<void()> chosen) {
    open_ = -1;
    item_ = -1;
    return chosen;
}

std::function<void()> MenuBar::open(int index, int row, int col) {
    // The position must be stored first, because openTitle() reads it.
    row_ = row;
    col_ = col;
    const MenuTitle& title = titles[static_cast<std::size_t>(index)];
    if (title.items.empty()) return close(title.onClick);
    openTitle(index);
    return {};
}

// Needs an open menu, since open_ is used as an index straight away. An empty result means nothing
// was chosen, whether or not the menu closed.
std::function<void()> MenuBar::handle(const Event& e) {
    const MenuTitle& title = titles[static_cast<std::size_t>(open_)];
    const DropDown drop{title, row_, titleColumn(open_, col_) - 1};
    if (e.type == Event::Type::Mouse) {
        if (e.row == row_) {
            const int t = titleAt(e.col, col_);
            // The bare part of the bar closes the menu without a choice.
            if (t < 0) return close();
            if (titles[static_cast<std::size_t>(t)].items.empty())
                return close(titles[static_cast<std::size_t>(t)].onClick);
            openTitle(t);
            return {};
        }
        if (!title.items.empty() && drop.rect().contains(e.row, e.col)) {
            // The first item is one row below the top border. Borders and separators choose
            // nothing and leave the menu open.
            const int i = e.row - drop.rect().row - 1;
            if (i >= 0 && i < static_cast<int>(title.items.size()) &&
                !title.items[static_cast<std::size_t>(i)].separator())
                return close(title.items[static_cast<std::size_t>(i)].onClick);
            return {};
        }
        // The form passes the event to nobody else, so a click outside only closes the menu.
        return close();
    }
    if (e.type != Event::Type::Key) return {};
    const int n = static_cast<int>(titles.size());
    switch (e.key) {
        case Key::Escape:
        case Key::F10:
            return close();
        case Key::Left:
        case Key::Right:
            // Wraps round the bar. Arriving at a title without items only selects it; its handler
            // waits for Enter.
            openTitle(((open_ + (e.key == Key::Left ? -1 : 1)) % n + n) % n);
            return {};
        case Key::Up:
        case Key::Down:
            if (!title.items.empty()) item_ = drop.step(item_, e.key == Key::Up ? -1 : 1);
            return {};
        case Key::Enter:
            return close(title.items.empty()
                             ? title.onClick
                             : title.items[static_cast<std::size_t>(item_)].onClick);
        case Key::Char: {
            const char k =
                e.ch < 0x80 ? static_cast<char>(std::toupper(static_cast<int>(e.ch))) : 0;
            if (e.alt) {
                const int t = titleForKey(k);
                // Unlike the arrows, a title's letter runs a title without items at once.
                if (t >= 0 && titles[static_cast<std::size_t>(t)].items.empty())
                    return close(titles[static_cast<std::size_t>(t)].onClick);
                if (t >= 0) openTitle(t);
                return {};
            }
            // Without Alt, letters mean the items of the open title, and the first match wins.
            for (const MenuItem& mi : title.items)
                if (!mi.separator() && accessKeyOf(mi.caption) == k) return close(mi.onClick);
            return {};
        }
        default:
            return {};
    }
}

}  // namespace tui
