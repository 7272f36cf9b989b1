// The main window driven headlessly: layout, the file browser's rules, and the commands that
// must do nothing without a selection.
#include "app/main_window.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "os/error.hpp"
#include "os/listing.hpp"
#include "support/golden.hpp"
#include "support/temp_dir.hpp"
#include "tui/backend/headless_backend.hpp"

namespace {

using testing_support::TempDir;
using tui::Event;
using tui::Key;

// Holds a directory with known files, a screen without a terminal and the window under test.
// Events passed to send() go straight to the form; those queued in backend_ are for whatever waits
// for input, such as a message box or runModal().
class MainWindowTest : public ::testing::Test {
  protected:
    // An empty dir stands for the fixture's own temporary directory; a derived fixture can pass
    // another. The body runs after temp_ is built, and root_ gets its value here before the files
    // are written below it.
    explicit MainWindowTest(const std::string& dir = {}) {
        root_ = dir.empty() ? temp_.path().string() : dir;
        std::filesystem::create_directories(root_ + "/sub/deeper");
        for (const char* name : {"SONG.MOD", "tune.mod", "X.S3M", "readme", "notes.txt"})
            std::ofstream(root_ + "/" + name) << name;
        // A one-letter name without an extension, which makes six visible files together with the
        // five above.
        std::ofstream(root_ + "/x") << "";
        std::ofstream(root_ + "/.hidden.mod") << "h";
    }

    // Builds the window on the first call and returns the same one afterwards, so a test can still
    // change drives_ before that call. Form_Load() runs once, before a test sees the window.
    app::MainWindow& window() {
        if (!window_) {
            window_ = std::make_unique<app::MainWindow>(screen_, root_, drives_);
            window_->Form_Load();
        }
        return *window_;
    }
    tui::Form& form() { return window().main.form; }
    void send(const Event& e) { form().handle(e, screen_); }
    void typeKeys(std::string_view s) {
        // The cast keeps a byte above 127 from turning negative on its way to a character code.
        for (char c : s) send(Event::character(static_cast<unsigned char>(c)));
    }
    std::vector<std::string> files() { return window().main.filBox.names(); }

    TempDir temp_;
    std::string root_;
    std::vector<std::string> drives_{"/"};
    tui::HeadlessBackend backend_;
    // The order of these members matters: the screen refers to the backend, so it comes after it.
    // The window is built with the screen and stands last, so it is destroyed first.
    tui::Screen screen_{backend_};
    std::unique_ptr<app::MainWindow> window_;
};

TEST_F(MainWindowTest, StartsOnTheWorkingDirectoryWithEveryOrdinaryFile) {
    auto& w = window();
    EXPECT_EQ(w.main.dirBox.path(), root_);
    EXPECT_EQ(w.main.filBox.path(), root_);
    EXPECT_EQ(w.main.txtFile.text(), "*.*");
    EXPECT_EQ(w.main.filBox.pattern(), "*.*");
    EXPECT_EQ(w.main.lblDir.caption(), "D&irectory: " + root_);
    // Directories and the hidden file are missing from the list. Case is ignored, and "x" comes
    // before "X.S3M" because it is the shorter of two names that start alike.
    EXPECT_EQ(files(), (std::vector<std::string>{"notes.txt", "readme", "SONG.MOD", "tune.mod", "x",
                                                 "X.S3M"}));
    EXPECT_EQ(w.main.filBox.fileName(), "");
    EXPECT_EQ(screen_.displaySettings[16], 1);
}

TEST_F(MainWindowTest, PatternNarrowsTheListKeystrokeByKeystroke) {
    auto& w = window();
    w.main.form.setFocus(&w.main.txtFile);
    // The cursor has to stand behind the "*.*" for three Backspaces to empty the field.
    send(Event::of(Key::End));
    for (int i = 0; i < 3; ++i) send(Event::of(Key::Backspace));
    EXPECT_TRUE(files().empty()) << "an empty pattern lists nothing";
    typeKeys("*");
    EXPECT_EQ(files().size(), 6u);
    typeKeys(".M");
    EXPECT_TRUE(files().empty()) << "no name ends in .M";
    typeKeys("OD");
    EXPECT_EQ(files(), (std::vector<std::string>{"SONG.MOD", "tune.mod"}));
    typeKeys(";*.S3M");
    EXPECT_EQ(w.main.filBox.pattern(), "*.MOD;*.S3M");
    EXPECT_EQ(files(), (std::vector<std::string>{"SONG.MOD", "tune.mod", "X.S3M"}));
    // The field now ends in "*.S3Mx", which no longer fits X.S3M; the first pattern still works on
    // its own.
    typeKeys("x");
    EXPECT_EQ(files(), (std::vector<std::string>{"SONG.MOD", "tune.mod"}));
}

TEST_F(MainWindowTest, EnterInTheDirectoryListOpensItAndPutsBackTheFullPattern) {
    auto& w = window();
    // Set to something other than "*.*", so that the reset after opening a directory can be seen.
    w.main.txtFile.setText("*.MOD");
    w.main.form.setFocus(&w.main.dirBox);
    send(Event::of(Key::Down));  // the entry below the current directory: "sub"
    EXPECT_EQ(w.main.dirBox.path(), root_) << "moving the highlight does not open";
    send(Event::of(Key::Enter));
    EXPECT_EQ(w.main.dirBox.path(), root_ + "/sub");
    EXPECT_EQ(w.main.filBox.path(), root_ + "/sub");
    EXPECT_EQ(w.main.txtFile.text(), "*.*");
    EXPECT_EQ(w.main.filBox.pattern(), "*.*");
    EXPECT_EQ(w.main.lblDir.caption(), "D&irectory: " + root_ + "/sub");
    // The parent is in the chain above: Up then Enter goes back.
    send(Event::of(Key::Up));
    // After the change the highlight is on "sub" with its parent one entry above, which is what
    // makes a single Up enough.
    send(Event::of(Key::Enter));
    EXPECT_EQ(w.main.dirBox.path(), root_);
}

TEST_F(MainWindowTest, SelectedFilePathJoinsWithOneSlash) {
    auto& w = window();
    w.main.form.setFocus(&w.main.filBox);
    // With nothing selected, the first Down picks the first entry rather than the second.
    send(Event::of(Key::Down));
    EXPECT_EQ(w.main.filBox.fileName(), "notes.txt");
    EXPECT_EQ(w.selectedFilePath(), root_ + "/notes.txt");
    w.main.filBox.setPath("/");
    EXPECT_EQ(w.main.filBox.fileName(), "") << "a new listing has no selection";
    // The root is checked through joinPath() directly, since the test cannot count on any
    // particular file in "/".
    EXPECT_EQ(os::joinPath("/", "SONG.MOD"), "/SONG.MOD");
}

TEST_F(MainWindowTest, CommandsWithoutASelectionDoNothing) {
    auto& w = window();
    // Taken before the commands, so the test compares with the caption the window started with.
    const std::string progress = w.main.lbl2.caption();
    // Any box would wait for input the headless script does not hold, and throw.
    w.cmdScan_Click();
    w.cmdInfo_Click();
    w.cmdCustom_Click();
    EXPECT_EQ(w.main.lbl2.caption(), progress);
    EXPECT_EQ(w.main.lbl4.caption(), "(none)");
}

TEST_F(MainWindowTest, PlayWithoutConfigurationWarnsThenRunsNothing) {
    auto& w = window();
    std::string shown;
    // The script is queued first because cmdPlay_Click() comes back only after the box is
    // answered. The callback copies the screen's text while the box is up, then Enter closes it.
    backend_.then([&](const tui::ScreenBuffer& s) { shown = s.text(); }).key(Key::Enter);
    w.cmdPlay_Click();
    EXPECT_NE(shown.find("Cannot play; configuration file is not in current directory"),
              std::string::npos);
    EXPECT_NE(shown.find("Warning"), std::string::npos);
    // An empty script shows that the box took its Enter, and zero suspends that the screen was not
    // given up to another program.
    EXPECT_TRUE(backend_.empty());
    EXPECT_EQ(backend_.suspends(), 0);
}

TEST_F(MainWindowTest, DoubleClickOnAFileRunsPlay) {
    auto& w = window();
    const tui::Rect list = w.main.form.screenRect(w.main.filBox);
    backend_.key(Key::Enter);  // the warning
    // The form takes screen positions, so the list's own place is added: one row down skips the
    // border and hits the first entry, notes.txt.
    send(Event::click(list.row + 1, list.col + 2, tui::MouseAction::DoubleClick));
    EXPECT_EQ(w.main.filBox.fileName(), "notes.txt");
    EXPECT_TRUE(backend_.empty()) << "the warning box was shown and answered";
}

TEST_F(MainWindowTest, DriveThatCannotBeReadShowsThePromptIgnoreKeepsTheDirectory) {
    const std::string missing = root_ + "/drive-not-mounted";
    // Has to come before the first window() call, which hands the drives to the window. The second
    // drive is just a path that does not exist yet.
    drives_ = {"/", missing};
    auto& w = window();
    std::string prompt;
    backend_.then([&](const tui::ScreenBuffer& s) { prompt = s.text(); }).alt('i');
    w.main.drvBox.setDrive(missing);
    EXPECT_NE(prompt.find("Path not found"), std::string::npos);
    EXPECT_NE(prompt.find("Error"), std::string::npos);
    // After Ignore the drive box keeps the new choice while the directory list and its label stay
    // on the old directory.
    EXPECT_EQ(w.main.drvBox.drive(), missing);
    EXPECT_EQ(w.main.dirBox.path(), root_);
    EXPECT_EQ(w.main.lblDir.caption(), "D&irectory: " + root_);

    // Retry after the cause is gone completes the change.
    w.main.drvBox.setDrive("/");
    // The callback creates the directory while the prompt is waiting, so the retry that Alt+R asks
    // for finds it.
    backend_.then([&](const tui::ScreenBuffer&) { std::filesystem::create_directory(missing); })
        .alt('r');
    w.main.drvBox.setDrive(missing);
    EXPECT_EQ(w.main.dirBox.path(), missing);
    EXPECT_EQ(w.main.txtFile.text(), "*.*");
}

TEST_F(MainWindowTest, AccessKeysMoveTheFocusAndSharedLettersAlternate) {
    auto& w = window();
    send(Event::altKey('d'));
    EXPECT_EQ(w.main.form.focused(), &w.main.drvBox);
    send(Event::altKey('i'));
    EXPECT_EQ(w.main.form.focused(), &w.main.dirBox);
    send(Event::altKey('i'));
    EXPECT_EQ(w.main.form.focused(), &w.main.cmdInfo) << "a shared letter moves the focus only";
    send(Event::altKey('i'));
    EXPECT_EQ(w.main.form.focused(), &w.main.dirBox);
    // From the directory list this lands on cmdInfo again, the starting point for the Tab steps
    // below.
    send(Event::altKey('i'));
    send(Event::of(Key::Tab));
    EXPECT_EQ(w.main.form.focused(), &w.main.cmdConvert);
    send(Event::of(Key::Tab));
    EXPECT_EQ(w.main.form.focused(), &w.main.txtFile) << "the pattern field is last in tab order";
    send(Event::of(Key::Tab));
    EXPECT_EQ(w.main.form.focused(), &w.main.drvBox);
    // Going back from the first control wraps to the last, the reverse of the Tab before it.
    send(Event::of(Key::BackTab));
    EXPECT_EQ(w.main.form.focused(), &w.main.txtFile);
}

TEST_F(MainWindowTest, FileExitEndsTheModalLoop) {
    auto& w = window();
    // Alt+F opens the File menu and "x" picks Exit. The keys are queued beforehand because
    // runModal() does not return until the form is closed.
    backend_.alt('f').typeText("x");
    screen_.runModal(w.main.form);
    EXPECT_FALSE(w.main.form.visible);
    EXPECT_TRUE(backend_.empty());
}

// The layout at start-up, in a directory of its own directly under /tmp, so that the screen
// differs from run to run only in that directory's name, which the snapshot replaces.
class MainWindowSnapshot : public MainWindowTest {
  protected:
    // uniqueDir() is static because its result is needed before the base class exists. It has
    // already made the directory, which the base constructor accepts and fills.
    MainWindowSnapshot() : MainWindowTest(uniqueDir()) {}
    // The directory lies outside temp_, so it has to be removed here.
    ~MainWindowSnapshot() override { std::filesystem::remove_all(root_); }
    static std::string uniqueDir() {
        // An array and not a pointer to the literal, because mkdtemp() writes the final name over
        // the six X's.
        char name[] = "/tmp/glintharbor-snapshot-XXXXXX";
        if (::mkdtemp(name) == nullptr) throw std::runtime_error("no directory under /tmp");
        return name;
    }
    // The screen's text with this run's directory name as in the golden file.
    [[nodiscard]] std::string stable(std::string text) const {
        // Drops the five characters of "/tmp/" and keeps the last part of the path. The
        // replacement has the same length, so the text behind it on a row stays in its column and
        // frames still line up with the golden file.
        const std::string name = root_.substr(std::string("/tmp/").size());
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.replace(at, name.size(), "glintharbor-snapshot-XXXXXX");
        return text;
    }
};

TEST_F(MainWindowSnapshot, StartUpScreenMatchesTheGoldenFile) {
    auto& w = window();
    tui::ScreenBuffer shown;
    // The buffer is copied at the first wait for input, before Alt+F opens the menu, so the
    // comparison sees the untouched start-up screen.
    backend_.then([&](const tui::ScreenBuffer& s) { shown = s; }).alt('f').typeText("x");
    screen_.runModal(w.main.form);
    testing_support::expectGolden("main_window.txt", stable(shown.text()));
    // The active title bar is bright white on blue, everything else black on light grey.
    EXPECT_EQ(shown.at(0, 40).attr, (tui::Attr{tui::Color::White, tui::Color::Blue}));
    EXPECT_EQ(shown.at(10, 10).attr, (tui::Attr{tui::Color::Black, tui::Color::LightGray}));
}

}  // namespace

namespace {

TEST_F(MainWindowTest, MouseChoosesMenuItemsAndTogglesCheckBoxes) {
    auto& w = window();
    using tui::MouseAction;
    // The callbacks below fill these while runModal() runs, so they are checked after it returns.
    std::string about;
    bool setupShown = false;
    // File menu: its title sits at row 1, column 3; the drop-down lists Scan Setup on row 3,
    // a separator, About on row 5.
    backend_.push(Event::click(1, 3))
        .push(Event::click(5, 4))
        .then([&](const tui::ScreenBuffer& s) { about = s.text(); })
        .key(Key::Enter)
        .push(Event::click(1, 3))
        .push(Event::click(3, 4));  // Scan Setup
    // In Scan Setup, chkMOD6 is on the second row inside the frame: screen row 5, column 19.
    backend_
        .then([&](const tui::ScreenBuffer& s) {
            setupShown = s.text().find("Scan for") != std::string::npos;
        })
        .push(Event::click(5, 19))
        .key(Key::Enter)
        .alt('f')
        .typeText("x");
    screen_.runModal(w.main.form);
    EXPECT_NE(about.find("Glintharbor version"), std::string::npos);
    EXPECT_TRUE(setupShown);
    // The click cleared chkMOD6, while chkMOD4, which was not clicked, is set: the position hit
    // the intended box.
    EXPECT_EQ(w.scanSetup.form.get<tui::CheckBox>("chkMOD6").value(), 0);
    EXPECT_EQ(w.scanSetup.form.get<tui::CheckBox>("chkMOD4").value(), 1);
    EXPECT_TRUE(backend_.empty());
}

}  // namespace
