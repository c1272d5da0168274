#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// One recorded log summarised for the lists of pulls and LISTEN recordings: when, how long, how
/// many rows, and the figures a tuner looks at first. A plain value, safe to pass between threads.
struct LogSummary {
  std::filesystem::path url;                                ///< the log file
  std::optional<std::chrono::system_clock::time_point> when;  ///< the log's date and time
  std::size_t rows = 0;                                     ///< data lines
  double seconds = 0;  ///< last finite time minus the first; 0 without any
  double maxRpm = std::numeric_limits<double>::quiet_NaN();    ///< NaN when the log has none
  double maxBoost = std::numeric_limits<double>::quiet_NaN();  ///< NaN when the log has none
  double minAfr = std::numeric_limits<double>::quiet_NaN();    ///< the lowest AFR above 0; NaN when none
  double minKnock = 0;  ///< the most negative knock value; 0 when none is below 0
  std::optional<std::string> error;   ///< "unreadable" (reading failed) or "empty" (no line)
  std::optional<std::string> source;  ///< the Accessport that wrote it (`Accessport::describe`)

  /// The file name.
  std::string name() const { return url.filename().string(); }

  /// The summary of the log at `file`; never fails (problems land in `error`). The file is read
  /// once and only running figures are kept. The header's first columns beginning "Time (",
  /// "RPM (", a boost title, an AF sensor 1 ratio and a feedback knock title give the figures;
  /// fields are split at every comma without quote handling, and a field counts only when it is
  /// wholly a finite number.
  static LogSummary make(const std::filesystem::path& file);

  /// The one-line text: the date ("yyyy-MM-dd HH:mm:ss", local time) or else the file name, then
  /// "2024-06-12 18:45:01, 42 s, 1050 rows, max 6,812 rpm, 19.4 psi, lowest AFR 11.02, knock -1.4
  /// deg", "-" for each figure the log lacks and ", no knock" when no knock value is below 0.
  std::string line() const;

  /// The logs in the pulls `folder` and in its "accessport" sub-folder (not deeper), newest first.
  /// A log is a regular file whose extension is "csv" in any case and whose name begins "pull" or
  /// "sim" (exact case), or whose first line, trimmed of double quotes and spaces, begins "time" in
  /// any case: so pulls by name, and Accessport datalogs, LISTEN recordings and renamed pulls by their
  /// first column. A log is dated by `dateFromName`, else by its modification time, else as the
  /// most distant past; logs of one date come in no particular order. A folder that cannot be
  /// listed gives nothing.
  static std::vector<std::filesystem::path> logFiles(const std::filesystem::path& folder);

  /// The date written in a log's file name: the first 15 characters after its first "-", read as
  /// "yyyyMMdd-HHmmss" in the local time zone, so "pull-20240612-184501.csv",
  /// "sim-20240612-184501.csv" and "listen-20240612-184501.csv" all give 12 June 2024, 18:45:01.
  /// None when the name has no "-", fewer than 15 characters follow it, or they are no such date
  /// ("listen-sim-20240612-184501.csv" reads "sim-2024061" and has none).
  static std::optional<std::chrono::system_clock::time_point> dateFromName(std::string_view name);
};

}  // namespace vantrel
