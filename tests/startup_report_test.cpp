// The one-line report with which a GLINTHB.CFG that cannot be read ends the program at start-up,
// and the note it adds for lines ended by LF alone.
#include <gtest/gtest.h>

#include "app/main_window.hpp"
#include "app/player_table.hpp"
#include "support/temp_dir.hpp"
#include "tui/backend/headless_backend.hpp"

namespace {

TEST(StartupReport, NamesTheFailureAndNotesLinesEndedByLfAlone) {
    // Only the two cases whose rows end in bare LF expect this suffix; the CR LF file with an
    // empty last line fails with the same message but without it.
    const std::string lf = " (its lines end in LF alone; rows need CR LF)";
    const struct {
        const char* name;
        std::string bytes;
        std::string report;  // empty: loads
    } cases[] = {
        {"two LF rows", "MOD,mp,a\nS3M,sp,b\n", "GLINTHB.CFG: Input past end of file" + lf},
        {"three LF rows", "MOD,mp,a\nS3M,sp,b\nSTM,st,c\n",
         "GLINTHB.CFG: Input past end of file" + lf},
        {"CR LF with an empty last line", "MOD,mp,a\r\n\r\n",
         "GLINTHB.CFG: Input past end of file"},
        {"LF only after the end mark", "MOD,mp,a\r\n\r\n\x1A\n\n",
         "GLINTHB.CFG: Input past end of file"},
        {"CR LF rows", "MOD,mp,a\r\nS3M,sp,b\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        dir.write("GLINTHB.CFG", c.bytes);
        // The backend is declared before the screen, and the screen before the window, so each
        // outlives the object built on it when the case ends.
        tui::HeadlessBackend backend;
        tui::Screen screen(backend);
        app::MainWindow window(screen, dir.path().string(), {"/"});
        // Stays empty unless a StartupError is caught, so a load that succeeds matches the empty
        // expectation; an exception of another type leaves the loop and fails the test.
        std::string report;
        try {
            window.Form_Load();
        } catch (const app::StartupError& e) {
            report = e.what();
        }
        EXPECT_EQ(report, c.report);
        EXPECT_TRUE(backend.empty()) << "nothing was asked";
    }
}

TEST(StartupReport, LfAloneIsALineFeedWithoutACarriageReturnBeforeTheEndMark) {
    EXPECT_TRUE(app::endsLinesWithLfAlone("\n"));
    // One bare LF is enough, even after a proper CR LF line.
    EXPECT_TRUE(app::endsLinesWithLfAlone("a\r\nb\n"));
    // The CR must come directly before the LF; one after it does not count.
    EXPECT_TRUE(app::endsLinesWithLfAlone("a\n\r"));
    EXPECT_FALSE(app::endsLinesWithLfAlone("a\r\nb\r\n"));
    EXPECT_FALSE(app::endsLinesWithLfAlone("a\rb"));
    // The only bare LF follows the 0x1A end mark, so it is ignored.
    EXPECT_FALSE(app::endsLinesWithLfAlone("a\r\n\x1A\n"));
    EXPECT_FALSE(app::endsLinesWithLfAlone(""));
}

}  // namespace
