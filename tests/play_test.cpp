#include "app/play.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/error.hpp"
#include "support/scripted_host.hpp"

namespace {

using core::Answer;
using testing_support::ScriptedHost;

constexpr const char* kWarning = "Cannot play; configuration file is not in current directory";

app::PlayerTable tableOf(const std::vector<std::pair<std::string, std::string>>& rows) {
    app::PlayerTable table;
    for (std::size_t i = 0; i < rows.size(); ++i)
        table.slots[i + 1] = {rows[i].first, rows[i].second, ""};
    return table;
}

TEST(ReplaceAll, ReplacesEveryOriginalOccurrenceLeftToRight) {
    struct Case {
        std::string text, pattern, replacement, expected;
    };
    const std::vector<Case> cases = {
        {"p %F %F", "%F", "X", "p X X"}, {"%F%F", "%F", "ab", "abab"}, {"p %f", "%F", "X", "p %f"},
        {"play", "%F", "X", "play"},     {"", "%F", "X", ""},          {"%F", "%F", "a%Fb", "a%Fb"},
        {"%%FF", "%F", "", "%F"},        {"aaa", "aa", "b", "ba"},     {"abc", "", "X", "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        app::ReplaceAll(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.pattern << " -> " << c.replacement;
    }
}

TEST(ShellQuote, SingleQuotesWithEscapedQuotes) {
    EXPECT_EQ(app::shellQuote("/m/a b.MOD"), "'/m/a b.MOD'");
    EXPECT_EQ(app::shellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(app::shellQuote(""), "''");
}

TEST(PlayCommandLine, ChoosesTheRowAndFillsInThePath) {
    const app::PlayerTable table = tableOf({
        {"MOD", "mp %F %F"},
        {"S3M", "sp %f"},
        {"STM", "stplay"},
        {"mtm", "lower %F"},
        {"MTM", "upper %F"},
        {"MTM", "second %F"},
    });
    struct Case {
        const char* dir;
        const char* name;
        bool found;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"/music", "SONG.MOD", true, "mp '/music/SONG.MOD' '/music/SONG.MOD'"},
        {"/", "SONG.MOD", true, "mp '/SONG.MOD' '/SONG.MOD'"},
        {"/music", "SONG.S3M", true, "sp %f"},
        {"/music", "SONG.STM", true, "stplay"},
        {"/music", "SONG.MTM", true, "upper '/music/SONG.MTM'"},
        {"/music", "SONG.mod", false, ""},
        {"/music", "A.B.MOD", false, ""},  // the extension is "B.MOD"
        {"/music", "SONG.", true, ""},     // empty extension: the first unfilled slot
        {"/music", "SONG", false, ""},
        {"/music", "", false, ""},
        {"/m", "it's.MOD", true, "mp '/m/it'\\''s.MOD' '/m/it'\\''s.MOD'"},
    };
    for (const Case& c : cases) {
        const app::PlayLine line = app::playCommandLine(table, c.dir, c.name);
        EXPECT_EQ(line.found, c.found) << c.dir << " " << c.name;
        EXPECT_EQ(line.commandLine, c.line) << c.dir << " " << c.name;
    }
}

TEST(CmdPlay, WarnsThenPlaysAndRunsUnderTheErrorPrompt) {
    const std::string dir = "/m";
    // "p '/m/" + 117 characters + "'" is 124 characters; one more blank makes 125.
    const std::string longName = std::string(113, 'n') + ".MOD";
    const std::string line124 = "p '/m/" + longName + "'";
    ASSERT_EQ(line124.size(), 124u);
    struct Case {
        const char* title;
        app::PlayerTable table;
        std::string name;
        std::vector<Answer> answers;  // for the prompts, in order
        std::vector<std::string> shown;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"loaded and matching", tableOf({{"MOD", "mp %F"}}), "A.MOD", {}, {}, {"mp '/m/A.MOD'"}},
        {"not loaded, name ending in a dot", {}, "A.", {Answer::OK}, {kWarning}, {""}},
        {"not loaded, no match", {}, "A.MOD", {Answer::OK}, {kWarning}, {}},
        {"no file selected", tableOf({{"MOD", "mp"}}), "", {}, {}, {}},
        {"empty first extension, later row plays",
         tableOf({{"", "x"}, {"MOD", "mp %F"}}),
         "A.MOD",
         {Answer::OK},
         {kWarning},
         {"mp '/m/A.MOD'"}},
        {"124 characters run", tableOf({{"MOD", "p %F"}}), longName, {}, {}, {line124}},
        {"125 characters fail",
         tableOf({{"MOD", "p  %F"}}),
         longName,
         {Answer::Ignore},
         {"Illegal function call"},
         {}},
        {"retry fails again",
         tableOf({{"MOD", "p  %F"}}),
         longName,
         {Answer::Retry, Answer::Ignore},
         {"Illegal function call", "Illegal function call"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedHost host;
        for (Answer a : c.answers) host.answer(a);
        app::cmdPlay(host, c.table, dir, c.name);
        std::vector<std::string> shown;
        for (const auto& p : host.shown) shown.push_back(p.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(host.commands, c.commands);
        EXPECT_TRUE(host.scriptDone());
    }
    ScriptedHost host;
    host.answer(Answer::OK);
    app::cmdPlay(host, {}, dir, "A.");
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Warning");
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::OK);
}

// A runner whose interpreter cannot start the first time.
class FailingOnceHost : public ScriptedHost {
  public:
    void runCommand(const std::string& commandLine) override {
        if (attempts_++ == 0) throw os::Error(os::msg::kOutOfMemory);
        ScriptedHost::runCommand(commandLine);
    }

  private:
    int attempts_ = 0;
};

TEST(CmdPlay, RetryRunsTheCommandLineAgain) {
    FailingOnceHost host;
    host.answer(Answer::Retry, "Out of memory");
    app::cmdPlay(host, tableOf({{"MOD", "mp %F"}}), "/m", "A.MOD");
    EXPECT_EQ(host.commands, std::vector<std::string>{"mp '/m/A.MOD'"});
    EXPECT_TRUE(host.scriptDone());
}

}  // namespace
