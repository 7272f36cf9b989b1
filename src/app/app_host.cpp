#include "app/app_host.hpp"

#include <stdexcept>

#include "os/interpreter.hpp"
#include "tui/basic_controls.hpp"
#include "tui/dialogs.hpp"

namespace app {

core::Answer AppHost::messageBox(std::string_view text, std::string_view title,
                                 core::Buttons buttons) {
    return tui::messageBox(screen_, text, title, buttons);
}

std::string AppHost::inputBox(std::string_view prompt, std::string_view title) {
    return tui::inputBox(screen_, prompt, title);
}

tui::Control& AppHost::control(std::string_view form, std::string_view name) const {
    for (tui::Form* f : forms_) {
        if (f->name() != form) continue;
        if (tui::Control* c = f->find(name)) return *c;
    }
    throw std::out_of_range("no control " + std::string(form) + "." + std::string(name));
}

void AppHost::setCaption(std::string_view form, std::string_view name, std::string_view text) {
    tui::Label* label = nullptr;
    for (const KnownLabel& k : labels_)
        if (k.name == name && k.form == form) label = k.label;
    if (!label) {
        label = &dynamic_cast<tui::Label&>(control(form, name));
        labels_.push_back({std::string(form), std::string(name), label});
    }
    label->setCaption(text);
    // A command may set labels thousands of times a second; the screen follows at its own pace.
    screen_.update();
}

int AppHost::value(std::string_view form, std::string_view name) {
    return dynamic_cast<tui::CheckBox&>(control(form, name)).value();
}

void AppHost::runCommand(const std::string& commandLine) {
    screen_.suspendWhile([&] { os::runInterpreter(commandLine); });
}

}  // namespace app
