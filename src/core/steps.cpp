#include "core/steps.hpp"

namespace core {

bool Steps::decide(const char* message) {
    switch (host_.messageBox(message, "Error", Buttons::AbortRetryIgnore)) {
        case Answer::Abort:
            throw AbortProgram{};
        case Answer::Retry:
            return true;
        default:
            return false;
    }
}

}  // namespace core
