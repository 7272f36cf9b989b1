/*
 * Runs info::showInformation on real files, mostly in a temporary directory, while a scripted host
 * answers its message boxes, then compares what the boxes showed. Answers are queued before the
 * call, in the order the boxes will come up. A table of file contents and expected reports drives
 * the successful cases; separate tests cover the Abort, Retry and Ignore paths and unusual sizes
 * and paths. The title string passed in is an output as well, and the input channel is expected to
 * be closed again afterwards.
 */
#include "info/info_report.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/steps.hpp"
#include "os/channels.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

using namespace std::string_literals;
using core::Answer;
using os::Channel;
using testing_support::runUnprivileged;
using testing_support::ScriptedHost;
using testing_support::TempDir;

namespace {

// Cuts a longer string as well as filling a shorter one, so the result is exactly size bytes and
// can stand for a fixed-width field.
std::string padded(std::string s, std::size_t size, char fill = '\0') {
    s.resize(size, fill);
    return s;
}

// Every message box shown, as "title: text" lines.
std::string shownLog(const ScriptedHost& host) {
    std::string log;
    // The report box has a space on each side of its path, so with an empty text its line reads "
    // path : ".
    for (const auto& p : host.shown) log += p.title + ": " + p.text + "\n";
    return log;
}

struct ReportCase {
    // Also becomes the test's name once other characters are stripped, so labels must still differ
    // in their letters and digits alone.
    const char* label;
    std::string bytes;
    std::string report;
};

// The s suffix keeps the zero byte in the middle. This and the 669 message must stay above
// kReports, which copies them during static initialization, and that runs in order of definition.
const std::string kModTitle = "\x01\x02\r\nAB\x7F\xFF\x1A\x1B\x00\x08\t\xFF\xFE "s;  // 16 bytes
const std::string k669Message =
    padded("Song line one", 36) + padded("line two", 36, ' ') + padded("\xFF\r\nthree", 36, '\x01');

// Sizes and title widths can be counted from the rows: MultiTracker is 4 bytes of signature, 20 of
// title and 4 of "rest", so 28; the 669 file is 2 + 3 * 36 + 4 = 114. Titles are expected at full
// width with their zero and control bytes unchanged, and where the file ends early the remainder
// is zero bytes.
const ReportCase kReports[] = {
    {"empty file: two lines", "", "Size: 0\r\nType: ?"},
    {"size line", std::string(1234, '\0'), "Size: 1234\r\nType: ?"},
    {"UltraTracker: no title line", padded("MAS_UTrack_V", 64, 'x'),
     "Size: 64\r\nType: UltraTracker music module"},
    {"MultiTracker: 20-byte title as stored", "MTM\x10"s + padded("Song\0 x "s, 20, ' ') + "rest",
     "Size: 28\r\nType: MultiTracker music module\r\nTitle: Song\0 x "s + std::string(12, ' ')},
    {"Farandole: 28-byte title with zero bytes", "FAR\xFE"s + padded("Far tune", 28) + "more",
     "Size: 36\r\nType: Farandole Composer music module\r\nTitle: "s + padded("Far tune", 28)},
    {"PSM title past the end reads zero bytes",
     "PSM\xFE"
     "abc",
     "Size: 7\r\nType: ProTracker Studio music module\r\nTitle: "s + padded("abc", 59)},
    {"MOD title of control bytes and 0xFF", padded(padded(kModTitle, 20, '\xFF'), 1080) + "M.K.",
     "Size: 1084\r\nType: 4-channel ProTracker music module\r\nTitle: "s +
         padded(kModTitle, 20, '\xFF')},
    {"ST3 sample title at 48", padded(padded(""s, 48) + "Sample name", 76) + "SCRS",
     "Size: 80\r\nType: Digiplayer/Scream Tracker 3 sample\r\nTitle: "s +
         padded("Sample name", 28)},
    {"669: five lines from offset 2", "if"s + k669Message + "tail",
     "Size: 114\r\nType: Composer 669 music module\r\nTitle: "s + k669Message.substr(0, 36) +
         "\r\n       " + k669Message.substr(36, 36) + "\r\n       " + k669Message.substr(72)},
    {"669 shorter than its message", "ifhi",
     "Size: 4\r\nType: Composer 669 music module\r\nTitle: "s + padded("hi", 36) + "\r\n       " +
         std::string(36, '\0') + "\r\n       " + std::string(36, '\0')},
};

class InfoReport : public testing::TestWithParam<ReportCase> {};

TEST_P(InfoReport, ShowsOneBoxTitledWithThePath) {
    const ReportCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("file.bin", c.bytes);
    ScriptedHost host;
    host.answer(Answer::OK);
    os::Channels channels;
    std::string title;

    info::showInformation(host, channels, path, title);

    // An unexpected error prompt would add a second box, so the count is checked, with the log as
    // its message, before the first box is read.
    ASSERT_EQ(host.shown.size(), 1u) << shownLog(host);
    EXPECT_EQ(host.shown[0].text, c.report);
    EXPECT_EQ(host.shown[0].title, " " + path + " ");
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::OK);
    EXPECT_FALSE(channels.isOpen(Channel::Input));
}

// Test names may hold only letters, digits and underscores, so "size line" becomes "sizeline".
INSTANTIATE_TEST_SUITE_P(Reports, InfoReport, testing::ValuesIn(kReports), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.label))
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name;
});

// Runs an action when the error prompt comes up, before answering it from the script.
class RepairingHost : public ScriptedHost {
  public:
    std::function<void()> onError;
    core::Answer messageBox(std::string_view text, std::string_view title,
                            core::Buttons buttons) override {
        // The action is taken out of the member before it is called, so it runs for the first
        // error prompt only. It runs before the answer is returned, so a Retry already finds its
        // effect.
        if (title == "Error" && onError) std::exchange(onError, nullptr)();
        return ScriptedHost::messageBox(text, title, buttons);
    }
};

TEST(InfoReportFailures, RetryAfterTheVanishedFileIsBackCompletesTheReport) {
    TempDir dir;
    const std::string path = dir.file("gone.mtm");
    RepairingHost host;
    host.onError = [&] {
        // The literal is split after \x10 because a hex escape takes in every hex digit that
        // follows, and the B, a and c of "Back" are such digits.
        dir.write("gone.mtm",
                  "MTM\x10"
                  "Back again");
    };
    host.answer(Answer::Retry, "File not found").answer(Answer::OK);
    os::Channels channels;
    std::string title = "old title";

    info::showInformation(host, channels, path, title);

    ASSERT_EQ(host.shown.size(), 2u) << shownLog(host);
    EXPECT_EQ(host.shown[0].buttons, core::Buttons::AbortRetryIgnore);
    // The size is 4 bytes of signature plus the 10 of "Back again"; the title is filled to 20 with
    // zero bytes.
    EXPECT_EQ(host.shown[1].text,
              "Size: 14\r\nType: MultiTracker music module\r\nTitle: "s + padded("Back again", 20));
    EXPECT_EQ(title, padded("Back again", 20));
    EXPECT_FALSE(channels.isOpen(Channel::Input));
}

// Ignoring the failed open leaves no file to read from, so the next step fails with its own
// message. Ignoring that too leads to the final box, and the old title must have been cleared on
// the way.
TEST(InfoReportFailures, IgnoreGoesOnWithEachLaterStep) {
    TempDir dir;
    const std::string rows[][2] = {{dir.file("vanished.mod"), "File not found"},
                                   {dir.path().string(), "Path/File access error"}};
    for (const auto& [path, message] : rows) {
        ScriptedHost host;
        host.answer(Answer::Ignore, message)
            .answer(Answer::Ignore, "Bad file name or number")
            .answer(Answer::OK);
        os::Channels channels;
        std::string title = "stale";

        info::showInformation(host, channels, path, title);

        // The size line's step was ignored too, so the box has no report text at all.
        EXPECT_EQ(shownLog(host),
                  "Error: " + message + "\nError: Bad file name or number\n " + path + " : \n");
        EXPECT_TRUE(title.empty());
        EXPECT_TRUE(host.scriptDone());
    }
}

TEST(InfoReportFailures, IgnoredReadFailureStillReportsTheSizeAndAnEmptyType) {
    // Opens fine (its size reads as 0), but reading at offset 0 fails. Retry identifies the
    // file afresh and fails the same way; Ignore goes on with the size line.
    const std::string path = "/proc/self/mem";
    // Both runs share the last two answers; the retrying one queues an extra answer first and so
    // expects the same error twice.
    for (const bool retryFirst : {false, true}) {
        ScriptedHost host;
        if (retryFirst) host.answer(Answer::Retry, "Device I/O error");
        host.answer(Answer::Ignore, "Device I/O error").answer(Answer::OK);
        os::Channels channels;
        std::string title = "stale";

        info::showInformation(host, channels, path, title);

        const std::string errors = retryFirst ? "Error: Device I/O error\n" : "";
        // The open succeeded, so the size line is there, unlike after an ignored open. The type
        // stays empty, whereas an empty file gets "?".
        EXPECT_EQ(shownLog(host),
                  errors + "Error: Device I/O error\n " + path + " : Size: 0\r\nType: \n");
        EXPECT_TRUE(host.scriptDone());
        EXPECT_TRUE(title.empty());
        EXPECT_FALSE(channels.isOpen(Channel::Input));
    }
}

TEST(InfoReportFailures, AbortEndsTheCommand) {
    TempDir dir;
    ScriptedHost host;
    host.answer(Answer::Abort, "File not found");
    os::Channels channels;
    std::string title;
    EXPECT_THROW(info::showInformation(host, channels, dir.file("missing"), title),
                 core::AbortProgram);
    // The one box is the error prompt: no report follows the exception.
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST(InfoReportFailures, UnreadableFileShowsPermissionDenied) {
    TempDir dir;
    const std::string path = dir.write("locked.mod", "MThd");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path.c_str(), 0);

    // Root can read a file whatever its mode, so mode 0 only has an effect without privileges. The
    // directory was set to 0755 so that the unprivileged user can still reach the file.
    const std::string log = runUnprivileged([&] {
        ScriptedHost host;
        host.answer(Answer::Ignore).answer(Answer::Ignore).answer(Answer::OK);
        os::Channels channels;
        std::string title;
        info::showInformation(host, channels, path, title);
        return shownLog(host);
    });

    EXPECT_EQ(log, "Error: Permission denied\nError: Bad file name or number\n " + path + " : \n");
}

TEST(InfoReportSizes, FileBeyondTwoGibReportsItsTrueSize) {
    TempDir dir;
    const std::string path = dir.write("huge.mid", "MThd");
    // The sum is 3221225472 + 1234 = 3221226706, above the signed 32-bit maximum of 2147483647, so
    // the shift has to be done in 64 bits. Growing the file keeps its first four bytes, by which
    // it is still recognized as MIDI.
    const std::int64_t size = (std::int64_t{3} << 30) + 1234;
    ASSERT_EQ(::truncate(path.c_str(), size), 0);  // sparse: no disk space used
    ScriptedHost host;
    host.answer(Answer::OK);
    os::Channels channels;
    std::string title;

    info::showInformation(host, channels, path, title);

    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "Size: 3221226706\r\nType: MIDI file");
}

TEST(InfoReportSizes, FileInTheRootDirectoryKeepsItsSingleSlash) {
    std::string found;
    std::error_code ec;
    // Nothing is created in the root directory; the first readable regular file already there
    // serves, and without one the test is skipped.
    for (const auto& e : std::filesystem::directory_iterator("/", ec)) {
        if (e.is_regular_file(ec) && ::access(e.path().c_str(), R_OK) == 0) {
            found = e.path().string();
            break;
        }
    }
    if (found.empty()) GTEST_SKIP() << "no readable file directly in /";
    ScriptedHost host;
    host.answer(Answer::OK);
    os::Channels channels;
    std::string title;

    info::showInformation(host, channels, found, title);

    ASSERT_EQ(host.shown.size(), 1u) << shownLog(host);
    // Joining "/" and the name with another slash would show "//name" here.
    EXPECT_EQ(host.shown[0].title, " /" + std::filesystem::path(found).filename().string() + " ");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The type is left open because the file could be anything.
    EXPECT_EQ(host.shown[0].text.rfind(
                  "Size: " + std::to_string(std::filesystem::file_size(found)) + "\r\nType: ", 0),
              0u);
}

}  // namespace
