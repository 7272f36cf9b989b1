/*
 * Shows fixed texts in boxes with only an OK button, through whichever host the caller passes.
 * Nothing is stored and the answers are ignored.
 */
#include "app/messages.hpp"

#include <array>
#include <string_view>

namespace app {
namespace {

struct HelpPage {
    std::string_view title;
    std::string_view text;
};

// The titles carry both page number and total, so adding a page means editing the titles as well
// as the array size. A size larger than the list would show empty boxes at the end.
constexpr std::array<HelpPage, 5> kHelpPages{{
    {"Help: Page 1/5",
     "Use Tab or Alt+highlightedletter to switch controls or click the mouse on them."},
    {"Help: Page 2/5",
     "To play a file: choose the proper drive, directory, and file; and choose Play or double "
     "click on the file. If the file doesn't play it either isn't a valid module type defined in "
     "GLINTHB.CFG, or GLINTHB.CFG is not in the current directory."},
    {"Help: Page 3/5",
     "To scan a file: choose the proper drive, directory, and file; and choose Scan."},
    {"Help: Page 4/5",
     "To 'custom rip' a part of a file: choose the proper drive, directory, and file; and choose "
     "Custom Rip."},
    {"Help: Page 5/5",
     "To get information about a file: choose the proper drive, directory, and file; and choose "
     "Information."},
}};

}  // namespace

void showAbout(core::Host& host) {
    // GLINT_VERSION has to be a string literal, because it is joined to its neighbours at compile
    // time.
    host.messageBox("Glintharbor version " GLINT_VERSION
                    "\r\nFinds, saves and plays the music modules inside other files.",
                    "About", core::Buttons::OK);
}

void showHelp(core::Host& host) {
    for (const HelpPage& page : kHelpPages)
        host.messageBox(page.text, page.title, core::Buttons::OK);
}

void placeholderFeature(core::Host& host) {
    host.messageBox("This feature will be in Glintharbor 3.0.", "", core::Buttons::OK);
}

}  // namespace app
