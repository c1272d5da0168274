#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

#include "replay/PullFile.h"

class QLabel;
class QTableView;

namespace vantrel {

/// A recorded pull as a table that scrolls both ways: a header of column titles and each column's
/// largest and smallest value, which stays on top while the rows scroll under it and moves sideways
/// with them, then one line per row with its time and every value. Lines are made only as they
/// come into view; at most `rowCap` are listed, and a note below says so when the pull has more.
/// It reads nothing but the pull and keeps no state of its own.
class DataGrid final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::size_t rowCap = 20'000;
  static constexpr int timeWidth = 90;    ///< the time column
  static constexpr int valueWidth = 118;  ///< every value column
  static constexpr int rowHeight = 26;    ///< a line, and each of the MAX and MIN rows
  static constexpr int titleHeight = 44;  ///< the row of column titles
  static constexpr int headerHeight = titleHeight + 2 * rowHeight;

  explicit DataGrid(std::shared_ptr<const PullFile> file, QWidget* parent = nullptr);

  const PullFile& file() const { return *file_; }
  /// The scrolling table; its horizontal header is the title, MAX and MIN strip.
  QTableView& table() const { return *table_; }
  /// The note below the table; null when every row is listed.
  QLabel* note() const { return note_; }

  /// A value with three decimals, then trailing zeros and a bare point dropped: 12.5, 3, 100,
  /// 1234.568; a value that rounds to zero reads "0", never "-0".
  static QString numberText(double value);
  /// A column title broken before its last " (" onto two lines, the blank dropped ("RPM\n(rpm)");
  /// a title without " (" as it is.
  static QString columnTitle(const QString& title);
  /// A column's title from the file as its header cell lays it out: bounded (`BoundedTitle`), then
  /// broken as `columnTitle`.
  static QString headerTitle(std::string_view title);
  /// A column's figure in the MAX (`max`) or MIN row: its largest or smallest value as
  /// `numberText`; "-" for a column without any value.
  static QString extremeText(const std::optional<PullFile::Range>& range, bool max);
  /// The note for a pull of `rows` rows; none when all of them are listed.
  static std::optional<QString> noteText(std::size_t rows);

 private:
  std::shared_ptr<const PullFile> file_;
  QTableView* table_;
  QLabel* note_ = nullptr;
};

}  // namespace vantrel
