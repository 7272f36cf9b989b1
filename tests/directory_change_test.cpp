// Directory changes that fail: a directory that vanished after it was listed, one that cannot be
// read, and a starting directory that can be entered but not listed. Each is asked about with the
// error prompt; Ignore stays in the directory shown before, Retry tries again, Abort ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/main_window.hpp"
#include "core/steps.hpp"
#include "os/listing.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "tui/backend/headless_backend.hpp"

namespace {

using testing_support::TempDir;
using tui::Event;
using tui::Key;

// The main window on `root`, headless, with the error prompt's answers scripted as keys.
struct Browser {
    explicit Browser(const std::string& root) : window(screen, root, {"/"}) {}

    void send(const Event& e) { window.main.form.handle(e, screen); }
    // Highlights the directory list's entry for `path`.
    void highlight(const std::string& path) {
        auto& dir = window.main.dirBox;
        window.main.form.setFocus(&dir);
        for (int i = 0; i < dir.listCount(); ++i)
            if (dir.list(i) == path) dir.setListIndex(i);
    }
    // Answers the next error prompt with Alt+`key`, keeping the prompt's text.
    void answerPrompt(char key) {
        backend.then([this](const tui::ScreenBuffer& s) { prompts.push_back(s.text()); }).alt(key);
    }
    [[nodiscard]] bool prompted(const std::string& message, std::size_t i = 0) const {
        return i < prompts.size() && prompts[i].find(message) != std::string::npos &&
               prompts[i].find("Error") != std::string::npos;
    }
    // Where the browser stands: directory list, file list and label, in one line.
    [[nodiscard]] std::string shows() {
        auto& m = window.main;
        return m.dirBox.path() + " | " + m.filBox.path() + " | " + m.lblDir.caption();
    }

    tui::HeadlessBackend backend;
    tui::Screen screen{backend};
    app::MainWindow window;
    std::vector<std::string> prompts;
};

class DirectoryChange : public ::testing::Test {
  protected:
    DirectoryChange() {
        std::filesystem::create_directories(root + "/sub");
        std::filesystem::create_directories(root + "/gone");
        std::ofstream(root + "/SONG.MOD") << "M.K.";
        std::ofstream(root + "/sub/inner.s3m") << "SCRM";
        browser.window.Form_Load();
    }
    std::string at(const std::string& dir) { return dir + " | " + dir + " | D&irectory: " + dir; }

    TempDir temp;
    std::string root = temp.path().string();
    Browser browser{root};
};

TEST_F(DirectoryChange, EnterOnAVanishedDirectoryAsksIgnoreStaysRetryOpensAbortEnds) {
    auto& w = browser.window;
    std::filesystem::remove(root + "/gone");
    browser.highlight(root + "/gone");
    browser.answerPrompt('i');
    browser.send(Event::of(Key::Enter));
    EXPECT_TRUE(browser.prompted("Path not found"));
    EXPECT_EQ(browser.shows(), at(root)) << "Ignore stays in the directory shown before";
    EXPECT_EQ(w.main.filBox.names(), std::vector<std::string>{"SONG.MOD"});

    // Retry once the directory is back opens it.
    browser.backend.then(
        [&](const tui::ScreenBuffer&) { std::filesystem::create_directory(root + "/gone"); });
    browser.answerPrompt('r');
    browser.send(Event::of(Key::Enter));
    EXPECT_TRUE(browser.prompted("Path not found", 1));
    EXPECT_EQ(browser.shows(), at(root + "/gone"));
    EXPECT_TRUE(browser.backend.empty());

    // Abort ends the program.
    browser.highlight(root);
    browser.send(Event::of(Key::Enter));
    std::filesystem::remove(root + "/sub/inner.s3m");
    std::filesystem::remove(root + "/sub");
    browser.highlight(root + "/sub");
    browser.answerPrompt('a');
    EXPECT_THROW(browser.send(Event::of(Key::Enter)), core::AbortProgram);
    EXPECT_TRUE(browser.prompted("Path not found", 2));
}

TEST_F(DirectoryChange, DoubleClickOnAVanishedDirectoryAsksAsEnterDoes) {
    auto& w = browser.window;
    std::filesystem::remove(root + "/gone");
    browser.highlight(root + "/gone");
    const tui::Rect list = w.main.form.screenRect(w.main.dirBox);
    const int row = list.row + 1 + w.main.dirBox.listIndex();  // the list shows from its top
    browser.answerPrompt('i');
    browser.send(Event::click(row, list.col + 3, tui::MouseAction::DoubleClick));
    EXPECT_TRUE(browser.prompted("Path not found"));
    EXPECT_EQ(browser.shows(), at(root));
    EXPECT_TRUE(browser.backend.empty());
}

TEST_F(DirectoryChange, PatternTypedInAVanishedDirectoryListsNothing) {
    auto& w = browser.window;
    std::filesystem::remove(root + "/SONG.MOD");
    std::filesystem::remove_all(root);
    w.main.txtFile.setText("*.MOD");
    EXPECT_TRUE(w.main.filBox.names().empty());
    EXPECT_EQ(browser.shows(), at(root));
}

// Permission bits stop only an ordinary user: the browser runs in a child as one, and reports
// what it showed.
TEST(UnreadableDirectory, StartingInOneOrOpeningOneAsksAndIgnoreKeepsTheUserGoing) {
    TempDir temp;
    const std::string root = temp.path().string();
    const std::string listless = root + "/listless";  // can be entered, not listed
    const std::string locked = root + "/locked";      // neither
    std::filesystem::create_directories(listless + "/inside");
    std::ofstream(listless + "/SONG.MOD") << "M.K.";
    std::filesystem::create_directories(locked);
    ::chmod(root.c_str(), 0755);
    ::chmod(listless.c_str(), 0711);
    ::chmod(locked.c_str(), 0700);

    const std::string log = testing_support::runUnprivileged([&] {
        if (::access(locked.c_str(), R_OK) == 0) return std::string("no-op");
        std::string out;
        Browser b(listless);
        auto& m = b.window.main;
        b.answerPrompt('i');
        b.window.Form_Load();
        out += std::string(b.prompted("Permission denied") ? "asked" : "not asked") + "\n";
        out += b.shows() + " | " + std::to_string(m.filBox.listCount()) + " files, " +
               std::to_string(m.dirBox.listCount()) + " entries\n";

        // Up to the parent, which lists; then Enter on the locked directory.
        b.highlight(root);
        b.send(Event::of(Key::Enter));
        out += b.shows() + "\n";
        b.highlight(locked);
        b.answerPrompt('r');
        b.answerPrompt('i');
        b.send(Event::of(Key::Enter));
        out += std::string(b.prompted("Permission denied", 1) && b.prompted("Permission denied", 2)
                               ? "asked twice"
                               : "not asked twice") +
               "\n";
        out += b.shows() + "\n";
        return out;
    });
    if (log == "no-op") GTEST_SKIP() << "permission bits do not stop the owner of the directories";
    const auto at = [](const std::string& d) { return d + " | " + d + " | D&irectory: " + d; };
    const std::size_t chain = os::pathChain(listless).size();  // and no subdirectory
    EXPECT_EQ(log, "asked\n" + at(listless) + " | 0 files, " + std::to_string(chain) +
                       " entries\n" + at(root) + "\nasked twice\n" + at(root) + "\n");
}

}  // namespace
