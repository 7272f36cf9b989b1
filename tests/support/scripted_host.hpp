// A Host for tests: answers message and input boxes from a script, in order, and records what
// was shown. An unexpected or unanswered prompt fails the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace testing_support {

struct Prompt {
    enum class Kind { Message, Input } kind;
    std::string text;
    std::string title;
    core::Buttons buttons = core::Buttons::OK;
};

class ScriptedHost : public core::Host {
  public:
    // Script the next message box's answer; `expectText` (when given) must equal its text.
    ScriptedHost& answer(core::Answer a, std::optional<std::string> expectText = std::nullopt) {
        script_.push_back({Prompt::Kind::Message, a, {}, std::move(expectText)});
        return *this;
    }
    // Script the next input box's answer ("" is Cancel).
    ScriptedHost& type(std::string text, std::optional<std::string> expectPrompt = std::nullopt) {
        script_.push_back(
            {Prompt::Kind::Input, core::Answer::OK, std::move(text), std::move(expectPrompt)});
        return *this;
    }

    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons buttons) override {
        shown.push_back({Prompt::Kind::Message, std::string(text), std::string(title), buttons});
        const Step s = next(Prompt::Kind::Message, text);
        return s.answer;
    }

    std::string inputBox(std::string_view prompt, std::string_view title) override {
        shown.push_back({Prompt::Kind::Input, std::string(prompt), std::string(title)});
        return next(Prompt::Kind::Input, prompt).typed;
    }

    void setProgressText(std::string_view text) override {
        progress = text;
        labelLog.push_back("progress=" + progress);
    }

    void setStatusText(std::string_view text) override {
        status = text;
        labelLog.push_back("status=" + status);
    }

    core::ScanOptions scanOptions() override { return options; }

    void runCommand(const std::string& commandLine, const std::string& path) override {
        commands.push_back(commandLine);
        commandPaths.push_back(path);
    }

    // Everything scripted was used.
    [[nodiscard]] bool scriptDone() const { return script_.empty(); }

    std::vector<Prompt> shown;
    std::string progress;               // the last progress text
    std::string status;                 // the last status text
    std::vector<std::string> labelLog;  // "progress=..." and "status=...", in order
    core::ScanOptions options = core::ScanOptions::all();
    std::vector<std::string> commands;
    std::vector<std::string> commandPaths;  // the path each command got as "$1"

  private:
    struct Step {
        Prompt::Kind kind;
        core::Answer answer;
        std::string typed;
        std::optional<std::string> expect;
    };

    Step next(Prompt::Kind kind, std::string_view text) {
        if (script_.empty()) {
            ADD_FAILURE() << "unscripted prompt: " << text;
            return {kind, core::Answer::Ignore, {}, {}};
        }
        Step s = script_.front();
        script_.pop_front();
        EXPECT_EQ(s.kind, kind) << "prompt of the wrong kind: " << text;
        if (s.expect) {
            EXPECT_EQ(*s.expect, text);
        }
        return s;
    }

    std::deque<Step> script_;
};

}  // namespace testing_support
