#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

/// One line of the LISTEN recordings browser: a LISTEN recording summarised from its CSV (when it
/// was recorded, how long it runs, how many rows it has, the highest engine speed and the richest
/// valid air/fuel ratio) with the screen video beside it, or a screen video whose CSV is not
/// listed. A plain value; made on any thread.
struct ListenLogRow {
  std::filesystem::path url;  ///< the CSV, or the video of a video-only row: the row's identity
  /// The date in the file name, else the file's modification time, else none.
  std::optional<std::chrono::system_clock::time_point> when;
  bool videoOnly = false;         ///< a screen video whose CSV is not listed
  double seconds = 0;             ///< the last time value minus the first; 0 without one
  std::int64_t rows = 0;          ///< the data lines of the CSV, readable or not
  std::int64_t maxRpm = -1;       ///< the highest engine speed read; -1 when none was
  std::optional<double> richest;  ///< the lowest counted air/fuel ratio
  std::optional<std::filesystem::path> video;  ///< the screen video of the recording
  std::int64_t videoBytes = 0;                 ///< its size; 0 without a video or a readable size

  /// The row of a LISTEN CSV and of the "mp4" video of the same name beside it, when there is one.
  /// Reads the header's first titles beginning "Time", "RPM" and "Wideband AFR" and the title
  /// "AFR valid"; every later non-empty line is a data line. A time or air/fuel field counts when
  /// the whole field is a finite number, an engine speed when it is a whole number; with a
  /// validity column, an air/fuel ratio counts only where that field is exactly "1". Never fails:
  /// an unreadable file gives a row without figures.
  static ListenLogRow fromCSV(const std::filesystem::path& csv);

  /// The row of a screen video whose CSV is not listed.
  static ListenLogRow fromVideo(const std::filesystem::path& video);

  /// One column of the browser's table.
  struct Column {
    std::string_view title;
    double width;   ///< in points; 0 for the last column, which takes the rest of the line
    bool trailing;  ///< aligned to the trailing edge, else the leading edge
  };
  static constexpr std::size_t columnCount = 7;
  static const std::array<Column, columnCount> columns;

  /// The texts of the row's line, one per column: "2024-01-02   03:04:05", "42 s", "1050",
  /// "6,500", "11.02", "3.2 MB" and the file name; "-" (or "none" for the video) where a figure is
  /// missing, and "   VIDEO ONLY" after the name of a video-only row.
  std::array<std::string, columnCount> cells() const;
};

}  // namespace vantrel
