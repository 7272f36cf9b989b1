#include "app/app_host.hpp"

#include "os/interpreter.hpp"
#include "tui/dialogs.hpp"

namespace app {

core::Answer AppHost::messageBox(std::string_view text, std::string_view title,
                                 core::Buttons buttons) {
    return tui::messageBox(screen_, text, title, buttons);
}

std::string AppHost::inputBox(std::string_view prompt, std::string_view title) {
    return tui::inputBox(screen_, prompt, title);
}

// A command may set labels thousands of times a second; the screen follows at its own pace.
void AppHost::setProgressText(std::string_view text) {
    progress_.setCaption(text);
    screen_.update();
}

void AppHost::setStatusText(std::string_view text) {
    status_.setCaption(text);
    screen_.update();
}

core::ScanOptions AppHost::scanOptions() {
    // A box counts as on only with a Value of exactly 1.
    core::ScanOptions options;
    for (std::size_t i = 0; i < core::kScanOptionCount; ++i) {
        const auto o = static_cast<core::ScanOption>(i);
        options.set(o, scanSetup_.optionBox(o).value() == 1);
    }
    return options;
}

void AppHost::runCommand(const std::string& commandLine, const std::string& path) {
    screen_.suspendWhile([&] { os::runInterpreter(commandLine, {path}); });
}

}  // namespace app
