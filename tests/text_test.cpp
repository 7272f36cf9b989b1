// Text on screen: one glyph per cell, whatever a name holds.
#include "tui/text.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "os/listing.hpp"
#include "support/temp_dir.hpp"
#include "tui/file_lists.hpp"
#include "tui/form.hpp"
#include "tui/painter.hpp"

namespace {

// Each row pairs UTF-8 input with the exact glyphs expected, so a character that is dropped,
// doubled or merged into its neighbour fails as surely as a wrong one.
TEST(Glyphs, InvisibleAndLayoutChangingCharactersShowAsAPlaceholder) {
    const struct {
        const char* name;
        std::string utf8;
        std::u32string shown;
    } cases[] = {
        {"right-to-left override", "evil\u202Egpj.mod", U"evil?gpj.mod"},
        {"the other bidirectional controls",
         "\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067"
         "\u2068\u2069\u061C",
         U"???????????"},
        {"zero-width space, joiners, word joiner", "a\u200Bb\u200Cc\u200Dd\u2060e", U"a?b?c?d?e"},
        {"byte-order mark and soft hyphen", "\uFEFFsoft\u00ADhyphen", U"?soft?hyphen"},
        {"line and paragraph separators", "a\u2028b\u2029c", U"a?b?c"},
        {"combining marks and variation selectors", "e\u0301 \u20DD x\uFE0F", U"e? ? x?"},
        {"tag characters", "\U000E0041\U000E007F", U"??"},
        {"control characters keep their pictures", "\x01\t\x7F", U"\u263A\u25CB\u2302"},
        {"ordinary letters and symbols stay", "Müsik é Ω …", U"Müsik é Ω …"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tui::glyphs(c.utf8, tui::Encoding::Utf8), c.shown);
    }
}

// A file list row with such a name keeps its frame in line with the rows around it.
TEST(Glyphs, FileListRowsStayInLine) {
    testing_support::TempDir dir;
    const std::string names[] = {"a-plain.mod", "b-evil\u202Edom.txt", "c\u200B\u200B\u200Bzw.mod",
                                 "d-plain.mod"};
    // The temporary stream closes at the end of each pass, so all four files exist before the list
    // is pointed at the directory.
    for (const std::string& n : names) std::ofstream(dir.file(n)) << "x";
    tui::Form form("frmTest", "Test", tui::Rect{0, 0, 25, 80});
    os::ListingCache listings;
    auto& list = form.add<tui::FileList>("filBox", tui::Rect{2, 2, 8, 30}, 0, listings, "*.*");
    list.setPath(dir.path().string());
    // Fatal on purpose: the loop below takes four file rows for granted.
    ASSERT_EQ(list.listCount(), 4);
    tui::ScreenBuffer buffer;
    tui::Painter painter(buffer, tui::Rect{0, 0, 25, 80});
    form.draw(painter, true, tui::Attr{tui::Color::White, tui::Color::Blue});
    const tui::Rect at = form.screenRect(list);
    // Last column inside the list's rectangle, where its right edge is drawn.
    const int right = at.col + at.width - 1;
    // File rows start one below the top edge. The first one, a plain name, is the reference for
    // the others.
    for (int row = at.row + 1; row <= at.row + 4; ++row)
        EXPECT_EQ(buffer.at(row, right).ch, buffer.at(at.row + 1, right).ch) << "row " << row;
    const std::string text = buffer.text();
    // An aligned edge alone would also pass if the characters were silently removed, so the
    // placeholders are checked too: three zero-width spaces must fill three cells.
    EXPECT_NE(text.find("b-evil?dom.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("c???zw.mod"), std::string::npos) << text;
}

}  // namespace
