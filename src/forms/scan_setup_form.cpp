/*
 * Builds the scan options dialog from a table that ties each check box to one scan option. The
 * constructor goes through a separate list of names, looks each up in the table, adds its box to
 * the frame and files the pointer under its option, where optionBox() finds it.
 */
#include "forms/scan_setup_form.hpp"

#include <array>
#include <string_view>

namespace forms {
namespace {

using tui::Rect;
using O = core::ScanOption;

struct Box {
    std::string_view name;
    std::string_view caption;
    int top;
    int width;
    int tabIndex;
    core::ScanOption option;
};

// Positions are inside Frame1; every box starts checked.
constexpr std::array<Box, 13> kBoxes{{
    {"chkMOD4", "&4-channel MODs: \"M.K.\", \"M!K!\", \"FLT4\"", 0, 42, 1, O::Mod4},
    {"chkMOD6", "&6-channel MODs: \"6CHN\"", 1, 26, 2, O::Mod6},
    {"chkMOD8", "&8-channel MODs: \"8CHN\", \"FLT8\"", 2, 34, 3, O::Mod8},
    {"chkS3M", "S&3Ms: \"SCRM\"", 3, 16, 4, O::S3m},
    {"chkSTM1", "&STMs: \"!Scream!\"", 4, 20, 5, O::Stm},
    {"chkSTM2", "&Converted STMs: \"BMOD2STM\"", 5, 30, 6, O::ConvertedStm},
    {"chk669T", "&Titled 669s: \"if\"", 6, 21, 7, O::Titled669},
    {"chk669UT", "&Un-titled 669s: \"if  \"", 7, 26, 8, O::Untitled669},
    {"chkMTM", "&MTMs: \"MTM\"", 8, 15, 9, O::Mtm},
    {"chkFAR", "&FARs: \"FAR\xFE\"", 9, 16, 10, O::Far},
    {"chkULT", "&ULTs: \"MAS_UTrack_V\"", 10, 24, 11, O::Ult},
    {"chkAMF", "&AMFs: \"AMF\"", 11, 15, 12, O::Amf},
    {"chkPSM", "&PSMs: \"PSM\xFE\"", 12, 16, 13, O::Psm},
}};

// Linear search by exact name; a name in the constructor's list that kBoxes lacks throws.
const Box& box(std::string_view name) {
    for (const Box& b : kBoxes)
        if (b.name == name) return b;
    throw std::out_of_range(std::string(name));
}

tui::CheckBox& addBox(tui::Form& form, tui::Frame& frame, const Box& b) {
    auto& c = form.add<tui::CheckBox>(std::string(b.name), Rect{b.top, 1, 1, b.width}, b.tabIndex,
                                      std::string(b.caption), 1);
    // The row and column given above count from this frame.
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
          "chkFAR", "chkULT", "chkPSM", "chkSTM1", "chkAMF"}) {
        // The list sets only the order of creation; row and tab index come from the table.
        // "chk669T" is added fourth, yet sits at row 6 with tab index 7.
        const Box& b = box(name);
        // optionBox() dereferences this slot without a null check, so an option it is asked for
        // needs its box in the list above.
        optionBoxes_[static_cast<std::size_t>(b.option)] = &addBox(form, Frame1, b);
    }
    form.defaultButton = &cmdOK;
    // Looked up by name, as no member refers to this box; it has to follow the loop that adds it.
    form.setFocus(form.find("chkMOD4"));
}

}  // namespace forms
