#include "forms/scan_setup_form.hpp"

#include <array>
#include <string_view>

namespace forms {
namespace {

using tui::Rect;

struct Box {
    std::string_view name;
    std::string_view caption;
    int top;
    int width;
    int tabIndex;
};

// Positions are inside Frame1; every box starts checked.
constexpr std::array<Box, 13> kBoxes{{
    {"chkMOD4", "&4-channel MODs: \"M.K.\", \"M!K!\", \"FLT4\"", 0, 42, 1},
    {"chkMOD6", "&6-channel MODs: \"6CHN\"", 1, 26, 2},
    {"chkMOD8", "&8-channel MODs: \"8CHN\", \"FLT8\"", 2, 34, 3},
    {"chkS3M", "S&3Ms: \"SCRM\"", 3, 16, 4},
    {"chkSTM1", "&STMs: \"!Scream!\"", 4, 20, 5},
    {"chkSTM2", "&Converted STMs: \"BMOD2STM\"", 5, 30, 6},
    {"chk669T", "&Titled 669s: \"if\"", 6, 21, 7},
    {"chk669UT", "&Un-titled 669s: \"if  \"", 7, 26, 8},
    {"chkMTM", "&MTMs: \"MTM\"", 8, 15, 9},
    {"chkFAR", "&FARs: \"FAR\xFE\"", 9, 16, 10},
    {"chkULT", "&ULTs: \"MAS_UTrack_V\"", 10, 24, 11},
    {"chkAMF", "&AMFs: \"AMF\"", 11, 15, 12},
    {"chkPSM", "&PSMs: \"PSM\xFE\"", 12, 16, 13},
}};

const Box& box(std::string_view name) {
    for (const Box& b : kBoxes)
        if (b.name == name) return b;
    throw std::out_of_range(std::string(name));
}

tui::CheckBox& addBox(tui::Form& form, tui::Frame& frame, std::string_view name) {
    const Box& b = box(name);
    auto& c = form.add<tui::CheckBox>(std::string(b.name), Rect{b.top, 1, 1, b.width}, b.tabIndex,
                                      std::string(b.caption), 1);
    c.container = &frame;
    return c;
}

}  // namespace

ScanSetupForm::ScanSetupForm()
    : form("frmQuellmoxScan", "Scan Setup", Rect{1, 14, 23, 52}),
      Frame1(form.add<tui::Frame>("Frame1", Rect{1, 2, 15, 46}, 0, "&Scan for")),
      cmdOK(form.add<tui::Button>("cmdOK", Rect{17, 19, 3, 12}, 14, "OK")) {
    // The form's control list, in its own order.
    for (std::string_view name :
         {"chkMOD4", "chkMOD6", "chkMOD8", "chk669T", "chk669UT", "chkMTM", "chkSTM2", "chkS3M",
          "chkFAR", "chkULT", "chkPSM", "chkSTM1", "chkAMF"})
        addBox(form, Frame1, name);
    form.defaultButton = &cmdOK;
    form.setFocus(form.find("chkMOD4"));
}

}  // namespace forms
