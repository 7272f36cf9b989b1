// The About box, the Help pages and the message of the features still to come.
#pragma once

#include "core/host.hpp"

namespace app {

// The About box (File, About): the version line, then the notice, in one box.
void showAbout(core::Host& host);

// Help: the five Help pages, one box after the other.
void showHelp(core::Host& host);

// Sample Rip and Convert: the same message, in a box without a title.
void placeholderFeature(core::Host& host);

}  // namespace app
