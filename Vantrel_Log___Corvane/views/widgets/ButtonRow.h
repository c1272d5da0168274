#pragma once

#include <vector>

namespace vantrel {

class BigButton;

/// How a row of buttons and the text after them share a width that may be too narrow for both.
namespace ButtonRow {

/// The widths of `buttons`, whose own widths are `own`, and last of the text, in `room` (the row's
/// width less its padding and the gaps between its children). In a row too narrow for the own
/// widths and the text's `textRoom`, the buttons narrow together: first down to the widths that
/// show their captions whole, then, caption by caption shrinking, to the widths that show them whole
/// at half size. Only then does the text give up room, and last, in a row narrower than any window
/// allows, the buttons too; so nothing overlaps.
std::vector<double> widths(const std::vector<const BigButton*>& buttons, const std::vector<double>& own, double textRoom,
                           double room);

}  // namespace ButtonRow

}  // namespace vantrel
