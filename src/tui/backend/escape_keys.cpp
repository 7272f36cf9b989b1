/*
 * Decodes what followed an ESC by matching it against a table of sequence bodies, the part after
 * "[" or "O".
 */
#include "tui/backend/escape_keys.hpp"

namespace tui {
namespace {

struct Known {
    std::u32string_view body;
    Key key;
};

// After "ESC [" or "ESC O".
constexpr Known kKnown[] = {
    {U"A", Key::Up},      {U"B", Key::Down},    {U"C", Key::Right},     {U"D", Key::Left},
    {U"H", Key::Home},    {U"F", Key::End},     {U"Z", Key::BackTab},   {U"1~", Key::Home},
    {U"7~", Key::Home},   {U"4~", Key::End},    {U"8~", Key::End},      {U"2~", Key::Insert},
    {U"3~", Key::Delete}, {U"5~", Key::PageUp}, {U"6~", Key::PageDown}, {U"P", Key::F1},
    {U"Q", Key::F2},      {U"R", Key::F3},      {U"S", Key::F4},        {U"21~", Key::F10}};

}  // namespace

Event escapeEvent(std::u32string_view after) {
    if (after.empty()) return Event::of(Key::Escape);
    const char32_t next = after.front();
    // A lone "[" or "O" leaves an empty body, which matches no entry and gives Key::None.
    if (next == U'[' || next == U'O') {
        for (const Known& k : kKnown)
            if (after.substr(1) == k.body) return Event::of(k.key);
        return Event::of(Key::None);
    }
    // Space, control and non-ASCII characters fall outside this range and count as plain Escape.
    if (next > 0x20 && next < 0x7F) return Event::altKey(static_cast<char>(next));
    return Event::of(Key::Escape);
}

}  // namespace tui
