#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// A recorded pull loaded whole for viewing: its value columns, the time of every row and each
/// column's values and range. Read from a pull CSV of the logging engine or any CSV of that shape
/// (an Accessport datalog in the pulls folder). An immutable value once made.
struct PullFile {
  /// The smallest and largest value of one column.
  struct Range {
    double min = 0;
    double max = 0;
    bool operator==(const Range&) const = default;
  };

  std::filesystem::path url;  ///< the file it was read from
  /// The titles of the kept value columns, in file order, exactly as the header writes them
  /// (quotes and blanks included). The time column is not among them.
  std::vector<std::string> columns;
  /// The first field of every kept row, in file order: always finite, never sorted or shifted.
  std::vector<double> time;
  /// One array per column with one entry per row of `time` up to the column's last present value:
  /// the column's value in that row, or NaN where the row has no number for the column. A present
  /// value is always finite, so NaN means absent; the rows past a column's array have no value for
  /// it either. A whole pull costs 8 bytes a cell, and rows that stop short of a wide header cost
  /// nothing for the columns they lack.
  std::vector<std::vector<double>> data;
  /// One entry per column: the range of its present values; none when it has no value at all.
  std::vector<std::optional<Range>> extremes;

  /// Column `column`'s value in row `row`; none where it is absent. Throws `std::out_of_range`
  /// when there is no such column or row.
  std::optional<double> value(std::size_t column, std::size_t row) const;

  /// The column a channel is read from, found by the beginnings of its usual titles: the prefixes
  /// are tried in order, each against every title from the first, ignoring letter case, so an
  /// earlier prefix wins over an earlier column. Titles are compared as written (a leading blank or
  /// quote does not match). None when no title begins with any of them.
  std::optional<std::size_t> columnIndex(const std::vector<std::string_view>& prefixes) const;

  /// Reads a pull. None when the file cannot be read or has no non-empty line; a file with a header
  /// and no readable row gives a pull without rows. The first header title is the time column,
  /// whatever it says; every other title is a value column unless, trimmed of quotes and spaces, it
  /// begins "AP Info:" (an Accessport datalog's information column). Fields split at every comma
  /// (quotes mean nothing) and count only when the whole untouched field is a finite number; a row
  /// whose first field is none is dropped. May run on any thread.
  ///
  /// What the pull holds stays within `memoryPerFileByte` bytes per byte of the file plus
  /// `memoryAllowance`: a header whose columns alone would need more gives none, and rows past the
  /// budget are not read. A pull whose rows fill its header needs about 8 bytes a cell, a few
  /// times its file, so only a file made to defeat the reader meets the budget. Counting the text
  /// read and the spare room of growing arrays, loading needs at most about 20 times the file's
  /// size plus 16 MB.
  static std::optional<PullFile> load(const std::filesystem::path& url);

  static constexpr std::size_t memoryPerFileByte = 8;
  static constexpr std::size_t memoryAllowance = 8 << 20;
};

}  // namespace vantrel
