// What arrives with an ESC: Alt with a key, sequences the terminal database did not know, Esc.
#include "tui/backend/escape_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tui/text.hpp"

namespace {

using tui::Key;

struct Case {
    std::u32string after;
    Key key;
    char32_t ch = 0;
    bool alt = false;
};

TEST(EscapeKeys, DecodesWhatCameWithTheEsc) {
    const Case kCases[] = {
        {U"", Key::Escape},
        {U"f", Key::Char, U'f', true},
        {U"X", Key::Char, U'X', true},
        {U"~", Key::Char, U'~', true},
        {U" ", Key::Escape},       // a blank is not an Alt key
        {U"\t", Key::Escape},      // nor a control character
        {U"\u00e9", Key::Escape},  // nor a character beyond ASCII
        {U"[A", Key::Up},
        {U"[B", Key::Down},
        {U"[C", Key::Right},
        {U"[D", Key::Left},
        {U"OA", Key::Up},  // application cursor mode
        {U"[H", Key::Home},
        {U"[1~", Key::Home},
        {U"[7~", Key::Home},
        {U"OF", Key::End},
        {U"[4~", Key::End},
        {U"[8~", Key::End},
        {U"[2~", Key::Insert},
        {U"[3~", Key::Delete},
        {U"[5~", Key::PageUp},
        {U"[6~", Key::PageDown},
        {U"[Z", Key::BackTab},
        {U"OP", Key::F1},
        {U"OQ", Key::F2},
        {U"OR", Key::F3},
        {U"OS", Key::F4},
        {U"[21~", Key::F10},
        {U"[", Key::None},      // a sequence cut short is swallowed
        {U"[99~", Key::None},   // and so is one nobody knows
        {U"[1;5C", Key::None},  // modifiers are not decoded
    };
    for (const Case& c : kCases) {
        const tui::Event e = tui::escapeEvent(c.after);
        const std::string shown = tui::toUtf8(c.after);
        EXPECT_EQ(e.type, tui::Event::Type::Key) << shown;
        EXPECT_EQ(e.key, c.key) << shown;
        EXPECT_EQ(e.ch, c.ch) << shown;
        EXPECT_EQ(e.alt, c.alt) << shown;
    }
}

TEST(EscapeKeys, SequencesEndAtTheirFinalCharacter) {
    for (char32_t c : {U'A', U'Z', U'~', U'@'})
        EXPECT_TRUE(tui::endsSequence(c)) << static_cast<char>(c);
    for (char32_t c : {U'1', U';', U' ', U'\x7f'}) EXPECT_FALSE(tui::endsSequence(c));
}

}  // namespace
