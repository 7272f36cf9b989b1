/*
 * Builds modal boxes out of ordinary controls and returns what the user chose. Each function wraps
 * its text, sizes a Form around the lines, adds the buttons and hands the form to
 * Screen::runModal. The handlers store the result in a local variable and hide the form, and that
 * variable is returned once runModal comes back. They hold references to these locals, so
 * everything has to be wired up before runModal and must stay alive until it returns.
 */
#include "tui/dialogs.hpp"

#include <algorithm>

#include "tui/basic_controls.hpp"
#include "tui/form.hpp"
#include "tui/screen.hpp"
#include "tui/text_box.hpp"

namespace tui {
namespace {

// A line of the full 66 cells makes a message box 72 columns wide, before the limit of the
// screen's width.
constexpr int kMaxTextWidth = 66;

// Lines of text shown as stored: no access keys.
class TextLines : public Control {
  public:
    TextLines(Rect rect, std::vector<std::string> lines)
        : Control("lblText", rect, 0), lines_(std::move(lines)) {}
    void draw(Painter& p, Rect at, bool /*focused*/) const override {
        p.fill(at, U' ', kNormal);
        for (std::size_t i = 0; i < lines_.size() && static_cast<int>(i) < at.height; ++i)
            p.text(at.row + static_cast<int>(i), at.col, lines_[i], kNormal, at.width);
    }

  private:
    std::vector<std::string> lines_;
};

// One byte is one cell, which holds for CP437 but not for UTF-8; the title is therefore measured
// through glyphs instead.
int cells(std::string_view s) {
    return static_cast<int>(s.size());
}

// Integer division puts an odd spare row below the box and an odd spare column to its right.
Rect centred(int height, int width) {
    return Rect{(ScreenBuffer::kRows - height) / 2, (ScreenBuffer::kCols - width) / 2, height,
                width};
}

}  // namespace

// `width` must be at least 1: a cut of 0 would take nothing off the line and the loop would not
// end.
std::vector<std::string> wrapText(std::string_view text, int width) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        // The body runs at least once, so an empty line still gives a row: "a", CR LF, CR LF, "b"
        // becomes three rows.
        do {
            if (cells(line) <= width) {
                out.emplace_back(line);
                break;
            }
            // The search includes the cell just past the limit, so a word that fills the row
            // exactly stays whole: "hello world" at width 5 finds the blank at 5 and gives "hello"
            // and "world".
            std::size_t cut = line.rfind(' ', static_cast<std::size_t>(width));
            // Without a usable blank the word is split at the limit. A blank at 0 does not count,
            // as it would give an empty row.
            if (cut == std::string_view::npos || cut == 0) cut = static_cast<std::size_t>(width);
            out.emplace_back(line.substr(0, cut));
            line.remove_prefix(cut);
            // Only the blank at the break is dropped; further ones stay as an indent on the next
            // row.
            if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        } while (!line.empty());
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return out;
}

core::Answer messageBox(Screen& screen, std::string_view text, std::string_view title,
                        core::Buttons buttons) {
    std::vector<std::string> lines = wrapText(text, kMaxTextWidth);
    // The box is six rows taller than its text, so this is the most that fits on the screen. Lines
    // beyond it are cut off.
    const int maxLines = ScreenBuffer::kRows - 6;
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<std::size_t>(maxLines));
    int textWidth = 0;
    for (const auto& l : lines) textWidth = std::max(textWidth, cells(l));

    struct Choice {
        const char* caption;
        core::Answer answer;
    };
    const std::vector<Choice> choices =
        buttons == core::Buttons::OK ? std::vector<Choice>{{"OK", core::Answer::OK}}
                                     : std::vector<Choice>{{"&Abort", core::Answer::Abort},
                                                           {"&Retry", core::Answer::Retry},
                                                           {"&Ignore", core::Answer::Ignore}};
    constexpr int kButtonWidth = 10;
    constexpr int kGap = 2;
    // No gap follows the last button: three take 3 * 12 - 2 = 34 columns, one takes 10.
    const int buttonsWidth = static_cast<int>(choices.size()) * (kButtonWidth + kGap) - kGap;
    const int titleWidth = static_cast<int>(glyphs(title, Encoding::Utf8).size()) + 12;
    const int width =
        std::min(ScreenBuffer::kCols, std::max({textWidth + 6, buttonsWidth + 6, titleWidth, 24}));
    const int height = static_cast<int>(lines.size()) + 6;

    Form box("msgBox", std::string(title), centred(height, width));
    box.minMaxButtons = false;
    box.add<TextLines>(Rect{1, 2, static_cast<int>(lines.size()), width - 4}, lines);
    const core::Answer closed =
        buttons == core::Buttons::OK ? core::Answer::OK : core::Answer::Ignore;
    core::Answer answer = closed;
    // Counted inside the border, hence width - 2. An OK box of the minimum width 24 puts its
    // button at (24 - 2 - 10) / 2 = 6.
    int col = (width - 2 - buttonsWidth) / 2;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto& b = box.add<Button>("cmd" + std::to_string(i),
                                  Rect{static_cast<int>(lines.size()) + 2, col, 1, kButtonWidth},
                                  static_cast<int>(i) + 1, choices[i].caption);
        // The button's own answer is captured by value, while `answer` and `box` are the variables
        // shared by all the handlers.
        b.onClick = [&box, &answer, a = choices[i].answer] {
            answer = a;
            box.hide();
        };
        if (i == 0) box.setFocus(&b);
        col += kButtonWidth + kGap;
    }
    box.onClose = [&box, &answer, closed] {
        answer = closed;
        box.hide();
    };
    screen.runModal(box);
    return answer;
}

std::string inputBox(Screen& screen, std::string_view prompt, std::string_view title) {
    constexpr int kWidth = 64;
    std::vector<std::string> lines = wrapText(prompt, kWidth - 6);
    // Two rows fewer than in a message box, which make room for the input field and the blank row
    // after it.
    const int maxLines = ScreenBuffer::kRows - 8;
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<std::size_t>(maxLines));
    const int n = static_cast<int>(lines.size());
    Form box("inputBox", std::string(title), centred(n + 8, kWidth));
    box.minMaxButtons = false;
    box.add<TextLines>(Rect{1, 2, n, kWidth - 4}, lines);
    auto& field = box.add<TextBox>("txtInput", Rect{n + 2, 2, 1, kWidth - 6}, 1);
    auto& ok = box.add<Button>("cmdOK", Rect{n + 4, kWidth / 2 - 14, 1, 10}, 2, "OK");
    auto& cancel = box.add<Button>("cmdCancel", Rect{n + 4, kWidth / 2 + 2, 1, 10}, 3, "Cancel");
    std::string result;
    ok.onClick = [&] {
        result = field.text();
        box.hide();
    };
    // Clearing the result makes Cancel look the same to the caller as OK on an empty field.
    cancel.onClick = [&] {
        result.clear();
        box.hide();
    };
    // Copies the handler, so it has to come after cancel.onClick is set.
    box.onClose = cancel.onClick;
    box.defaultButton = &ok;
    box.cancelButton = &cancel;
    box.setFocus(&field);
    screen.runModal(box);
    return result;
}

}  // namespace tui
