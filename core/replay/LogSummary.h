#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vantrel {

/// One recorded log summarised for the lists of pulls and LISTEN recordings.
struct LogSummary {
  /// The date written in a log's file name: the first 15 characters after its first "-", read as
  /// "yyyyMMdd-HHmmss" in the local time zone, so "pull-20240612-184501.csv",
  /// "sim-20240612-184501.csv" and "listen-20240612-184501.csv" all give 12 June 2024, 18:45:01.
  /// None when the name has no "-", fewer than 15 characters follow it, or they are no such date
  /// ("listen-sim-20240612-184501.csv" reads "sim-2024061" and has none).
  static std::optional<std::chrono::system_clock::time_point> dateFromName(std::string_view name);
};

}  // namespace vantrel
