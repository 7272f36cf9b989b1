// The About box, the Help pages and the message of the features still to come.
#pragma once

#include "core/host.hpp"

namespace app {

// mnuFileAbout_Click: the version line, then the notice, in one box.
void mnuFileAbout(core::Host& host);

// mnuHelp_Click: the five Help pages, one box after the other.
void mnuHelp(core::Host& host);

// cmdSamp_Click and cmdConvert_Click: the same message, in a box without a title.
void placeholderFeature(core::Host& host);

}  // namespace app
