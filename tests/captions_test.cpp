// Captions with access keys: "&" marks the key, "&&" is a plain "&" and marks nothing.
#include <gtest/gtest.h>

#include "support/cells.hpp"
#include "tui/backend/headless_backend.hpp"
#include "tui/basic_controls.hpp"
#include "tui/form.hpp"
#include "tui/screen.hpp"

namespace {

using testing_support::drawn;
using testing_support::regionRows;
using tui::Rect;

// Pairs are taken from left to right, so in "&&&x" the first two become one visible "&" and the
// third marks the x. A "&" at the end has nothing to mark and stays visible. The key comes back in
// upper case whatever the caption's case, and as 0 when no letter is marked.
TEST(Captions, AccessKeyAndVisibleText) {
    const struct {
        const char* caption;
        const char* visible;
        char key;
    } kCases[] = {
        {"&Play", "Play", 'P'},
        {"S&ample Rip", "Sample Rip", 'A'},
        {"A&&B", "A&B", 0},
        {"Save && E&xit", "Save & Exit", 'X'},
        {"&&&x", "&x", 'X'},
        {"x&", "x&", 0},
        {"&a&b", "ab", 'A'},  // the first marked letter counts
        {"", "", 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(tui::visibleCaption(c.caption), c.visible) << c.caption;
        EXPECT_EQ(tui::accessKeyOf(c.caption), c.key) << c.caption;
    }
}

TEST(Captions, ADoubledAmpersandIsDrawnOnceInTheNormalColour) {
    constexpr Rect kAt{1, 1, 1, 14};
    const tui::Label label("lbl", kAt, 0, "Save && E&xit");
    const tui::ScreenBuffer b = drawn(label, kAt, false);
    EXPECT_EQ(regionRows(b, kAt).front(), "Save & Exit   ");
    // Offsets count cells of the drawn text, not of the caption: in "Save & Exit" the "&" is at 5,
    // the E at 7 and the marked x at 8.
    EXPECT_EQ(b.at(1, 1 + 5).attr, tui::kNormal) << "the &";
    EXPECT_EQ(b.at(1, 1 + 8).attr, tui::kAccess) << "the x";
    EXPECT_EQ(b.at(1, 1 + 7).attr, tui::kNormal);

    constexpr Rect kButton{3, 1, 3, 9};
    const tui::Button button("cmd", kButton, 1, "A&&B");
    const tui::ScreenBuffer bb = drawn(button, kButton, false);
    EXPECT_EQ(regionRows(bb, kButton)[1], "│  A&B  │");
    for (int c = kButton.col; c < kButton.col + kButton.width; ++c)
        EXPECT_EQ(bb.at(4, c).attr, tui::kNormal) << "no access key drawn, column " << c;
}

// The focus starts on the other button and the handlers add different amounts, so a wrong reaction
// to Alt+B shows as a count of 1 or 10, or as a moved focus.
TEST(Captions, ADoubledAmpersandIsNoAccessKeyOnAForm) {
    tui::HeadlessBackend backend;
    tui::Screen screen(backend);
    tui::Form form("frm", "F", Rect{0, 0, 10, 40});
    auto& plain = form.add<tui::Button>("cmdPlain", Rect{1, 1, 3, 10}, 0, "B&&B");
    auto& keyed = form.add<tui::Button>("cmdKeyed", Rect{4, 1, 3, 10}, 1, "&Go");
    int clicks = 0;
    plain.onClick = [&] { ++clicks; };
    keyed.onClick = [&] { clicks += 10; };
    form.setFocus(&keyed);
    form.handle(tui::Event::altKey('b'), screen);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form.focused(), &keyed);
    form.handle(tui::Event::altKey('g'), screen);
    EXPECT_EQ(clicks, 10);
}

}  // namespace
