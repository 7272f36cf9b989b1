/*
 * Runs the about box, the help and the placeholder notice against a scripted host instead of a
 * user. A test queues its answers first, then makes one app call, then reads the prompts the host
 * recorded in `shown`, so the answers must be in place before the call. Each test has a host of
 * its own and shares no state with the others.
 */
#include "app/messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_host.hpp"

namespace {

using core::Answer;
using testing_support::ScriptedHost;

TEST(Messages, AboutShowsTheVersionLineThenTheNotice) {
    ScriptedHost host;
    host.answer(Answer::OK);
    app::showAbout(host);
    ASSERT_EQ(host.shown.size(), 1u);
    const std::string& text = host.shown[0].text;
    // Everything after the first CR LF counts as the notice, so a second line break would land in
    // it and fail the check below. The + 2 steps over the CR and the LF.
    const std::size_t lineEnd = text.find("\r\n");
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_EQ(text.substr(0, lineEnd), std::string("Glintharbor version ") + GLINT_VERSION);
    const std::string notice = text.substr(lineEnd + 2);
    EXPECT_FALSE(notice.empty());
    EXPECT_EQ(notice.find_first_of("\r\n"), std::string::npos);  // exactly two lines
    EXPECT_EQ(host.shown[0].title, "About");
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::OK);
}

TEST(Messages, HelpShowsFivePagesInOrderWhateverClosesThem) {
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"Help: Page 1/5",
         "Use Tab or Alt+highlightedletter to switch controls or click the mouse on them."},
        {"Help: Page 2/5",
         "To play a file: choose the proper drive, directory, and file; and choose Play or "
         "double click on the file. If the file doesn't play it either isn't a valid module type "
         "defined in GLINTHB.CFG, or GLINTHB.CFG is not in the current directory."},
        {"Help: Page 3/5",
         "To scan a file: choose the proper drive, directory, and file; and choose Scan."},
        {"Help: Page 4/5",
         "To 'custom rip' a part of a file: choose the proper drive, directory, and file; and "
         "choose Custom Rip."},
        {"Help: Page 5/5",
         "To get information about a file: choose the proper drive, directory, and file; and "
         "choose Information."},
    };
    ScriptedHost host;
    // The first page is closed with Ignore and the other four with OK: five recorded pages show
    // that an answer other than OK does not end the help early.
    for (int i = 0; i < 5; ++i) host.answer(i == 0 ? Answer::Ignore : Answer::OK);
    app::showHelp(host);
    // Stopping here on a wrong count keeps the loop from indexing past the recorded prompts.
    ASSERT_EQ(host.shown.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(host.shown[i].title, pages[i].first);
        EXPECT_EQ(host.shown[i].text, pages[i].second);
        EXPECT_EQ(host.shown[i].buttons, core::Buttons::OK);
    }
}

TEST(Messages, PlaceholderHasNoTitleAndChangesNothing) {
    ScriptedHost host;
    host.answer(Answer::OK, "This feature will be in Glintharbor 3.0.");
    app::placeholderFeature(host);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "");
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::OK);
    EXPECT_TRUE(host.labelLog.empty());
    EXPECT_TRUE(host.commands.empty());
}

}  // namespace
