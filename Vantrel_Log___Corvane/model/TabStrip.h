#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace vantrel {

/// Which of a row of tabs a strip shows, and how wide, in the room it has. The strip never shows
/// part of a tab: a tab is shown whole at its width, or not at all, and an end of the strip beyond
/// which tabs are hidden holds a mark `cue` wide that says so.
///
/// Each tab gives way in steps (`steps[i]`, widest first, every tab with as many): all of them
/// step down together through all but their last step, as `SqueezedRow::stepped` shares the room
/// out. With less room, tabs are hidden, the shown ones keeping that last-but-one step, down to a
/// single tab; that one then narrows to its last step. The tabs shown are consecutive, from
/// `first` on; with less room they are a part of those shown with more, so no tab ever shows less
/// in a wider strip.
namespace TabStrip {

struct Fit {
  std::size_t first = 0;       ///< the first tab shown
  std::vector<double> widths;  ///< the widths of the tabs shown, from `first`
  bool moreBefore = false;     ///< tabs are hidden before the first one shown
  bool moreAfter = false;      ///< tabs are hidden after the last one shown

  std::size_t count() const { return widths.size(); }
};

/// The tabs of `steps` in `room`, `gap` apart. Shown tabs begin at `first`, or as near it as lets
/// the tab `keep` show; with room for no tab at all, none shows and only the mark of more after.
Fit fit(const std::vector<std::vector<double>>& steps, double gap, double cue, double room, std::size_t first,
        std::optional<std::size_t> keep);

/// The width the tabs of `fit` take with their gaps and marks.
double width(const Fit& fit, double gap, double cue);

}  // namespace TabStrip

}  // namespace vantrel
