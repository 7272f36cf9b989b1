// What commands need of the user interface: message and input boxes, control properties by
// name, and handing the terminal to an external command. The forms implement it for the real
// program; tests script it.
#pragma once

#include <string>
#include <string_view>

namespace core {

enum class Buttons { OK, AbortRetryIgnore };
enum class Answer { OK, Abort, Retry, Ignore };

class Host {
  public:
    virtual ~Host() = default;

    // `text` may hold CR LF line breaks; an empty `title` leaves the title bar blank.
    // A box closed without a choice answers Ignore (Abort/Retry/Ignore) or OK.
    virtual Answer messageBox(std::string_view text, std::string_view title, Buttons buttons) = 0;

    // The text typed on OK; an empty text on Cancel.
    virtual std::string inputBox(std::string_view prompt, std::string_view title) = 0;

    // A control's caption (labels) on a form, addressed by form and control name.
    virtual void setCaption(std::string_view form, std::string_view control,
                            std::string_view text) = 0;

    // A check box's Value on a form; the control name is matched without regard to case.
    virtual int value(std::string_view form, std::string_view control) = 0;

    // Runs a command line through the command interpreter with the terminal handed over,
    // and waits for it to end. Throws os::Error when the interpreter cannot be started.
    virtual void runCommand(const std::string& commandLine) = 0;
};

}  // namespace core
