#include "app/path_parameter.hpp"

#include <vector>

namespace app {
namespace {

// Where the scanner stands in the shell's quoting.
enum class Quoting {
    Plain,   // outside quotes, also inside $(...) and `...`
    Double,  // inside "..."
    Single,  // inside '...'
};

struct Context {
    Quoting quoting;
    char closer;     // what ends a nested Plain context: ')' for $(...), '`' for `...`, else 0
    int parens = 0;  // open parentheses inside a $(...)
};

class Scanner {
  public:
    explicit Scanner(std::string_view command) : in_(command) {}

    std::string run() {
        stack_.push_back({Quoting::Plain, 0});
        while (at_ < in_.size()) step();
        return std::move(out_);
    }

  private:
    [[nodiscard]] bool placeholderAt(std::size_t i) const { return in_.substr(i, 2) == "%F"; }
    [[nodiscard]] Context& top() { return stack_.back(); }

    void copy(std::size_t n) {
        out_.append(in_.substr(at_, n));
        at_ += n;
    }

    void step() {
        switch (top().quoting) {
            case Quoting::Plain:
                plain();
                return;
            case Quoting::Double:
                doubleQuoted();
                return;
            case Quoting::Single:
                singleQuoted();
                return;
        }
    }

    void plain() {
        const char c = in_[at_];
        // The row's own quotes right around the placeholder: "%F" or '%F'.
        if ((c == '"' || c == '\'') && placeholderAt(at_ + 1) && at_ + 3 < in_.size() &&
            in_[at_ + 3] == c) {
            out_ += kPathReference;
            at_ += 4;
            return;
        }
        if (placeholderAt(at_)) {
            out_ += kPathReference;
            at_ += 2;
            return;
        }
        if (c == '\\') {
            // An escaped placeholder is still the path; the escape gives way to the quotes.
            if (placeholderAt(at_ + 1)) {
                ++at_;
                return;
            }
            copy(at_ + 1 < in_.size() ? 2 : 1);
            return;
        }
        Context& ctx = top();
        if (ctx.closer == ')' && c == '(') ++ctx.parens;
        if (ctx.closer == ')' && c == ')' && ctx.parens-- == 0) {
            stack_.pop_back();
            copy(1);
            return;
        }
        if (ctx.closer == '`' && c == '`') {
            stack_.pop_back();
            copy(1);
            return;
        }
        if (opensSubstitution()) return;
        if (c == '"') stack_.push_back({Quoting::Double, 0});
        if (c == '\'') stack_.push_back({Quoting::Single, 0});
        copy(1);
    }

    void doubleQuoted() {
        const char c = in_[at_];
        if (placeholderAt(at_)) {
            out_ += "${1}";
            at_ += 2;
            return;
        }
        if (c == '\\') {
            // Inside double quotes a backslash before "%" is a backslash; it must not escape
            // the reference's "$".
            if (placeholderAt(at_ + 1)) {
                out_ += "\\\\";
                ++at_;
                return;
            }
            copy(at_ + 1 < in_.size() ? 2 : 1);
            return;
        }
        if (opensSubstitution()) return;
        if (c == '"') stack_.pop_back();
        copy(1);
    }

    void singleQuoted() {
        if (placeholderAt(at_)) {
            out_ += "'";
            out_ += kPathReference;
            out_ += "'";
            at_ += 2;
            return;
        }
        if (in_[at_] == '\'') stack_.pop_back();
        copy(1);
    }

    // "$(" or "`" (outside single quotes) starts a command with quoting of its own.
    bool opensSubstitution() {
        if (in_.substr(at_, 2) == "$(") {
            stack_.push_back({Quoting::Plain, ')'});
            copy(2);
            return true;
        }
        if (in_[at_] == '`') {
            stack_.push_back({Quoting::Plain, '`'});
            copy(1);
            return true;
        }
        return false;
    }

    std::string_view in_;
    std::size_t at_ = 0;
    std::string out_;
    std::vector<Context> stack_;
};

}  // namespace

std::string withPathParameter(std::string_view command) {
    return Scanner(command).run();
}

}  // namespace app
