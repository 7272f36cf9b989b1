/*
 * Draws screen buffers on a curses terminal and turns curses input into events. The first
 * present() or wait() takes the terminal over through start(), and until then suspend(), resume()
 * and the destructor do nothing. present() sends only the cells that differ from the last frame
 * drawn, unless a resize, a resume or the size notice has asked for a full redraw. wait() filters
 * what readEvent() decodes from keys, mouse reports and raw ESC sequences. Everything that must
 * last between calls, such as colour pairs, the last frame and the last click, lives in Impl.
 */
#include "tui/backend/ncurses_backend.hpp"

#ifndef NCURSES_WIDECHAR
// Must be defined before curses.h is included, since the wide-character calls below are declared
// only with it.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "tui/backend/escape_keys.hpp"

namespace tui {
namespace {

constexpr int kDoubleClickMs = 400;

// The signals that end the program with the terminal given back first.
constexpr int kRestoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The terminal is given back before the process dies of a signal. endwin() is not
// async-signal-safe, but the process is about to end and a broken terminal is worse.
extern "C" void restoreAndDie(int sig) {
    endwin();
    // The default action goes back first, so that the raised signal ends the process instead of
    // entering this handler again.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// DOS colour numbers to curses colour numbers.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Stand-ins for terminals without a UTF-8 locale.
wchar_t asciiFallback(char32_t c) {
    switch (c) {
        case U'─':
        case U'═':
            return L'-';
        case U'│':
        case U'║':
            return L'|';
        case U'┌':
        case U'┐':
        case U'└':
        case U'┘':
        case U'╔':
        case U'╗':
        case U'╚':
        case U'╝':
        case U'├':
        case U'┤':
            return L'+';
        case U'░':
            return L':';
        case U'▒':
        case U'▓':
        case U'█':
        case U'■':
            return L'#';
        case U'►':
            return L'>';
        case U'◄':
            return L'<';
        case U'↑':
            return L'^';
        case U'↓':
            return L'v';
        case U'≡':
            return L'=';
        default:
            return c < 0x7F ? static_cast<wchar_t>(c) : L'?';
    }
}

// After a blocking read gave nothing: true when standard input has ended (hung up, closed, or
// readable with nothing to read), false when the read was only interrupted.
bool inputEnded() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // A failed poll proves nothing about the input, so the caller simply reads again.
    if (::poll(&p, 1, 0) < 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    int pending = 0;
    // At end of file the descriptor polls as readable while holding zero bytes.
    return (p.revents & POLLIN) && ::ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0;
}

bool terminalFits() {
    return LINES >= ScreenBuffer::kRows && COLS >= ScreenBuffer::kCols;
}

}  // namespace

struct NcursesBackend::Impl {
    // The terminal is taken over at the first frame, so that a failure while starting leaves
    // it untouched.
    void start();

    bool started = false;
    ScreenBuffer shown;
    // While set, `shown` can't be trusted to match the terminal, and draw() sends every cell.
    bool full = true;
    bool utf8 = true;
    bool insert = true;
    std::map<int, short> pairs;  // fg | bg << 4 -> pair number
    // Starts at 1 because curses reserves pair 0 for the terminal's default colours.
    short nextPair = 1;
    std::chrono::steady_clock::time_point lastPress{};
    int lastRow = -1;
    int lastCol = -1;

    // Returns the curses attribute and puts the colour pair's number in `pair`. Pairs are created
    // on first use and kept for the life of the backend.
    attr_t attrFor(Attr a, short& pair) {
        const int fg = static_cast<int>(a.fg);
        const int bg = static_cast<int>(a.bg);
        const bool rich = COLORS >= 16;
        const short cfg = static_cast<short>(kCursesColor[fg & 7] + (rich && fg >= 8 ? 8 : 0));
        const short cbg = static_cast<short>(kCursesColor[bg & 7] + (rich && bg >= 8 ? 8 : 0));
        // The key holds curses colours, the background in the higher byte. Yellow on blue, DOS 14
        // on 1, gives 11 and 4 with 16 colours, so 0x40B; with 8 colours it gives 3 and 4, so
        // 0x403.
        const int key = cfg | (cbg << 8);
        auto it = pairs.find(key);
        if (it == pairs.end()) {
            if (nextPair < COLOR_PAIRS) {
                init_pair(nextPair, cfg, cbg);
                it = pairs.emplace(key, nextPair++).first;
            }
        }
        // Once the terminal's pairs are used up, new combinations fall back to the default
        // colours.
        pair = it == pairs.end() ? 0 : it->second;
        // With fewer than 16 colours, bold stands in for a bright foreground; a bright background
        // just loses its brightness.
        return (!rich && fg >= 8) ? A_BOLD : A_NORMAL;
    }

    void draw(const ScreenBuffer& b) {
        for (int r = 0; r < ScreenBuffer::kRows; ++r) {
            for (int c = 0; c < ScreenBuffer::kCols; ++c) {
                const Cell& cell = b.at(r, c);
                if (!full && cell == shown.at(r, c)) continue;
                short pair = 0;
                const attr_t attr = attrFor(cell.attr, pair);
                // setcchar takes a null-terminated string, hence the second element.
                wchar_t wc[2] = {utf8 ? static_cast<wchar_t>(cell.ch) : asciiFallback(cell.ch), 0};
                cchar_t cc;
                setcchar(&cc, wc, attr, pair, nullptr);
                mvadd_wch(r, c, &cc);
            }
        }
        shown = b;
        full = false;
    }

    void drawTooSmall() {
        erase();
        const std::string msg = "Glintharbor needs an 80x25 terminal (this one is " +
                                std::to_string(COLS) + "x" + std::to_string(LINES) + ")";
        mvaddnstr(0, 0, msg.c_str(), COLS);
        // The notice has replaced the frame, so the next draw() can't compare against `shown`.
        full = true;
    }
};

NcursesBackend::NcursesBackend() : impl_(std::make_unique<Impl>()) {}

void NcursesBackend::Impl::start() {
    if (started) return;
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
    // Curses waits this many milliseconds after an ESC for the rest of a key sequence, so a bare
    // Esc is reported with little delay.
    set_escdelay(25);
    if (!initscr()) throw std::runtime_error("cannot initialise the terminal");
    // A terminal that cannot place its cursor (TERM=dumb, hard-copy) would show garbage.
    if (tigetstr("cup") == nullptr) {
        endwin();
        throw std::runtime_error(std::string("terminal type '") + termname() +
                                 "' cannot position the cursor; a full-screen terminal is needed");
    }
    // Set only after both checks have passed, so the destructor doesn't call endwin() for a
    // terminal that was never taken over or was already given back.
    started = true;
    for (int sig : kRestoringSignals) std::signal(sig, restoreAndDie);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    if (has_colors()) start_color();
    mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    // Turns off curses' own click detection, which would hold presses back; readEvent() recognises
    // double clicks itself.
    mouseinterval(0);
    curs_set(0);
}

NcursesBackend::~NcursesBackend() {
    if (!impl_->started) return;
    curs_set(1);
    endwin();
    // Puts back the default actions, not any handlers that were installed before start().
    for (int sig : kRestoringSignals) std::signal(sig, SIG_DFL);
}

void NcursesBackend::present(const ScreenBuffer& buffer) {
    impl_->start();
    if (!terminalFits()) {
        impl_->drawTooSmall();
        curs_set(0);
        refresh();
        return;
    }
    impl_->draw(buffer);
    if (buffer.cursorVisible) {
        // The normal cursor means insert and the very visible one means overwrite.
        curs_set(impl_->insert ? 1 : 2);
        move(buffer.cursorRow, buffer.cursorCol);
    } else {
        curs_set(0);
    }
    refresh();
}

Event NcursesBackend::wait() {
    impl_->start();
    // While only the size notice shows, no key or click may act unseen.
    for (;;) {
        const Event e = readEvent();
        // A resize is passed on even when the terminal is still too small, so that the caller can
        // present again and refresh the notice.
        if (e.type == Event::Type::Resize || terminalFits()) return e;
    }
}

// Input without a meaning here is dropped by `continue`, so the method returns only with an event
// or throws InputEnded.
Event NcursesBackend::readEvent() {
    for (;;) {
        wint_t ch = 0;
        const int r = wget_wch(stdscr, &ch);
        if (r == ERR) {
            if (inputEnded()) throw InputEnded();
            continue;
        }
        if (r == KEY_CODE_YES) {
            switch (ch) {
                case KEY_UP:
                    return Event::of(Key::Up);
                case KEY_DOWN:
                    return Event::of(Key::Down);
                case KEY_LEFT:
                    return Event::of(Key::Left);
                case KEY_RIGHT:
                    return Event::of(Key::Right);
                case KEY_HOME:
                    return Event::of(Key::Home);
                case KEY_END:
                    return Event::of(Key::End);
                case KEY_PPAGE:
                    return Event::of(Key::PageUp);
                case KEY_NPAGE:
                    return Event::of(Key::PageDown);
                case KEY_IC:
                    return Event::of(Key::Insert);
                case KEY_DC:
                    return Event::of(Key::Delete);
                case KEY_BACKSPACE:
                    return Event::of(Key::Backspace);
                case KEY_ENTER:
                    return Event::of(Key::Enter);
                case KEY_BTAB:
                    return Event::of(Key::BackTab);
                case KEY_RESIZE:
                    // Both are needed: `full` makes draw() write every cell again, and clearok
                    // makes curses repaint the whole terminal.
                    impl_->full = true;
                    clearok(curscr, TRUE);
                    return Event{Event::Type::Resize};
                case KEY_MOUSE: {
                    MEVENT m{};
                    if (getmouse(&m) != OK) continue;
                    if (m.bstate & BUTTON4_PRESSED)
                        return Event::click(m.y, m.x, MouseAction::WheelUp);
                    if (m.bstate & BUTTON5_PRESSED)
                        return Event::click(m.y, m.x, MouseAction::WheelDown);
                    if (!(m.bstate & BUTTON1_PRESSED)) continue;
                    const auto now = std::chrono::steady_clock::now();
                    const bool twice =
                        m.y == impl_->lastRow && m.x == impl_->lastCol &&
                        now - impl_->lastPress < std::chrono::milliseconds(kDoubleClickMs);
                    // A double click clears the time, so a third press starts afresh. Presses on
                    // one cell at 0, 300 and 500 ms give Press, DoubleClick, Press.
                    impl_->lastPress = twice ? std::chrono::steady_clock::time_point{} : now;
                    impl_->lastRow = m.y;
                    impl_->lastCol = m.x;
                    return Event::click(m.y, m.x,
                                        twice ? MouseAction::DoubleClick : MouseAction::Press);
                }
                default:
                    // The mapping is by offset, so F1 to F10 must stay consecutive in Key;
                    // KEY_F(3) becomes F1 plus 2.
                    if (ch >= static_cast<wint_t>(KEY_F(1)) && ch <= static_cast<wint_t>(KEY_F(10)))
                        return Event::of(static_cast<Key>(static_cast<int>(Key::F1) +
                                                          static_cast<int>(ch - KEY_F(1))));
                    continue;
            }
        }
        switch (ch) {
            case 27: {
                // ESC at once followed by a character is Alt with that character; a sequence
                // that curses did not know (the terminal's TERM is wrong) is decoded here.
                timeout(0);
                std::u32string after;
                wint_t next = 0;
                if (wget_wch(stdscr, &next) == OK) {
                    after += static_cast<char32_t>(next);
                    if (next == '[' || next == 'O') {
                        // The rest of the sequence, read without waiting.
                        while (wget_wch(stdscr, &next) == OK) {
                            after += static_cast<char32_t>(next);
                            if (endsSequence(static_cast<char32_t>(next))) break;
                        }
                    }
                }
                // Blocking reads must be back before leaving this case, or the next read would
                // return ERR at once and the loop would spin.
                timeout(-1);
                const Event e = escapeEvent(after);
                if (e.key == Key::None) continue;
                return e;
            }
            case '\t':
                return Event::of(Key::Tab);
            case '\r':
            case '\n':
                return Event::of(Key::Enter);
            case 127:
            case 8:
                return Event::of(Key::Backspace);
            default:
                // Control characters not handled above are ignored.
                if (ch < 0x20) continue;
                return Event::character(static_cast<char32_t>(ch));
        }
    }
}

void NcursesBackend::suspend() {
    if (!impl_->started) return;
    // Saves the curses terminal modes for resume() to restore, so it has to come before endwin().
    def_prog_mode();
    curs_set(1);
    endwin();
}

void NcursesBackend::resume() {
    if (!impl_->started) return;
    reset_prog_mode();
    clearok(curscr, TRUE);
    // The other program may have overwritten the screen, so the last frame is no basis for
    // comparison.
    impl_->full = true;
    refresh();
}

void NcursesBackend::setInsertCursor(bool insert) {
    // Only stored here; the cursor changes shape at the next present() that shows it.
    impl_->insert = insert;
}

}  // namespace tui
