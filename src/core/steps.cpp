/*
 * Settles a failed step by asking the user, or gives up unasked when the message is the known one.
 */
#include "core/steps.hpp"

namespace core {

bool Steps::retry(std::string_view message, std::string_view known) {
    if (known.empty() || message != known) {
        switch (host_.messageBox(message, "Error", Buttons::AbortRetryIgnore)) {
            case Answer::Abort:
                throw AbortProgram{};
            case Answer::Retry:
                return true;
            default:
                break;
        }
    }
    // Retry and Abort have already left, so neither changes the count or the last message.
    ++ignored_;
    lastIgnored_ = message;
    return false;
}

}  // namespace core
