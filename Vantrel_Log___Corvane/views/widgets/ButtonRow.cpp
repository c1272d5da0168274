/*
 * Describes each button, and the text after them, as five widths from widest to narrowest, and has
 * SqueezedRow::stepped fit those steps to the room.
 */
#include "views/widgets/ButtonRow.h"

#include <algorithm>

#include "model/SqueezedRow.h"
#include "views/widgets/BigButton.h"

namespace vantrel::ButtonRow {

std::vector<double> widths(const std::vector<const BigButton*>& buttons, const std::vector<double>& own, double textRoom,
                           double room) {
  std::vector<std::vector<double>> steps;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const double whole = std::min<double>(own[i], buttons[i]->wholeWidth());
    const double least = std::min<double>(whole, buttons[i]->leastWidth());
    // Own 120, whole 90 and least 60 give 120, 90, 60, 60, 0: the repeated 60 holds the buttons
    // still while the text drops to 0. The minimums above keep the steps from rising.
    steps.push_back({own[i], whole, least, least, 0});
  }
  steps.push_back({textRoom, textRoom, textRoom, 0, 0});
  return SqueezedRow::stepped(steps, room);
}

}  // namespace vantrel::ButtonRow
