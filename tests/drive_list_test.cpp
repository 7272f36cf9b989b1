// The drive drop-down by keyboard: keys that open it, move in it, choose and cancel, and what it
// draws while open.
#include <gtest/gtest.h>

#include "support/cells.hpp"
#include "tui/file_lists.hpp"

namespace {

using testing_support::drawn;
using testing_support::regionRows;
using tui::Event;
using tui::Key;
using tui::Rect;

// Twelve columns, of which the open list's borders take two, leaving ten for a name.
constexpr Rect kAt{2, 2, 1, 12};

// Starts on the middle of three drives, so the highlight can move either way. The callback holds
// this object's address, so an instance must stay where it was built.
struct Drives {
    tui::DriveList list{"drvBox", kAt, 0, {"/", "/home", "/mnt/usb"}, "/home"};
    int changes = 0;
    Drives() {
        list.onChange = [this] { ++changes; };
    }
    // Gives back whether the list used the key; an unused one is left to the form.
    bool press(Key k) { return list.key(Event::of(k)); }
};

TEST(DriveList, EachOpeningKeyDropsTheListAtTheCurrentDrive) {
    for (const Event& open : {Event::of(Key::Down), Event::of(Key::Up), Event::of(Key::F4),
                              Event::of(Key::Enter), Event::character(U' ')}) {
        Drives d;
        EXPECT_TRUE(d.list.key(open));
        EXPECT_TRUE(d.list.dropped());
        d.press(Key::Enter);
        EXPECT_EQ(d.list.drive(), "/home") << "it opens on the drive it shows";
        // Choosing the drive already shown is no change, so the callback stays silent.
        EXPECT_EQ(d.changes, 0);
    }
    Drives d;
    EXPECT_FALSE(d.list.key(Event::character(U'x'))) << "closed, it leaves other keys alone";
    EXPECT_FALSE(d.list.dropped());
}

TEST(DriveList, ArrowsMoveTheHighlightAndEnterOrF4Chooses) {
    Drives d;
    // The first Down only opens the list, on /home. The second moves to /mnt/usb and the third has
    // nowhere to go.
    d.press(Key::Down);
    d.press(Key::Down);
    d.press(Key::Down);  // stays on the last
    d.press(Key::Enter);
    EXPECT_FALSE(d.list.dropped());
    EXPECT_EQ(d.list.drive(), "/mnt/usb");
    EXPECT_EQ(d.changes, 1);

    d.press(Key::F4);
    d.press(Key::Home);
    d.press(Key::Up);  // stays on the first
    d.press(Key::F4);
    EXPECT_EQ(d.list.drive(), "/");
    EXPECT_EQ(d.changes, 2);

    // Opens on "/", the drive just chosen; End goes to /mnt/usb and Up back to /home.
    d.press(Key::Down);
    d.press(Key::End);
    d.press(Key::Up);
    d.press(Key::Enter);
    EXPECT_EQ(d.list.drive(), "/home");
    EXPECT_EQ(d.changes, 3);
}

TEST(DriveList, EscAndTabCloseWithoutChoosingAndOnlyEscIsUsedUp) {
    Drives d;
    d.press(Key::Down);
    d.press(Key::Down);
    EXPECT_TRUE(d.press(Key::Escape));
    EXPECT_FALSE(d.list.dropped());
    d.press(Key::Down);
    d.press(Key::Up);
    // Tab closes the list but reports itself unused, unlike Esc.
    EXPECT_FALSE(d.press(Key::Tab)) << "the form still moves the focus";
    EXPECT_FALSE(d.list.dropped());
    EXPECT_EQ(d.list.drive(), "/home");
    EXPECT_EQ(d.changes, 0);
    d.press(Key::Down);
    EXPECT_TRUE(d.list.key(Event::character(U'x'))) << "open, it keeps every key";
}

TEST(DriveList, TheOpenListHangsBelowWithTheHighlightSelected) {
    Drives d;
    d.press(Key::Down);
    d.press(Key::Down);
    const tui::ScreenBuffer b = drawn(d.list, kAt, true);
    // Six rows: the field, two borders and three drives.
    const Rect all{kAt.row, kAt.col, 6, kAt.width};
    EXPECT_EQ(regionRows(b, all), (std::vector<std::string>{
                                      "/home      ↓",
                                      "┌──────────┐",
                                      "│/         │",
                                      "│/home     │",
                                      "│/mnt/usb  │",
                                      "└──────────┘",
                                  }));
    // Row offset 4 is /mnt/usb, where the second Down put the highlight. Offset 3 is /home, still
    // the current drive and shown in the field, but drawn as normal.
    EXPECT_EQ(b.at(kAt.row + 4, kAt.col + 1).attr, tui::kSelected);
    EXPECT_EQ(b.at(kAt.row + 3, kAt.col + 1).attr, tui::kNormal);
}

}  // namespace
