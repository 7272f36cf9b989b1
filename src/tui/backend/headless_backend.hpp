// A backend without a terminal: events come from a script, presented screens are kept.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <variant>

#include "tui/backend/backend.hpp"

namespace tui {

// Thrown when a modal loop waits for input that the script does not hold.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless script has no more events") {}
};

class HeadlessBackend : public Backend {
  public:
    using Check = std::function<void(const ScreenBuffer&)>;

    HeadlessBackend& push(Event e) {
        script_.emplace_back(e);
        return *this;
    }
    HeadlessBackend& key(Key k) { return push(Event::of(k)); }
    HeadlessBackend& typeText(std::string_view text) {
        for (char c : text) push(Event::character(static_cast<unsigned char>(c)));
        return *this;
    }
    HeadlessBackend& alt(char c) { return push(Event::altKey(c)); }
    // Runs `check` on the last presented screen when the script reaches this point.
    HeadlessBackend& then(Check check) {
        script_.emplace_back(std::move(check));
        return *this;
    }

    void present(const ScreenBuffer& buffer) override { last_ = buffer; }
    Event wait() override {
        while (!script_.empty()) {
            auto item = std::move(script_.front());
            script_.pop_front();
            if (auto* e = std::get_if<Event>(&item)) return *e;
            std::get<Check>(item)(last_);
        }
        throw ScriptExhausted();
    }
    void suspend() override { ++suspends_; }
    void resume() override {}
    void setInsertCursor(bool insert) override { insertCursor_ = insert; }

    [[nodiscard]] const ScreenBuffer& screen() const { return last_; }
    [[nodiscard]] int suspends() const { return suspends_; }
    [[nodiscard]] bool empty() const { return script_.empty(); }
    [[nodiscard]] bool insertCursor() const { return insertCursor_; }

  private:
    std::deque<std::variant<Event, Check>> script_;
    ScreenBuffer last_;
    int suspends_ = 0;
    bool insertCursor_ = true;
};

}  // namespace tui
