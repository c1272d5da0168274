#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace vantrel {

/// How the name of one of the program's own files is cut to fit a cell of a list of files. Those
/// names ("sim-20261218-070149.csv", "pull-…", "listen-…", "listen-sim-…", perhaps "-2" after the
/// time, and what the list adds after the name, such as "   REC") are alike at both ends and are
/// told apart by their stamp: two pulls of one day by the time, pulls of two days by the date. So a
/// name too long for its cell gives up its pieces from the least telling on: the extension, alike
/// for the whole list; the year; the kind ("sim-", "listen-sim-"); what follows the stamp and the
/// extension ("   REC", or a name's own ending); the month and day. The time goes last, cut from its
/// start where even it alone does not fit. Each run of pieces given up shows as one "…"; the
/// extension goes without one where the name shows one already ("sim-…1218-070149").
struct FileNameCut {
  /// How wide a text is drawn.
  using Width = std::function<double(const QString&)>;

  /// `text` as it shows in `room`: whole where it fits, else cut as above. None when `text` holds
  /// no stamp ("yyyyMMdd-HHmmss"), for the caller to cut it its own way.
  static std::optional<QString> shown(const QString& text, double room, const Width& width);
};

}  // namespace vantrel
