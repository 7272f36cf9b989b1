// Glintharbor: finds tracker music modules inside other files.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.hpp"
#include "cli/batch.hpp"
#include "core/steps.hpp"
#include "os/drives.hpp"
#include "tui/backend/ncurses_backend.hpp"

int main(int argc, char** argv) {
    // Any argument selects the batch command, which never touches the terminal's screen.
    if (argc > 1) return cli::runBatch(std::vector<std::string>(argv + 1, argv + argc));
    std::setlocale(LC_ALL, "");
    // Past a file-size limit a write then fails with EFBIG ("Disk full") instead of the signal
    // ending the program with the terminal taken over.
    std::signal(SIGXFSZ, SIG_IGN);
    // Keys come from standard input; anything but a terminal would leave the screen waiting
    // for keys that never come.
    if (::isatty(STDIN_FILENO) == 0) {
        std::fprintf(stderr, "glintharbor: standard input is not a terminal\n");
        return 1;
    }
    try {
        const std::string cwd = std::filesystem::current_path().string();
        tui::NcursesBackend backend;
        tui::Screen screen(backend);
        app::MainWindow window(screen, cwd, os::listDrives());
        window.run();
        return 0;
    } catch (const core::AbortProgram&) {
        return 1;
    } catch (const std::exception& e) {
        // The backend has given the terminal back by now.
        std::fprintf(stderr, "glintharbor: %s\n", e.what());
        return 1;
    }
}
