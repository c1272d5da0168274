/*
 * Chooses which tabs fit a strip and how wide they are. `fit` tries ever smaller layouts and
 * returns the first that the room allows: all tabs, then fewer whole ones, then one narrowed tab,
 * then none. Each candidate is built by `shown` and measured by `width`, so the marks for hidden
 * tabs count against the room.
 */
#include "model/TabStrip.h"

#include <algorithm>

#include "model/SqueezedRow.h"

namespace vantrel::TabStrip {

namespace {

// The first of `count` consecutive tabs out of `total`, as near `first` as lets `keep` show.
std::size_t start(std::size_t total, std::size_t count, std::size_t first, std::optional<std::size_t> keep) {
  std::size_t lowest = 0;
  std::size_t highest = total - count;
  if (keep && *keep < total) {
    // With 8 tabs, 3 shown and `keep` 5, the start must lie in 3 to 5, so `first` 0 becomes 3.
    // Adding 1 before subtracting keeps the unsigned arithmetic from wrapping.
    lowest = *keep + 1 > count ? *keep + 1 - count : 0;
    highest = std::min(highest, *keep);
  }
  return std::clamp(first, lowest, highest);
}

Fit shown(const std::vector<std::vector<double>>& steps, std::size_t first, std::size_t count, std::size_t step) {
  Fit fit{.first = first, .widths = {}, .moreBefore = first > 0, .moreAfter = first + count < steps.size()};
  for (std::size_t i = first; i < first + count; ++i) fit.widths.push_back(steps[i][step]);
  return fit;
}

double marks(const Fit& fit, double cue) { return (int(fit.moreBefore) + int(fit.moreAfter)) * cue; }

}  // namespace

Fit fit(const std::vector<std::vector<double>>& steps, double gap, double cue, double room, std::size_t first,
        std::optional<std::size_t> keep) {
  const std::size_t total = steps.size();
  if (total == 0) return {};
  // Needs at least one step in every tab.
  const std::size_t lastStep = steps.front().size() - 1;
  const std::size_t wholeStep = lastStep > 0 ? lastStep - 1 : 0;

  Fit all = shown(steps, 0, total, wholeStep);
  if (room >= width(all, gap, cue)) {
    std::vector<std::vector<double>> giving;
    // The last step is left out, because only a lone tab may narrow that far.
    for (const std::vector<double>& tab : steps) giving.emplace_back(tab.begin(), tab.begin() + long(wholeStep) + 1);
    all.widths = SqueezedRow::stepped(giving, room - double(total - 1) * gap);
    return all;
  }
  // A single tab skips this loop, since `count` starts at 0.
  for (std::size_t count = total - 1; count >= 1; --count) {
    Fit fewer = shown(steps, start(total, count, first, keep), count, wholeStep);
    if (room >= width(fewer, gap, cue)) return fewer;
  }
  // One tab, narrowing to its last step.
  Fit one = shown(steps, start(total, 1, first, keep), 1, wholeStep);
  // The marks stay full width, so the tab alone gives way.
  const double narrowed = std::min(one.widths.front(), room - marks(one, cue));
  if (narrowed >= steps[one.first][lastStep]) {
    one.widths.front() = narrowed;
    return one;
  }
  return {.first = std::min(first, total - 1), .widths = {}, .moreBefore = false, .moreAfter = room >= cue};
}

double width(const Fit& fit, double gap, double cue) {
  double tabs = 0;
  for (const double w : fit.widths) tabs += w;
  if (fit.count() > 1) tabs += double(fit.count() - 1) * gap;
  return tabs + marks(fit, cue);
}

}  // namespace vantrel::TabStrip
