#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

/// One recorded log summarised for the lists of pulls and LISTEN recordings.
struct LogSummary {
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
