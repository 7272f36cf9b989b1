/*
 * Checks the way from a chosen file name to the command the host runs. A player table row is
 * picked by the name's extension, its %F marks become references to "$1", and the path itself
 * travels beside the line rather than in it. The string steps are tested first on their own; then
 * playFile is driven through a scripted host, whose answers must be queued before the call and
 * whose recorded prompts and commands are compared after it.
 */
#include "app/play.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/path_parameter.hpp"
#include "os/error.hpp"
#include "support/scripted_host.hpp"

namespace {

using core::Answer;
using testing_support::ScriptedHost;

constexpr const char* kWarning = "Cannot play; configuration file is not in current directory";

app::PlayerTable tableOf(const std::vector<std::pair<std::string, std::string>>& rows) {
    app::PlayerTable table;
    // Rows go in from slot 1, so slot 0 and the slots after the last row keep their initial state.
    // Nothing here checks the bound: the rows must fit in the slots.
    for (std::size_t i = 0; i < rows.size(); ++i)
        table.slots[i + 1] = {rows[i].first, rows[i].second, ""};
    return table;
}

TEST(ReplaceAll, ReplacesEveryOriginalOccurrenceLeftToRight) {
    struct Case {
        std::string text, pattern, replacement, expected;
    };
    // Replaced text is not searched again: "%F" with "a%Fb" gets one replacement, and "%%FF" loses
    // its middle %F but keeps the "%F" that its ends then form. Matches do not overlap, so "aaa"
    // with "aa" -> "b" gives "ba". An empty pattern leaves the text alone.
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

// Every quoting that can stand around %F gives one word that refers to "$1".
TEST(WithPathParameter, EachPlaceholderBecomesAReferenceThatStaysOneWord) {
    struct Case {
        const char* row;
        const char* line;
    };
    // Inside double quotes a bare ${1} is enough. Single quotes would stop it from expanding, so
    // they are closed, a double-quoted reference is put in, and they are opened again. A lone
    // backslash before %F must not act on the new text: outside quotes it is dropped, since \"
    // would be a literal quote, and inside double quotes it is doubled, since \$ would stop the
    // expansion. A command substitution starts its own quoting, so a %F in it gets its own quotes
    // even within a quoted string.
    const std::vector<Case> cases = {
        {R"~(mp %F)~", R"~(mp "${1}")~"},
        {R"~(echo "%F" >> played.txt)~", R"~(echo "${1}" >> played.txt)~"},
        {R"~(echo '%F' >> played.txt)~", R"~(echo "${1}" >> played.txt)~"},
        {R"~(mp %F %F)~", R"~(mp "${1}" "${1}")~"},
        {R"~(mp --file=%F)~", R"~(mp --file="${1}")~"},
        {R"~(mp "in %F now")~", R"~(mp "in ${1} now")~"},
        {R"~(mp 'in %F now')~", R"~(mp 'in '"${1}"' now')~"},
        {R"~(mp "it's %F")~", R"~(mp "it's ${1}")~"},
        {R"~(mp '"%F"')~", R"~(mp '"'"${1}"'"')~"},
        {R"~(mp \%F)~", R"~(mp "${1}")~"},
        {R"~(mp \\%F)~", R"~(mp \\"${1}")~"},
        {R"~(mp "\%F")~", R"~(mp "\\${1}")~"},
        {R"~(mp "\"%F")~", R"~(mp "\"${1}")~"},
        {R"~(mp $(basename %F))~", R"~(mp $(basename "${1}"))~"},
        {R"~(mp "$(basename %F)")~", R"~(mp "$(basename "${1}")")~"},
        {R"~(mp "$( (cd /; echo %F) )")~", R"~(mp "$( (cd /; echo "${1}") )")~"},
        {R"~(mp "`basename %F`")~", R"~(mp "`basename "${1}"`")~"},
        {R"~(mp "a" %F 'b')~", R"~(mp "a" "${1}" 'b')~"},
        {R"~(mp "unclosed %F)~", R"~(mp "unclosed ${1})~"},
        {R"~(mp '%F)~", R"~(mp ''"${1}"')~"},
        {R"~(mp %f %%FF)~", R"~(mp %f %"${1}"F)~"},
        {R"~(stplay)~", R"~(stplay)~"},
        {R"~()~", R"~()~"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::withPathParameter(c.row), c.line) << c.row;
}

TEST(PlayCommandLine, ChoosesTheRowAndFillsInThePath) {
    // The lower-case row stands before two MTM rows: SONG.MTM must pass over it and take the first
    // exact match, not the second.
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
    };
    // `line` is what the interpreter reads, `path` its "$1", `length` that of the line typed
    // with the path in place of each %F.
    struct Result {
        bool found;
        const char* line;
        const char* path;
        std::size_t length;
    };
    // The length for SONG.MOD in /music: "mp " is 3 and the 15-character path stands twice with a
    // blank between, so 3 + 15 + 1 + 15 = 34. In / no second slash is added, which makes the path
    // 9 and the length 22. A name ending in a dot has an empty extension; it matches an unfilled
    // slot, whose empty command still counts as found. A name with no dot finds nothing.
    const std::vector<std::pair<Case, Result>> cases = {
        {{"/music", "SONG.MOD"}, {true, R"~(mp "${1}" "${1}")~", "/music/SONG.MOD", 34}},
        {{"/", "SONG.MOD"}, {true, R"~(mp "${1}" "${1}")~", "/SONG.MOD", 22}},
        {{"/music", "SONG.S3M"}, {true, "sp %f", "/music/SONG.S3M", 5}},
        {{"/music", "SONG.STM"}, {true, "stplay", "/music/SONG.STM", 6}},
        {{"/music", "SONG.MTM"}, {true, R"~(upper "${1}")~", "/music/SONG.MTM", 21}},
        {{"/music", "SONG.mod"}, {false, "", "", 0}},
        {{"/music", "A.B.MOD"}, {false, "", "", 0}},           // the extension is "B.MOD"
        {{"/music", "SONG."}, {true, "", "/music/SONG.", 0}},  // the first unfilled slot
        {{"/music", "SONG"}, {false, "", "", 0}},
        {{"/music", ""}, {false, "", "", 0}},
        {{"/m", "it's.MOD"}, {true, R"~(mp "${1}" "${1}")~", "/m/it's.MOD", 26}},
    };
    for (const auto& [c, want] : cases) {
        SCOPED_TRACE(std::string(c.dir) + " " + c.name);
        const app::PlayLine line = app::playCommandLine(table, c.dir, c.name);
        EXPECT_EQ(line.found, want.found);
        EXPECT_EQ(line.commandLine, want.line);
        EXPECT_EQ(line.path, want.path);
        EXPECT_EQ(line.length, want.length);
    }
}

TEST(CmdPlay, WarnsThenPlaysAndRunsUnderTheErrorPrompt) {
    const std::string dir = "/m";
    // "p /m/" + 119 characters is 124 characters; one more blank makes 125. The limit counts
    // the path itself, not the reference that stands for it.
    const std::string longName = std::string(115, 'n') + ".MOD";
    ASSERT_EQ(("p /m/" + longName).size(), 124u);
    const std::string play = R"~(p "${1}")~";
    struct Case {
        const char* title;
        app::PlayerTable table;
        std::string name;
        std::vector<Answer> answers;  // for the prompts, in order
        std::vector<std::string> shown;
        std::vector<std::string> commands;
    };
    // A command list holding one empty string means an empty line was run; an empty list means
    // nothing was. The warning does not stop the search, so a later row still plays after it. The
    // long path is 122 characters: "p %F" gives 124 and runs, "p  %F" gives 125 and fails. The
    // row's own quotes count too, 2 + 122 against 3 + 122.
    const std::vector<Case> cases = {
        {"loaded and matching", tableOf({{"MOD", "mp %F"}}), "A.MOD", {}, {}, {R"~(mp "${1}")~"}},
        {"not loaded, name ending in a dot", {}, "A.", {Answer::OK}, {kWarning}, {""}},
        {"not loaded, no match", {}, "A.MOD", {Answer::OK}, {kWarning}, {}},
        {"no file selected", tableOf({{"MOD", "mp"}}), "", {}, {}, {}},
        {"empty first extension, later row plays",
         tableOf({{"", "x"}, {"MOD", "mp %F"}}),
         "A.MOD",
         {Answer::OK},
         {kWarning},
         {R"~(mp "${1}")~"}},
        {"124 characters run", tableOf({{"MOD", "p %F"}}), longName, {}, {}, {play}},
        {"124 with the row's quotes",
         tableOf({{"MOD", "\"%F\""}}),
         longName,
         {},
         {},
         {R"~("${1}")~"}},
        {"125 with the row's quotes",
         tableOf({{"MOD", "p\"%F\""}}),
         longName,
         {Answer::Ignore},
         {"Illegal function call"},
         {}},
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
        app::playFile(host, c.table, dir, c.name);
        std::vector<std::string> shown;
        for (const auto& p : host.shown) shown.push_back(p.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(host.commands, c.commands);
        EXPECT_TRUE(host.scriptDone());
    }
    // The loop compares only the prompt texts, so the warning's title and buttons are checked once
    // here.
    ScriptedHost host;
    host.answer(Answer::OK);
    app::playFile(host, {}, dir, "A.");
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Warning");
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::OK);
}

// A runner whose interpreter cannot start the first time.
class FailingOnceHost : public ScriptedHost {
  public:
    void runCommand(const std::string& commandLine, const std::string& path) override {
        // The old value is tested, so just the first call, at 0, throws. It does so before the
        // base class is reached, which therefore records only the later calls.
        if (attempts_++ == 0) throw os::Error(os::msg::kOutOfMemory);
        ScriptedHost::runCommand(commandLine, path);
    }

  private:
    int attempts_ = 0;
};

TEST(CmdPlay, RetryRunsTheCommandLineAgain) {
    FailingOnceHost host;
    host.answer(Answer::Retry, "Out of memory");
    app::playFile(host, tableOf({{"MOD", "mp %F"}}), "/m", "A.MOD");
    // Two attempts leave one recorded command, because the failed one never got to the recording.
    // The path must come through the retry unchanged as well.
    EXPECT_EQ(host.commands, std::vector<std::string>{R"~(mp "${1}")~"});
    EXPECT_EQ(host.commandPaths, std::vector<std::string>{"/m/A.MOD"});
    EXPECT_TRUE(host.scriptDone());
}

}  // namespace
