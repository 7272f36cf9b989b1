/*
 * Builds the dialog in the constructor alone: each control is created inside `form` and kept as a
 * reference. The initializers run in the header's declaration order, so `form` has to stay
 * declared ahead of the references.
 */
#include "forms/custom_rip_form.hpp"

namespace forms {

using tui::Rect;

// clang-format off
// Each control: name, Rect{row, column, height, width} in the interior, tab index, caption.
CustomRipForm::CustomRipForm()
    : form("frmQuellmoxCustom", "Custom Rip", Rect{4, 11, 16, 58}),
      lblFile(form.add<tui::Label>("lblFile", Rect{2, 2, 1, 20}, 0, "Sa&ve ripped data to:")),
      txtFile(form.add<tui::TextBox>("txtFile", Rect{1, 24, 3, 30}, 1)),
      lblStart(form.add<tui::Label>("lblStart", Rect{5, 2, 1, 31}, 2,
                                    "&Starting offset (0=first byte):")),
      txtStart(form.add<tui::TextBox>("txtStart", Rect{4, 34, 3, 20}, 3)),
      lblEnd(form.add<tui::Label>("lblEnd", Rect{8, 22, 1, 11}, 4, "&End offset:")),
      txtEnd(form.add<tui::TextBox>("txtEnd", Rect{7, 34, 3, 20}, 5)),
      cmdExtract(form.add<tui::Button>("cmdExtract", Rect{10, 14, 3, 13}, 6, "&Extract")),
      cmdCancel(form.add<tui::Button>("cmdCancel", Rect{10, 30, 3, 12}, 7, "&Cancel")) {
    // clang-format on
    form.minMaxButtons = false;
    form.defaultButton = &cmdExtract;
    form.cancelButton = &cmdCancel;
    // Typing starts in the file name box, tab index 1; index 0 belongs to its label.
    form.setFocus(&txtFile);
}

}  // namespace forms
